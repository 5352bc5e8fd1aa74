/*
 * Checks the menu's tree model and the filter proxy laid over it by comparing titles, roles,
 * indexes and signals with expected values. Each test builds its own model and hands it a tree
 * with setRootItem, so the tests share no state and can run in any order. Look-ups go through
 * match by path or launch key, or through indexOfLaunchKey, which must return the same index as
 * the tree search. Most expectations rest on the campus tree; a second tree built here makes
 * different routes give equal launch keys. The filter tests flatten what the proxy shows into a
 * list of titles, so both order and nesting mistakes surface.
 */
#include "shell/MenuFilter.h"
#include "shell/MenuItemModel.h"

#include "CampusMenu.h"
#include "resources/VuResources.h"
#include "support/MenuTrees.h"
#include "support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>

namespace {

// The filter under test, counting how often it is asked about a row.
class CountingFilter : public MenuFilter
{
public:
    // Mutable because the overridden filter method is const. Tests set it back to 0 before the
    // step they measure.
    mutable int asked = 0;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        // Counted before the real filter decides, so rejected rows count as well as accepted ones.
        ++asked;
        return MenuFilter::filterAcceptsRow(sourceRow, sourceParent);
    }
};

// Every title the proxy shows, depth first.
QStringList shownTitles(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    // A parent's title goes in before those of its descendants, and the recursion ends where
    // rowCount is 0. Only column 0 is walked, as the titles and the children hang there.
    QStringList titles;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        titles << index.data().toString() << shownTitles(model, index);
    }
    return titles;
}

// QIcon has no equality operator, so icons are compared as pixels drawn at one fixed size. A
// variant without an icon gives a null image.
QImage iconImage(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(24, 24).toImage();
}

QModelIndex byPath(const MenuItemModel& model, const QString& path)
{
    const QModelIndexList hits
        = model.match(QModelIndex(), MenuItemModel::PathRole, path, 1, Qt::MatchExactly | Qt::MatchRecursive);
    // value(0) turns an empty hit list into an invalid index, where first() would assert. Callers
    // can therefore test for a miss with isValid().
    return hits.value(0);
}

} // namespace

class TestMenuItemModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { vuInitResources(); }

    void modelPassesTheTesterAcrossResets();
    void roles();
    void lockIconFollowsUnlocking();
    void matchFindsTheFirstDepthFirstHit();
    void launchKeyLookUpAgreesWithTheTreeSearch_data();
    void launchKeyLookUpAgreesWithTheTreeSearch();
    void breadthFirstIndexes();
    void filterShows_data();
    void filterShows();
    void sameFilterStringDoesNotRefilter();
};

void TestMenuItemModel::modelPassesTheTesterAcrossResets()
{
    MenuItemModel model;
    // Attached while the model is still empty, so it also watches the signals of both resets
    // below. It is declared after the model and thus destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // Before a tree is set, the model has a placeholder root but no rows: the root's title is
    // never an entry of its own.
    QCOMPARE(model.rootItem()->title, QStringLiteral("Loading..."));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRootItem(campus::tree());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.rootItem()->title, QStringLiteral("Campus"));
    model.setRootItem(campus::tree());
    // Still 4 and not 8: a second tree replaces the first instead of adding to it.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(resets.count(), 2);
}

void TestMenuItemModel::roles()
{
    MenuItemModel model;
    model.setRootItem(campus::tree());

    const QModelIndex students = model.index(0, 0);
    QCOMPARE(students.data().toString(), QStringLiteral("Students"));
    // The root stays hidden, so a top-level entry has an invalid parent. Depth is counted from
    // that root: Students is 1, and Transcripts, below Students and Records, is 3.
    QVERIFY(!model.parent(students).isValid());
    QCOMPARE(students.data(MenuItemModel::DepthRole).toInt(), 1);
    QCOMPARE(model.index(2, 0).row(), 2);

    const QModelIndex transcripts = byPath(model, "STU/REC/TRANS.opt");
    QVERIFY(transcripts.isValid());
    QCOMPARE(transcripts.data(MenuItemModel::LaunchableRole).toBool(), true);
    QCOMPARE(transcripts.data(MenuItemModel::LaunchKeyRole).toString(), campus::key("STU/REC/TRANS.opt"));
    QCOMPARE(transcripts.data(MenuItemModel::DepthRole).toInt(), 3);
    // Being on the third level is not enough: Transcripts is there too, but it is a program.
    // Archive, on the same level and not launchable, is the one that answers true.
    QCOMPARE(transcripts.data(MenuItemModel::ThirdLevelMenuRole).toBool(), false);
    QCOMPARE(transcripts.parent().data().toString(), QStringLiteral("Records"));

    const QModelIndex archive = byPath(model, "STU/REC/ARCH");
    QCOMPARE(archive.data(MenuItemModel::ThirdLevelMenuRole).toBool(), true);
    QCOMPARE(archive.data(MenuItemModel::LaunchableRole).toBool(), false);

    // The launch test is case-sensitive.
    const QModelIndex setup = byPath(model, "RPT/SETUP.OPT");
    // Needed before the next check, since an invalid index would also yield false and hide a
    // failed look-up.
    QVERIFY(setup.isValid());
    QCOMPARE(setup.data(MenuItemModel::LaunchableRole).toBool(), false);

    QCOMPARE(byPath(model, "FIN").data(MenuItemModel::LockedRole).toBool(), true);
    // The lock role answers in both columns, so a caller need not move to column 1 to ask for it.
    QCOMPARE(byPath(model, "FIN").siblingAtColumn(1).data(MenuItemModel::LockedRole).toBool(), true);
    QCOMPARE(students.data(MenuItemModel::LockedRole).toBool(), false);
    // Column 1 carries nothing but the lock.
    QVERIFY(!students.siblingAtColumn(1).data(Qt::DisplayRole).isValid());
    QVERIFY(!students.data(Qt::DecorationRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Students has children, but by Qt's convention for trees they belong to column 0 alone.
    QCOMPARE(model.rowCount(students.siblingAtColumn(1)), 0);
}

void TestMenuItemModel::lockIconFollowsUnlocking()
{
    MenuItemModel model;
    model.setRootItem(campus::tree());
    const QImage closed = iconImage(QIcon(QStringLiteral("://icons/ic_menu_locked.svg")));
    const QImage open = iconImage(QIcon(QStringLiteral("://icons/ic_menu_unlocked.svg")));
    // Two icons that failed to load would both give null images and compare equal, which would
    // make the comparisons below meaningless.
    QVERIFY(closed != open);

    // Students is not locked, so its second column has no icon at all, not even the open one.
    QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
    const QModelIndex financeLock = byPath(model, "FIN").siblingAtColumn(1);
    QCOMPARE(iconImage(financeLock.data(Qt::DecorationRole)), closed);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Unlocking must announce exactly one cell and one role. The index stays usable afterwards
    // because no reset happens here.
    model.unlockNode(financeLock);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), financeLock);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), financeLock);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int> { Qt::DecorationRole });
    QCOMPARE(iconImage(financeLock.data(Qt::DecorationRole)), open);
    QCOMPARE(financeLock.data(MenuItemModel::LockedRole).toBool(), false);
    // The menu inside stays locked.
    QCOMPARE(byPath(model, "FIN/PAY").data(MenuItemModel::LockedRole).toBool(), true);

    // An invalid index is ignored: the signal count stays at 1.
    model.unlockNode(QModelIndex());
    QCOMPARE(changed.count(), 1);

    // A new tree is locked again.
    model.setRootItem(campus::tree());
    // Looked up afresh, because the reset made the earlier index invalid.
    QCOMPARE(byPath(model, "FIN").data(MenuItemModel::LockedRole).toBool(), true);
}

void TestMenuItemModel::matchFindsTheFirstDepthFirstHit()
{
    MenuItemModel model;
    // Searching before a tree is set must simply find nothing.
    QVERIFY(!byPath(model, "SHARED/CLASS.opt").isValid());
    model.setRootItem(campus::tree());

    // Two entries share this path, one under Reports (row 2) and one under Faculty (row 3). Depth
    // first, the one under Reports comes up first.
    const QModelIndex first = byPath(model, "SHARED/CLASS.opt");
    QCOMPARE(first.parent().data().toString(), QStringLiteral("Reports"));
    // A hit limit of -1 asks for every match.
    const QModelIndexList all = model.match(QModelIndex(), MenuItemModel::PathRole, "SHARED/CLASS.opt", -1,
                                            Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1).parent().data().toString(), QStringLiteral("Faculty"));

    // The launch key holds the route from the root, so it can pick out the second entry, which the
    // path alone cannot.
    const QModelIndexList byKey
        = model.match(QModelIndex(), MenuItemModel::LaunchKeyRole, QStringLiteral("Campus|FAC|SHARED/CLASS.opt"), 1,
                      Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(byKey.value(0), all.at(1));

    QVERIFY(model.match(QModelIndex(), MenuItemModel::PathRole, "NOPE.opt", 1, Qt::MatchExactly | Qt::MatchRecursive)
                .isEmpty());
    // Without the recursive flag only the top level is searched.
    QVERIFY(model.match(QModelIndex(), MenuItemModel::PathRole, "STU/GRADES.opt", 1, Qt::MatchExactly).isEmpty());
    QCOMPARE(model.match(QModelIndex(), MenuItemModel::PathRole, "FIN", 1, Qt::MatchExactly).value(0),
             model.index(1, 0));
    // A valid start takes the standard search.
    QCOMPARE(model.match(model.index(0, 0), Qt::DisplayRole, "Fac", 1).value(0), model.index(3, 0));
}

namespace {

using vutest::menutrees::node;

// Keys that only a character-exact comparison tells apart: own keys holding "|", the same
// launch key reached along two paths, titles standing in for missing paths.
MenuItem* trickyTree()
{
    MenuItem* root = node(nullptr, "Root", "R");
    MenuItem* a = node(root, "A", "A");
    // Key parts are joined with "|": "R|A" plus "B|C" gives "R|A|B|C". Below, "R|A|B" plus "C"
    // gives the same string, so splitting a key at the separators cannot tell which route is
    // meant.
    node(a, "B|C under A", "B|C");
    // With no path, the title serves as the own key, giving "R|A|Titled".
    node(a, "Titled", QString());
    MenuItem* ab = node(root, "A|B", "A|B");
    node(ab, "C under A|B", "C");
    MenuItem* x = node(root, "X", "X");
    node(x, "Shared under X", "S.opt");
    node(root, "Shared at the top", "S.opt");
    return root;
}

} // namespace

void TestMenuItemModel::launchKeyLookUpAgreesWithTheTreeSearch_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("found");
    QTest::newRow("a top-level entry") << "R|A"
                                       << "A";
    // "R|A|B|C" is also the key of "C under A|B": the first one depth first is found.
    QTest::newRow("a key reached along two paths, own keys holding the separator") << "R|A|B|C"
                                                                                   << "B|C under A";
    QTest::newRow("a title where the path is missing") << "R|A|Titled"
                                                       << "Titled";
    QTest::newRow("a path used twice, each by its own key") << "R|X|S.opt"
                                                            << "Shared under X";
    QTest::newRow("the other use of that path") << "R|S.opt"
                                                << "Shared at the top";
    // An empty expected title means that the look-up must return an invalid index.
    QTest::newRow("the root's own key is no entry") << "R" << QString();
    QTest::newRow("an own key holding the separator") << "R|A|B"
                                                      << "A|B";
    QTest::newRow("a key cut short") << "R|X|S" << QString();
    // "Titled" has an empty path, but its key uses the title, so a trailing separator must not
    // lead to it.
    QTest::newRow("a key running on") << "R|A|" << QString();
    QTest::newRow("another case") << "r|a" << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("absent") << "R|Z" << QString();
}

void TestMenuItemModel::launchKeyLookUpAgreesWithTheTreeSearch()
{
    QFETCH(QString, key);
    QFETCH(QString, found);
    MenuItemModel model;
    model.setRootItem(trickyTree());
    const QModelIndex hit = model.indexOfLaunchKey(key);
    QCOMPARE(hit.data().toString(), found);
    // Comparing indexes, not just titles, proves both searches reach the same entry. On a miss
    // both are invalid and compare equal.
    QCOMPARE(hit,
             model.match(QModelIndex(), MenuItemModel::LaunchKeyRole, key, 1, Qt::MatchExactly | Qt::MatchRecursive)
                 .value(0));
    if (hit.isValid())
        QCOMPARE(hit.data(MenuItemModel::LaunchKeyRole).toString(), key);

    // A new tree is looked up in, not the old one.
    model.setRootItem(campus::tree());
    // Campus keys start with "Campus", so a hit here could come only from look-up data left over
    // from the previous tree.
    QVERIFY(!model.indexOfLaunchKey(key).isValid());
    QCOMPARE(model.indexOfLaunchKey(campus::key("SHARED/CLASS.opt")).parent().data().toString(),
             QStringLiteral("Reports"));
}

void TestMenuItemModel::breadthFirstIndexes()
{
    MenuItemModel model;
    QVERIFY(model.getAllIndexes().isEmpty());
    model.setRootItem(campus::tree());
    QStringList titles;
    for (const QModelIndex& index : model.getAllIndexes())
        titles << index.data().toString();
    // Level by level: 4 top entries, then their 8 children, then the 3 entries of the third level,
    // 15 in all.
    QCOMPARE(titles,
             QStringList({ "Students", "Finance", "Reports", "Faculty", "Records", "Grades", "Payroll", "Budget !Now",
                           "Class Lists", "Old Setup", "Class Lists", "Calendar", "Transcripts", "Archive",
                           "Payroll Run" }));
}

void TestMenuItemModel::filterShows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    const QStringList everything { "Students",    "Records",   "Transcripts", "Archive",     "Grades",
                                   "Finance",     "Payroll",   "Payroll Run", "Budget !Now", "Reports",
                                   "Class Lists", "Old Setup", "Faculty",     "Class Lists", "Calendar" };
    QTest::newRow("an empty filter shows everything") << "" << everything;
    QTest::newRow("a lone ! shows everything") << "!" << everything;
    // The blanks after "!" are dropped, leaving "ar", matched without regard to case: it is in
    // STU/REC/ARCH and twice in SHARED/CLASS.opt. Calendar has it only in its title and stays out.
    QTest::newRow("! and blanks search the paths for the word")
        << "!  ar"
        << QStringList { "Students", "Records", "Archive", "Reports", "Class Lists", "Faculty", "Class Lists" };
    QTest::newRow("a blank before ! searches the titles from the ! on")
        << " !now" << QStringList { "Finance", "Budget !Now" };
    // Here "!" comes first and selects the path search for "now", so the title "Budget !Now" does
    // not count.
    QTest::newRow("! then the same word finds no path") << "!now" << QStringList {};
    QTest::newRow("a matching program keeps its ancestors")
        << "RUN" << QStringList { "Finance", "Payroll", "Payroll Run" };
    // Records matches by title, but none of the programs inside it does, and it is not shown as an
    // empty menu.
    QTest::newRow("a menu whose title alone matches is hidden") << "records" << QStringList {};
}

void TestMenuItemModel::filterShows()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    MenuItemModel model;
    model.setRootItem(campus::tree());
    MenuFilter proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A fresh proxy already shows everything, so without a different filter first, the empty row
    // would pass even if setFilterString did nothing.
    proxy.setFilterString(QStringLiteral("something else"));
    proxy.setFilterString(filter);
    QCOMPARE(shownTitles(proxy), shown);
}

void TestMenuItemModel::sameFilterStringDoesNotRefilter()
{
    MenuItemModel model;
    model.setRootItem(campus::tree());
    CountingFilter proxy;
    proxy.setSourceModel(&model);
    // Qt's proxy maps rows lazily. Walking the whole tree first gives it mapped rows to ask about
    // again when the filter changes.
    QCOMPARE(shownTitles(proxy).size(), 15);
    proxy.asked = 0;
    proxy.setFilterString(QStringLiteral("class"));
    QVERIFY(proxy.asked > 0);
    QCOMPARE(shownTitles(proxy), QStringList({ "Reports", "Class Lists", "Faculty", "Class Lists" }));
    proxy.asked = 0;
    proxy.setFilterString(QStringLiteral("class"));
    // Setting an equal string must return without asking about a single row.
    QCOMPARE(proxy.asked, 0);
    QCOMPARE(proxy.searchMode(), MenuFilter::TitleMode);
    // The word is the same but the mode changes from titles to paths, so the rows must be asked
    // about again. The search text is kept without its "!".
    proxy.setFilterString(QStringLiteral("!class"));
    QVERIFY(proxy.asked > 0);
    QCOMPARE(proxy.searchMode(), MenuFilter::PathMode);
    QCOMPARE(proxy.searchText(), QStringLiteral("class"));
}

VU_TEST_MAIN(TestMenuItemModel)
#include "tst_menuitemmodel.moc"
