/*
 * Tests the home page as its user meets it: the menu tree with its search, the tables of recent
 * and pinned programs, the prompts of locked menus and the reordering of pins by dragging. Each
 * test starts with emptied settings, a new model and a new page; the page fills once the model
 * receives a root item. Changes to the lists go through the SettingsManager singleton, and the
 * page answers by rebuilding its tables, so settle() belongs between a change and the next look at
 * the rows. Launches are observed by a spy on itemActivated. Its indexes belong to the source
 * model, whereas the tree shows those of the filter, hence the mapping throughout.
 */
#include "shell/HomePageWidget.h"

#include "CampusMenu.h"
#include "base/StyleManager.h"
#include "resources/VuResources.h"
#include "settings/SettingsManager.h"
#include "base/ElidedLabel.h"
#include "shell/MainMenuButton.h"
#include "shell/MenuFilter.h"
#include "shell/MenuItemModel.h"
#include "shell/PasswordFlyout.h"
#include "shell/aboutDialog.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "support/MenuTrees.h"
#include "support/TestMain.h"

#include <QDragMoveEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeView>

namespace {

using LaunchList = SettingsManager::LaunchList;

// Gives each path a time one day before the one ahead of it: the first is dated 7 March 2026, the
// second 6 March. The list thus runs from newest to oldest.
LaunchList launches(const QStringList& paths)
{
    LaunchList list;
    QDateTime time(QDate(2026, 3, 7), QTime(9, 30));
    for (const QString& path : paths) {
        list.append({ campus::key(path), time });
        time = time.addDays(-1);
    }
    return list;
}

// QIcon has no comparison operator, so icons are rendered at one fixed size and compared as
// images.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(24, 24).toImage();
}

} // namespace

class TestHomePageWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vuInitResources();
        StyleManager::init();
    }
    void init();
    void cleanup();

    void beforeTheMenuNothingIsBuilt();
    void welcomeRowWithoutLists();
    void treeClickLaunchesAndRecords();
    void tableClicksAreDebounced();
    void lockedMenusPromptOuterFirst();
    void lockColumnClickOpensWithoutLaunching();
    void searchHidingTheLockIsCleared();
    void searchesChangeNoRowsUnderUnfoldedBranches_data();
    void searchesChangeNoRowsUnderUnfoldedBranches();
    void pinButtonsOnlyBelowTwentyFivePinned_data();
    void pinButtonsOnlyBelowTwentyFivePinned();
    void pinAndUnpinFromTheirOwnClicks();
    void invalidPathsAreRemovedOnce();
    void staleProgramsGoInWorkThatGrowsWithTheList_data();
    void staleProgramsGoInWorkThatGrowsWithTheList();
    void recentProgramsOfAHostileMenuAreFoundWithoutComposingEveryKey();
    void pinnedTargetRow_data();
    void pinnedTargetRow();
    void pinnedDragPreviewAndStore();
    void pinnedDragSurvivesRebuildsAndEmptying();
    void newMenuDropsPendingLaunchAndPrompt();
    void splitterStateSurvivesAndUserMenu();

private:
    // Searches the whole page by object name and returns null when nothing fits, which the tests
    // also use to show that a widget is gone.
    template<class T> T* child(const char* name) const { return m_page->findChild<T*>(QLatin1String(name)); }
    QTreeView* tree() const { return child<QTreeView>("navTree"); }
    // Finds a node at any depth by its path and returns the first hit in column 0, or an invalid
    // index when the path is not in the menu. Use siblingAtColumn(1) on the result to reach the
    // lock cell.
    QModelIndex source(const QString& path) const
    {
        return m_model->match(QModelIndex(), MenuItemModel::PathRole, path, 1, Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    }
    void clickInTree(const QModelIndex& sourceIndex);
    // The program titles of a table, row by row, and the named widgets of its rows.
    QStringList tableTitles(const char* frameName) const;
    QList<QWidget*> rowWidgets(const char* frameName, int column) const;
    // Retired widgets gone, new tables laid out.
    void settle() const
    {
        // Deletions come first, so that old widgets are gone before the layout events are handled.
        // The plain call below would leave them pending, because deferred deletions must be asked
        // for by type when no event loop gets control back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
    }
    void typeCode(const QString& code);

    MenuItemModel* m_model = nullptr;
    HomePageWidget* m_page = nullptr;
    QSignalSpy* m_activated = nullptr;
};

void TestHomePageWidget::init()
{
    // The settings are emptied and the singleton is replaced before the page exists, so that the
    // page starts without the lists of the test before.
    QSettings().clear();
    delete SettingsManager::m_instance;
    SettingsManager::instance();
    m_model = new MenuItemModel;
    m_page = new HomePageWidget(m_model);
    m_page->resize(1100, 800);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    // Clicks go to rows as they stand, not to rows still sliding into place.
    tree()->setAnimated(false);
    // Connected last, once the page is shown; the counts in the tests start from zero here.
    m_activated = new QSignalSpy(m_page, &HomePageWidget::itemActivated);
}

void TestHomePageWidget::cleanup()
{
    // The page works on the model without owning it, so the model is deleted after the page.
    delete m_activated;
    delete m_page;
    delete m_model;
    PasswordFlyout::hideFlyout();
    settle();
}

// Takes an index of the source model. The row must not be filtered out and its branches must be
// unfolded, since the click goes to the place where the view draws it.
void TestHomePageWidget::clickInTree(const QModelIndex& sourceIndex)
{
    const QModelIndex index = m_page->filter()->mapFromSource(sourceIndex);
    QVERIFY(index.isValid());
    // A row outside the visible part has a rectangle outside the viewport, and a click there would
    // miss it.
    tree()->scrollTo(index);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(index).center());
}

// Collects the widgets of one grid column, top to bottom. Cells without a widget are skipped, so
// the list can be shorter than the table, and a frame without a grid gives an empty list. In both
// tables column 1 holds the launch button and column 2 the title; the pin button is in column 5 of
// the recent table, the unpin button in column 4 of the pinned one.
QList<QWidget*> TestHomePageWidget::rowWidgets(const char* frameName, int column) const
{
    QList<QWidget*> widgets;
    auto* grid = qobject_cast<QGridLayout*>(child<QWidget>(frameName)->layout());
    // Programs take every second grid row: the program at index 1 sits in grid row 2.
    for (int row = 0; grid && row < grid->rowCount(); row += 2) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        if (item && item->widget())
            widgets << item->widget();
    }
    return widgets;
}

QStringList TestHomePageWidget::tableTitles(const char* frameName) const
{
    QStringList titles;
    for (QWidget* widget : rowWidgets(frameName, 2)) {
        // The name is checked before the cast, so any other widget in this column, such as one of
        // the welcome row, is left out instead of being read as a title.
        if (widget->objectName() == QLatin1String("recentTitle"))
            titles << static_cast<QLabel*>(widget)->text();
    }
    return titles;
}

// Answers whichever prompt is current at the time of the call, so with nested locks successive
// calls go to successive prompts.
void TestHomePageWidget::typeCode(const QString& code)
{
    PasswordFlyout* flyout = PasswordFlyout::current();
    QVERIFY(flyout);
    auto* field = flyout->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestHomePageWidget::beforeTheMenuNothingIsBuilt()
{
    QCOMPARE(child<QLabel>("navLabel")->text(), QStringLiteral("LOADING..."));
    vutest::LogCapture log;
    // Recorded while there is no menu to look the key up in: the page has to put off its table,
    // not drop the program.
    SettingsManager::instance()->addRecentLaunch(campus::key("STU/GRADES.opt"));
    QVERIFY(log.contains(QtDebugMsg, "Menu not available yet. Deferring recents table rendering."));
    QVERIFY(!child<QWidget>("recentFrame")->layout());
    QVERIFY(!child<QWidget>("pinnedFrame")->layout());

    m_model->setRootItem(campus::tree());
    QCOMPARE(child<QLabel>("navLabel")->text(), QStringLiteral("Campus"));
    // Read without settle(): the tables are built before setRootItem returns, and the program
    // recorded earlier is among them.
    QCOMPARE(tableTitles("recentFrame"), QStringList { "Grades" });
}

void TestHomePageWidget::welcomeRowWithoutLists()
{
    m_model->setRootItem(campus::tree());
    QVERIFY(child<QWidget>("recentFrame")->isVisible());
    QVERIFY(child<QWidget>("recentTableLabel")->isVisible());
    QVERIFY(!child<QWidget>("pinnedFrame")->isVisible());
    QVERIFY(!child<QWidget>("pinnedTableLabel")->isVisible());
    QCOMPARE(child<QLabel>("welcomeLabel")->text(), QStringLiteral("Welcome to VU 10."));
    QCOMPARE(child<ElidedLabel>("welcomeInstruction")->text(),
             QStringLiteral("Use the Menu to launch your first program."));
    // Focus is first moved to the tree, so that finding it in the search field afterwards can only
    // be the work of the button.
    tree()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tree());
    QTest::mouseClick(child<QPushButton>("blankButton"), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("navSearch"));

    // Pinned programs but no recent ones: the recent table goes.
    SettingsManager::instance()->setPinnedLaunches(launches({ "STU/GRADES.opt" }));
    settle();
    QVERIFY(!child<QWidget>("recentFrame")->isVisible());
    QVERIFY(!child<QWidget>("recentTableLabel")->isVisible());
    QVERIFY(child<QWidget>("pinnedFrame")->isVisible());
    // The welcome row belongs to the case where both lists are empty; a single pinned program is
    // enough to remove it.
    QVERIFY(!child<QWidget>("welcomeLabel"));
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { "Grades" });
}

void TestHomePageWidget::treeClickLaunchesAndRecords()
{
    m_model->setRootItem(campus::tree());
    // A menu click toggles the menu.
    const QModelIndex students = m_page->filter()->mapFromSource(source("STU"));
    // Checked first, because the following click toggles: it unfolds the menu only if it was
    // folded.
    QVERIFY(!tree()->isExpanded(students));
    clickInTree(source("STU"));
    QVERIFY(tree()->isExpanded(students));
    // Unfolds the inner menu, without which the program's row would not be drawn and could not be
    // clicked. Neither menu click counts as a launch, hence the count of one below.
    clickInTree(source("STU/REC"));
    clickInTree(source("STU/REC/TRANS.opt"));
    QCOMPARE(m_activated->count(), 1);
    QCOMPARE(m_activated->at(0).at(0).toModelIndex(), source("STU/REC/TRANS.opt"));
    settle();
    clickInTree(source("STU/GRADES.opt"));
    QCOMPARE(m_activated->count(), 2);
    clickInTree(source("STU"));
    QVERIFY(!tree()->isExpanded(students));
    settle();

    QCOMPARE(SettingsManager::instance()->recentLaunches().first().path, campus::key("STU/GRADES.opt"));
    // Newest first: Grades was clicked after Transcripts.
    QCOMPARE(tableTitles("recentFrame"), QStringList({ "Grades", "Transcripts" }));
    const QList<QWidget*> paths = rowWidgets("recentFrame", 3);
    QCOMPARE(static_cast<ElidedLabel*>(paths.at(1))->text(), QStringLiteral("Students > Records"));
    QCOMPARE(paths.at(1)->toolTip(), QStringLiteral("Students > Records"));
    const QList<QWidget*> dates = rowWidgets("recentFrame", 4);
    QCOMPARE(static_cast<QLabel*>(dates.at(0))->text(), QDate::currentDate().toString("MMMM d, yyyy"));
    auto* button = static_cast<MainMenuButton*>(rowWidgets("recentFrame", 1).at(1));
    QCOMPARE(button->text(), QStringLiteral("Ts"));
    // The category is the first part of the path, STU, although the program sits one menu deeper
    // in STU/REC.
    QCOMPARE(button->category(), QStringLiteral("STU"));
    QCOMPARE(button->size(), QSize(48, 48));

    // The date column spells the month out, without a leading zero on the day.
    SettingsManager::instance()->setPinnedLaunches({});
    // Unpinning puts the program into the recent list with the time passed in, which gives the
    // test a fixed date. Being the oldest entry, it is read from the last row.
    SettingsManager::instance()->itemUnpinned(campus::key("FAC/CAL.opt"), QDateTime(QDate(2026, 3, 7), QTime(8, 0)));
    settle();
    QCOMPARE(static_cast<QLabel*>(rowWidgets("recentFrame", 4).last())->text(), QStringLiteral("March 7, 2026"));
}

void TestHomePageWidget::tableClicksAreDebounced()
{
    m_model->setRootItem(campus::tree());
    SettingsManager::instance()->addRecentLaunch(campus::key("STU/GRADES.opt"));
    SettingsManager::instance()->addRecentLaunch(campus::key("FAC/CAL.opt"));
    settle();
    QCOMPARE(tableTitles("recentFrame"), QStringList({ "Calendar", "Grades" }));

    // Row 1 is Grades, the older program. Its launch moves it to the top, so the row below the
    // pointer changes to Calendar.
    QTest::mouseClick(rowWidgets("recentFrame", 1).at(1), Qt::LeftButton);
    QCOMPARE(m_activated->count(), 1);
    QCOMPARE(m_activated->at(0).at(0).toModelIndex(), source("STU/GRADES.opt"));
    QVERIFY(m_page->launchDebounceTimer()->isActive());
    QCOMPARE(m_page->launchDebounceTimer()->interval(), 4000);
    settle();
    QCOMPARE(tableTitles("recentFrame"), QStringList({ "Grades", "Calendar" }));

    vutest::LogCapture log;
    // Falls within the 4000 ms started by the first click. It is neither launched nor recorded:
    // the signal count stays at one and Calendar does not move up.
    QTest::mouseClick(rowWidgets("recentFrame", 1).at(1), Qt::LeftButton);
    QCOMPARE(m_activated->count(), 1);
    QCOMPARE(log.countContaining(QtDebugMsg, "Recent list launch debounced"), 1);
    QCOMPARE(tableTitles("recentFrame"), QStringList({ "Grades", "Calendar" }));

    // The tree is not debounced.
    clickInTree(source("FAC"));
    clickInTree(source("FAC/CAL.opt"));
    QCOMPARE(m_activated->count(), 2);
    settle();

    // Once the time is up, a table click launches again.
    m_page->launchDebounceTimer()->stop();
    QTest::mouseClick(rowWidgets("recentFrame", 1).at(1), Qt::LeftButton);
    QCOMPARE(m_activated->count(), 3);
    // Hiding the page ends the debounce.
    m_page->hide();
    // The click just before had started the timer again, so it is the hiding that stops it.
    QVERIFY(!m_page->launchDebounceTimer()->isActive());
}

void TestHomePageWidget::lockedMenusPromptOuterFirst()
{
    m_model->setRootItem(campus::tree());
    const QImage closed = iconImage(QIcon("://icons/ic_menu_locked.svg"));
    const QImage open = iconImage(QIcon("://icons/ic_menu_unlocked.svg"));
    // Searching for the program unfolds the branches above it, which brings its row within reach
    // although both FIN and FIN/PAY are locked.
    m_page->findChild<QLineEdit*>("navSearch")->setText("run");
    QVERIFY(tree()->isExpanded(m_page->filter()->mapFromSource(source("FIN/PAY"))));
    clickInTree(source("FIN/PAY/RUN.opt"));
    QCOMPARE(m_activated->count(), 0);
    // The program waits here until all locks above it are open; each right code takes the launch
    // one lock further.
    QCOMPARE(m_page->pendingLaunch(), source("FIN/PAY/RUN.opt"));
    // Recorded although a lock stands in the way.
    QCOMPARE(SettingsManager::instance()->recentLaunches().first().path, campus::key("FIN/PAY/RUN.opt"));

    QPointer<PasswordFlyout> outer = PasswordFlyout::current();
    QVERIFY(outer && outer->isVisible());
    // The prompt holds an index of the filter, in column 1 of the locked row. FIN comes before
    // FIN/PAY because the outermost lock is asked for first.
    QCOMPARE(m_page->filter()->mapToSource(outer->index()), source("FIN").siblingAtColumn(1));
    const QRect lockRect = tree()->visualRect(outer->index());
    // The lock the prompt refers to has to be scrolled into view, or the user could not tell which
    // menu is meant.
    QVERIFY(tree()->viewport()->rect().contains(lockRect.center()));

    // This code does not open FIN, so the same prompt stays and nothing is launched.
    typeCode(QStringLiteral("payday"));
    QCOMPARE(PasswordFlyout::current(), outer.data());
    QCOMPARE(m_activated->count(), 0);
    typeCode(campus::FinanceCode);
    // A code opens only its own lock: FIN now shows the open icon while FIN/PAY below it is still
    // closed.
    QCOMPARE(iconImage(source("FIN").siblingAtColumn(1).data(Qt::DecorationRole).value<QIcon>()), open);
    QCOMPARE(iconImage(source("FIN/PAY").siblingAtColumn(1).data(Qt::DecorationRole).value<QIcon>()), closed);
    PasswordFlyout* inner = PasswordFlyout::current();
    // The second prompt is opened while the first one closes, and it must be a different object
    // that is still current afterwards.
    QVERIFY(inner && inner != outer);
    QCOMPARE(m_page->filter()->mapToSource(inner->index()), source("FIN/PAY").siblingAtColumn(1));
    QCOMPARE(m_activated->count(), 0);

    typeCode(campus::PayrollCode);
    QCOMPARE(m_activated->count(), 1);
    QCOMPARE(m_activated->at(0).at(0).toModelIndex(), source("FIN/PAY/RUN.opt"));
    // Once launched, the program may not stay pending, or a lock opened later could launch it
    // again.
    QVERIFY(!m_page->pendingLaunch().isValid());
    QVERIFY(!PasswordFlyout::current());

    // Open now: the next click launches at once.
    clickInTree(source("FIN/PAY/RUN.opt"));
    QCOMPARE(m_activated->count(), 2);
}

void TestHomePageWidget::lockColumnClickOpensWithoutLaunching()
{
    m_model->setRootItem(campus::tree());
    clickInTree(source("STU/GRADES.opt").parent()); // unlocked menu: the lock column does nothing
    // Same row as the STU menu, but the lock column, where a menu without a lock has nothing to
    // open.
    const QModelIndex studentsLock = m_page->filter()->mapFromSource(source("STU").siblingAtColumn(1));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(studentsLock).center());
    QVERIFY(!PasswordFlyout::current());

    // A pending launch is given up by a lock click.
    clickInTree(source("FIN"));
    clickInTree(source("FIN/BUDGET.opt"));
    QVERIFY(m_page->pendingLaunch().isValid());
    // Closed by hand, so that a prompt found further down can only come from the click on the
    // lock.
    PasswordFlyout::hideFlyout();
    const QModelIndex financeLock = m_page->filter()->mapFromSource(source("FIN").siblingAtColumn(1));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(financeLock).center());
    QVERIFY(!m_page->pendingLaunch().isValid());
    QVERIFY(PasswordFlyout::current());
    typeCode(campus::FinanceCode);
    QVERIFY(!PasswordFlyout::current());
    // The right code opened the lock, yet nothing is launched: no program was pending any more.
    QCOMPARE(source("FIN").data(MenuItemModel::LockedRole).toBool(), false);
    QCOMPARE(m_activated->count(), 0);
    // An open lock's column does nothing.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(financeLock).center());
    QVERIFY(!PasswordFlyout::current());
}

void TestHomePageWidget::searchHidingTheLockIsCleared()
{
    m_model->setRootItem(campus::tree());
    SettingsManager::instance()->addRecentLaunch(campus::key("FIN/BUDGET.opt"));
    settle();
    auto* search = m_page->findChild<QLineEdit*>("navSearch");
    search->setText("calendar");
    // Confirms the starting point: the search hides the locked menu, so there is no row a prompt
    // could be attached to.
    QVERIFY(!m_page->filter()->mapFromSource(source("FIN")).isValid());

    QTest::mouseClick(rowWidgets("recentFrame", 1).at(0), Qt::LeftButton);
    // The page empties the search to bring the lock back into the tree, and only then opens the
    // prompt. The branch of FAC, unfolded by the search, is folded again by this.
    QCOMPARE(search->text(), QString());
    QVERIFY(!tree()->isExpanded(m_page->filter()->mapFromSource(source("FAC"))));
    PasswordFlyout* flyout = PasswordFlyout::current();
    QVERIFY(flyout);
    QCOMPARE(m_page->filter()->mapToSource(flyout->index()), source("FIN").siblingAtColumn(1));
    // A prompt ends the debounce.
    QVERIFY(!m_page->launchDebounceTimer()->isActive());
    // Clearing the search must not lose the waiting program; the code still launches it.
    typeCode(campus::FinanceCode);
    QCOMPARE(m_activated->count(), 1);
    QCOMPARE(m_activated->at(0).at(0).toModelIndex(), source("FIN/BUDGET.opt"));
}

void TestHomePageWidget::searchesChangeNoRowsUnderUnfoldedBranches_data()
{
    QTest::addColumn<QStringList>("searches");
    // Each string is typed as a search in turn, an empty one ends the search, and "unfold" is a
    // command to the test that opens the FIN branch by hand.
    QTest::newRow("a search, then cleared") << QStringList { "run", "" };
    QTest::newRow("a search narrowed and widened") << QStringList { "r", "run", "r" };
    QTest::newRow("a branch unfolded by hand, then a search") << QStringList { "unfold", "run", "" };
}

void TestHomePageWidget::searchesChangeNoRowsUnderUnfoldedBranches()
{
    // Rows that come or go under an unfolded branch make the tree lay out everything it
    // shows again, once for each: with a large menu that took seconds per keystroke.
    QFETCH(QStringList, searches);
    m_model->setRootItem(campus::tree());
    settle();
    auto* search = m_page->findChild<QLineEdit*>("navSearch");
    int underUnfolded = 0;
    // Walks from the changed parent up to the top and counts the unfolded branches on the way.
    // Rows at the top level have an invalid parent and count nothing.
    const auto count = [&](const QModelIndex& parent) {
        for (QModelIndex branch = parent; branch.isValid(); branch = branch.parent())
            underUnfolded += tree()->isExpanded(branch) ? 1 : 0;
    };
    // The signals sent before the change are used, since the branches are then still in the state
    // in which the rows come or go. To keep the count at zero, branches have to be folded before
    // the filter changes and unfolded after it.
    connect(m_page->filter(), &QAbstractItemModel::rowsAboutToBeInserted, this, count);
    connect(m_page->filter(), &QAbstractItemModel::rowsAboutToBeRemoved, this, count);
    for (const QString& text : searches) {
        if (text == QLatin1String("unfold")) {
            tree()->expand(m_page->filter()->mapFromSource(source("FIN")));
            continue;
        }
        search->setText(text);
        QCOMPARE(underUnfolded, 0);
        // What the user sees is as before: a search unfolds every branch it shows, and
        // its end folds them all.
        const QModelIndex finance = m_page->filter()->mapFromSource(source("FIN"));
        // A search may hide FIN altogether; there is no fold state to check then.
        if (finance.isValid())
            QCOMPARE(tree()->isExpanded(finance), !text.isEmpty());
    }
}

void TestHomePageWidget::pinButtonsOnlyBelowTwentyFivePinned_data()
{
    QTest::addColumn<int>("pinned");
    QTest::addColumn<bool>("pinButtons");
    QTest::newRow("24 pinned: the recent rows can be pinned") << 24 << true;
    QTest::newRow("25 pinned: no pin buttons") << 25 << false;
}

void TestHomePageWidget::pinButtonsOnlyBelowTwentyFivePinned()
{
    QFETCH(int, pinned);
    QFETCH(bool, pinButtons);
    m_model->setRootItem(campus::tree());
    QStringList paths;
    // The same program is pinned over and over: the list keeps duplicates, and each entry gets a
    // row of its own.
    for (int i = 0; i < pinned; ++i)
        paths << QStringLiteral("FAC/CAL.opt");
    SettingsManager::instance()->setPinnedLaunches(launches(paths));
    SettingsManager::instance()->addRecentLaunch(campus::key("STU/GRADES.opt"));
    settle();
    QCOMPARE(tableTitles("pinnedFrame").size(), pinned);
    QCOMPARE(tableTitles("recentFrame"), QStringList { "Grades" });
    QCOMPARE(m_page->findChildren<QPushButton*>("recentUnpinnedButton").size(), pinButtons ? 1 : 0);
    QCOMPARE(m_page->findChildren<QPushButton*>("recentPinnedButton").size(), pinned);
    // Dividers separate neighbouring rows, so 24 pinned programs give 23. The single recent row
    // adds none.
    QCOMPARE(m_page->findChildren<QFrame*>("dividerLineH").size(), pinned - 1);
}

void TestHomePageWidget::pinAndUnpinFromTheirOwnClicks()
{
    m_model->setRootItem(campus::tree());
    SettingsManager::instance()->addRecentLaunch(campus::key("STU/GRADES.opt"));
    SettingsManager::instance()->addRecentLaunch(campus::key("FAC/CAL.opt"));
    settle();

    // The hover icons of the pin buttons.
    auto* pin = qobject_cast<QPushButton*>(rowWidgets("recentFrame", 5).at(1));
    // The events are sent straight to the button, so the result does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QVERIFY(QApplication::sendEvent(pin, &enter));
    QCOMPARE(iconImage(pin->icon()), iconImage(QIcon("theme:pin.svg")));
    QEvent leave(QEvent::Leave);
    QVERIFY(QApplication::sendEvent(pin, &leave));
    QCOMPARE(iconImage(pin->icon()), iconImage(QIcon("theme:pin-outline.svg")));

    // The click rebuilds the table its button sits in.
    QPointer<QPushButton> clicked = pin;
    QTest::mouseClick(pin, Qt::LeftButton);
    // Right after the click the old button is hidden but still there. Its own click handler is
    // what leads to the rebuild, so deleting it at once would destroy an object still in use; the
    // deletion is left to settle().
    QVERIFY(clicked && !clicked->isVisible());
    settle();
    QVERIFY(!clicked);
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { "Grades" });
    // Pinning moves a program: it leaves the recent table when it enters the pinned one, and
    // unpinning below brings it back.
    QCOMPARE(tableTitles("recentFrame"), QStringList { "Calendar" });

    auto* unpin = qobject_cast<QPushButton*>(rowWidgets("pinnedFrame", 4).at(0));
    QVERIFY(QApplication::sendEvent(unpin, &enter));
    QCOMPARE(iconImage(unpin->icon()), iconImage(QIcon("theme:pin-off.svg")));
    QVERIFY(QApplication::sendEvent(unpin, &leave));
    QCOMPARE(iconImage(unpin->icon()), iconImage(QIcon("theme:pin.svg")));
    QTest::mouseClick(unpin, Qt::LeftButton);
    settle();
    QVERIFY(SettingsManager::instance()->pinnedLaunches().isEmpty());
    QCOMPARE(tableTitles("recentFrame").size(), 2);
    QVERIFY(!child<QWidget>("pinnedFrame")->isVisible());
}

void TestHomePageWidget::invalidPathsAreRemovedOnce()
{
    SettingsManager* settings = SettingsManager::instance();
    settings->addRecentLaunch(campus::key("STU/GRADES.opt"));
    // A key that leads to no node of the menu, placed between two valid ones to show that their
    // order is kept.
    settings->addRecentLaunch(QStringLiteral("Campus|OLD|OLD/GONE.opt"));
    settings->addRecentLaunch(campus::key("FAC/CAL.opt"));
    vutest::LogCapture log;
    m_model->setRootItem(campus::tree());
    // A single message also shows that dropping the entry, itself a change to the list, does not
    // lead to a second report.
    QCOMPARE(log.countContaining(QtInfoMsg, "Removing invalid paths"), 1);
    QVERIFY(log.countContaining("Campus|OLD|OLD/GONE.opt") >= 1);
    QCOMPARE(settings->recentLaunches().size(), 2);
    QCOMPARE(tableTitles("recentFrame"), QStringList({ "Calendar", "Grades" }));

    // The same for a pinned program.
    log.clear();
    // With the menu already in place, the check runs as soon as the list is set, before any
    // settle().
    settings->setPinnedLaunches(launches({ "FAC/CAL.opt" }) + LaunchList { { "Campus|GONE.opt", QDateTime() } });
    QCOMPARE(log.countContaining(QtInfoMsg, "Removing invalid paths"), 1);
    QCOMPARE(settings->pinnedLaunches().size(), 1);
    settle();
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { "Calendar" });
}

void TestHomePageWidget::staleProgramsGoInWorkThatGrowsWithTheList_data()
{
    QTest::addColumn<int>("stale");
    QTest::newRow("10,000 stale programs") << 10000;
    QTest::newRow("40,000 stale programs") << 40000;
    QTest::newRow("a few stale programs") << 3;
}

void TestHomePageWidget::staleProgramsGoInWorkThatGrowsWithTheList()
{
    QFETCH(int, stale);
    // A settings file of the server's may pin any number of programs the menu does not
    // hold, among the ones it does.
    LaunchList pinned = launches({ "FAC/CAL.opt" });
    QStringList gone;
    for (int i = 0; i < stale; ++i) {
        gone << QStringLiteral("Campus|OLD|OLD/GONE%1.opt").arg(i);
        pinned.append({ gone.last(), QDateTime() });
    }
    // The two valid programs stand at the ends of the list, so all stale ones have to be removed
    // from between them without disturbing their order.
    pinned += launches({ "STU/GRADES.opt" });
    SettingsManager* settings = SettingsManager::instance();
    settings->setPinnedLaunches(pinned);
    settings->addRecentLaunch(campus::key("STU/GRADES.opt"));

    vutest::LogCapture log;
    // The counter keeps running across tests, so only the difference over this stretch means
    // anything.
    const quint64 before = SettingsManager::pathChecks();
    m_model->setRootItem(campus::tree());
    settle();
    // One check of each entry of the two lists, not one for each pair of entry and path.
    const quint64 checks = SettingsManager::pathChecks() - before;
    // With 10,000 stale programs the pinned list has 10,002 entries and the recent list one, which
    // allows 10,003 checks. Comparing each entry with each stale path would take about a hundred
    // million.
    QVERIFY2(checks <= quint64(pinned.size() + 1), qPrintable(QString::number(checks)));
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Calendar", "Grades" }));

    // One line, naming the first paths and counting them all.
    const QStringList lines = log.texts(QtInfoMsg).filter(QStringLiteral("Removing invalid paths"));
    QCOMPARE(lines.size(), 1);
    // When there are no more stale paths than the limit, all are named and the total is left out.
    const int named = std::min(stale, HomePageWidget::MaxLoggedPaths);
    for (int i = 0; i < stale; ++i)
        QCOMPARE(lines.first().contains(QLatin1Char('"') + gone.at(i) + QLatin1Char('"')), i < named);
    QCOMPARE(lines.first().contains(QStringLiteral("%1 paths in all").arg(stale)), stale > named);
    // The bound depends on the number of paths named and not on the number removed, so the line
    // must stay short for 40,000 as well.
    QVERIFY(lines.first().size() < 200 + 50 * HomePageWidget::MaxLoggedPaths);
}

void TestHomePageWidget::recentProgramsOfAHostileMenuAreFoundWithoutComposingEveryKey()
{
    if (!vutest::AllocationMeter::available())
        QSKIP("counting allocations needs the sanitizer build");
    // A menu a server may send: a deep chain of long keys with many programs at its foot.
    // Each program's launch key repeats the whole chain, a megabyte; composing every one
    // to find a recent program costs a gigabyte each time the tables are built.
    constexpr int Programs = 800;
    MenuItem* foot = nullptr;
    MenuItem* root = vutest::menutrees::deepChain(60, 20000, Programs, &foot);
    SettingsManager* settings = SettingsManager::instance();
    // The last two programs are chosen because a search in menu order passes all the others before
    // it reaches them. Their keys are composed before the meter starts and do not count.
    settings->addRecentLaunch(foot->child(Programs - 1)->launchKey());
    settings->setPinnedLaunches({ { foot->child(Programs - 2)->launchKey(), QDateTime::currentDateTime() } });

    vutest::AllocationMeter meter;
    // Measures setRootItem alone, the call in which the tables are built.
    meter.start();
    m_model->setRootItem(root);
    const qint64 allocated = meter.allocated();
    settle();
    // Programs are numbered from 0, so the last of 800 is Program 799.
    QCOMPARE(tableTitles("recentFrame"), QStringList { QStringLiteral("Program 799") });
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { QStringLiteral("Program 798") });
    // Well below what composing the keys of the programs alone would take.
    QVERIFY2(allocated < 64 * 1024 * 1024, qPrintable(QString::number(allocated)));
}

void TestHomePageWidget::pinnedTargetRow_data()
{
    // The expected rows follow from a row height in whole pixels, frameHeight divided by stored:
    // 200 / 4 = 50, so y = 130 is in row 130 / 50 = 2. The preview count only limits the result.
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("preview");
    QTest::addColumn<int>("row");
    QTest::newRow("nothing pinned means no row") << 10 << 200 << 0 << 0 << -1;
    // Here 3 / 4 gives a row height of 0, by which nothing can be divided, so the answer has to be
    // -1.
    QTest::newRow("a frame lower than its rows means no row") << 1 << 3 << 4 << 4 << -1;
    QTest::newRow("the row under the pointer") << 130 << 200 << 4 << 4 << 2;
    QTest::newRow("the last pixel belongs to the last row") << 199 << 200 << 4 << 4 << 3;
    // 203 / 4 is 50 with 3 pixels left over, and 203 / 50 would give row 4; the result is held at
    // the last row, 3.
    QTest::newRow("rounding down leaves a rest below the last row") << 203 << 203 << 4 << 4 << 3;
    // 190 / 50 is row 3, but a preview of two rows ends at row 1.
    QTest::newRow("a shorter preview keeps the row within it") << 190 << 200 << 4 << 2 << 1;
    QTest::newRow("an empty preview means no row") << 10 << 200 << 4 << 0 << -1;
    QTest::newRow("above the frame is the first row") << -5 << 200 << 4 << 4 << 0;
}

void TestHomePageWidget::pinnedTargetRow()
{
    QFETCH(int, y);
    QFETCH(int, frameHeight);
    QFETCH(int, stored);
    QFETCH(int, preview);
    QFETCH(int, row);
    // The function is static and works on its four numbers alone, so these cases need no drag and
    // no menu.
    QCOMPARE(HomePageWidget::pinnedTargetRow(y, frameHeight, stored, preview), row);
}

namespace {

// Sends a drag move of the pinned type to the page at a point of the content widget,
// after the drag entering that makes the page the drag's target.
bool dragMoveTo(HomePageWidget* page, const QPoint& contentPoint)
{
    QMimeData mime;
    // The payload is left empty: the name of the type is what marks the drag as one of a pinned
    // program.
    mime.setData(QStringLiteral("VU_PINNED_BUTTON"), QByteArray());
    // The page itself receives the events, so the point has to be turned from the content widget's
    // coordinates into the page's.
    const QPoint position = page->findChild<QWidget*>("contentLayout")->mapTo(page, contentPoint);
    QDragEnterEvent enter(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    // A refused enter ends the attempt; the move is sent only to a page that has taken the drag.
    // Callers therefore read false as a refusal at either step.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    return move.isAccepted();
}

QPoint pinnedRowPoint(HomePageWidget* page, int row, int rows)
{
    const QRect frame = page->findChild<QWidget*>("pinnedFrame")->geometry();
    // The middle of a row, in whole numbers: with a frame 300 high and three rows, row 1 gives 300
    // * 3 / 6 = 150, halfway between 100 and 200. Staying clear of the edges keeps rounding from
    // changing the row.
    return QPoint(frame.center().x(), frame.top() + frame.height() * (2 * row + 1) / (2 * rows));
}

} // namespace

void TestHomePageWidget::pinnedDragPreviewAndStore()
{
    m_model->setRootItem(campus::tree());
    SettingsManager* settings = SettingsManager::instance();
    settings->setPinnedLaunches(launches({ "STU/GRADES.opt", "FAC/CAL.opt", "FIN/BUDGET.opt" }));
    settle();
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Grades", "Calendar", "Budget !Now" }));

    auto* first = qobject_cast<MainMenuButton*>(rowWidgets("pinnedFrame", 1).at(0));
    // The drag is started by a direct call instead of mouse events, so that each step can be
    // checked while it is under way.
    QVERIFY(m_page->beginPinnedDrag(first));
    QVERIFY(child<QWidget>("recentDragShade"));
    QVERIFY(dragMoveTo(m_page, pinnedRowPoint(m_page, 2, 3)));
    QCOMPARE(m_page->draggedTargetRow(), 2);
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Calendar", "Budget !Now", "Grades" }));
    // The preview moves the existing button to its new row instead of making another one.
    QCOMPARE(rowWidgets("pinnedFrame", 1).at(2), first);

    // Outside the frame the preview goes back to the stored order.
    const QRect frame = child<QWidget>("pinnedFrame")->geometry();
    QVERIFY(!dragMoveTo(m_page, QPoint(frame.center().x(), frame.bottom() + 40)));
    settle();
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Grades", "Calendar", "Budget !Now" }));
    // Until the drop, only the preview changes; the settings still hold the old order.
    QCOMPARE(settings->pinnedLaunches().first().path, campus::key("STU/GRADES.opt"));

    QVERIFY(dragMoveTo(m_page, pinnedRowPoint(m_page, 1, 3)));
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Calendar", "Grades", "Budget !Now" }));
    // The spy is created after the moves, so the one signal it sees comes from the drop, which
    // stores the new order in a single change.
    QSignalSpy updated(settings, &SettingsManager::recentsUpdated);
    m_page->endPinnedDrag(Qt::MoveAction);
    QCOMPARE(updated.count(), 1);
    QStringList stored;
    for (const SettingsManager::RecentLaunch& launch : settings->pinnedLaunches())
        stored << launch.path;
    QCOMPARE(stored,
             QStringList({ campus::key("FAC/CAL.opt"), campus::key("STU/GRADES.opt"), campus::key("FIN/BUDGET.opt") }));
    settle();
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Calendar", "Grades", "Budget !Now" }));
    QVERIFY(!child<QWidget>("recentDragShade"));

    // A drag that ends elsewhere keeps the stored order.
    QVERIFY(m_page->beginPinnedDrag(qobject_cast<MainMenuButton*>(rowWidgets("pinnedFrame", 1).at(0))));
    QVERIFY(dragMoveTo(m_page, pinnedRowPoint(m_page, 2, 3)));
    // Any preview is thrown away here: the stored order comes back although the pointer was last
    // over row 2.
    m_page->endPinnedDrag(Qt::IgnoreAction);
    settle();
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Calendar", "Grades", "Budget !Now" }));
}

void TestHomePageWidget::pinnedDragSurvivesRebuildsAndEmptying()
{
    m_model->setRootItem(campus::tree());
    SettingsManager* settings = SettingsManager::instance();
    settings->setPinnedLaunches(launches({ "STU/GRADES.opt", "FAC/CAL.opt", "FIN/BUDGET.opt" }));
    settle();

    // The real drag from the button's own mouse events: the platform here ends it at once,
    // and the rebuild that follows retires the button while its event is handled.
    QPointer<QWidget> button = rowWidgets("pinnedFrame", 1).at(1);
    // From (5, 5) to (40, 40) the pointer travels 35 pixels each way, enough for the button to
    // take it as a drag and not as a click.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), button->mapToGlobal(QPoint(40, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    settle();
    QVERIFY(!button);
    QCOMPARE(tableTitles("pinnedFrame"), QStringList({ "Grades", "Calendar", "Budget !Now" }));

    // A rebuild during the drag, then a move.
    QVERIFY(m_page->beginPinnedDrag(qobject_cast<MainMenuButton*>(rowWidgets("pinnedFrame", 1).at(2))));
    // A change to the recent list rebuilds the tables, which retires the button the drag was
    // started from. The drag has to remember the program, not the widget, to put FIN/BUDGET in row
    // 0 below.
    settings->addRecentLaunch(campus::key("STU/REC/TRANS.opt"));
    settle();
    QVERIFY(dragMoveTo(m_page, pinnedRowPoint(m_page, 0, 3)));
    QCOMPARE(m_page->draggedPinnedList().first().path, campus::key("FIN/BUDGET.opt"));

    // The list emptied during the drag: moves are ignored, nothing is read past the rows.
    settings->setPinnedLaunches({});
    settle();
    QVERIFY(!dragMoveTo(m_page, pinnedRowPoint(m_page, 1, 3)));
    QVERIFY(!dragMoveTo(m_page, QPoint(0, 0)));
    // Shrunk to one during the drag, whose copy still holds three.
    settings->setPinnedLaunches(launches({ "FAC/CAL.opt" }));
    settle();
    // Whether this move is accepted is left open; what matters is that the target row stays within
    // the three entries of the drag's own copy.
    dragMoveTo(m_page, pinnedRowPoint(m_page, 0, 1));
    QVERIFY(m_page->draggedTargetRow() >= 0 && m_page->draggedTargetRow() < 3);
    m_page->endPinnedDrag(Qt::IgnoreAction);
    settle();
    // The ignored drop must not write the copy of three back over the single program stored
    // meanwhile.
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { "Calendar" });
}

void TestHomePageWidget::newMenuDropsPendingLaunchAndPrompt()
{
    m_model->setRootItem(campus::tree());
    SettingsManager::instance()->addRecentLaunch(campus::key("FIN/PAY/RUN.opt"));
    settle();
    QTest::mouseClick(rowWidgets("recentFrame", 1).at(0), Qt::LeftButton);
    QPointer<PasswordFlyout> flyout = PasswordFlyout::current();
    QVERIFY(flyout);
    QVERIFY(m_page->pendingLaunch().isValid());
    auto* field = flyout->findChild<QLineEdit*>();
    // The right code is typed but not yet confirmed, so the prompt is one key away from opening
    // its lock when the menu is replaced.
    QTest::keyClicks(field, campus::FinanceCode);

    m_model->setRootItem(campus::tree());
    QVERIFY(!m_page->pendingLaunch().isValid());
    QVERIFY(!PasswordFlyout::current());
    // The old prompt, should it still take the code, reaches no node of the old tree.
    if (flyout) {
        QVERIFY(!flyout->index().isValid());
        QTest::keyClick(field, Qt::Key_Return);
    }
    settle();
    QVERIFY(!flyout);
    QCOMPARE(m_activated->count(), 0);
    // The new tree starts with its lock closed: neither the old prompt nor the old tree has any
    // effect on it.
    QCOMPARE(source("FIN").data(MenuItemModel::LockedRole).toBool(), true);
    QCOMPARE(tableTitles("recentFrame"), QStringList { "Payroll Run" });
    // The rebuilt table's buttons point into the new tree.
    auto* button = qobject_cast<MainMenuButton*>(rowWidgets("recentFrame", 1).at(0));
    // The program is found again by its key, so the entry outlives the tree it was recorded from,
    // while its index has to be a new one.
    QCOMPARE(button->index(), source("FIN/PAY/RUN.opt"));
}

void TestHomePageWidget::splitterStateSurvivesAndUserMenu()
{
    m_model->setRootItem(campus::tree());
    m_page->setUserName(QStringLiteral("alice"));
    QCOMPARE(child<QPushButton>("userMenuButton")->text(), QStringLiteral("alice   "));
    m_page->setReaseName(QStringLiteral("Campus: Production"));
    QCOMPARE(child<ElidedLabel>("releaseLabel")->text(), QStringLiteral("Campus: Production"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Campus: Production"));

    QMenu* menu = child<QPushButton>("userMenuButton")->menu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, QStringList({ "Settings...", "Menu History...", "-", "About..." }));
    QSignalSpy settings(m_page, &HomePageWidget::userSettingsActivated);
    QSignalSpy history(m_page, &HomePageWidget::menuHistoryActivated);
    // Positions count the separator as well: it is number 2, which puts About at 3.
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    QCOMPARE(settings.count(), 1);
    QCOMPARE(history.count(), 1);
    menu->actions().at(3)->trigger();
    // The dialog is found as soon as trigger() returns, so it has to open without blocking; a
    // modal loop would hold the test here.
    QPointer<aboutDialog> about = m_page->findChild<aboutDialog*>();
    QVERIFY(about && about->isVisible());
    about->close();

    auto* splitter = child<QSplitter>("splitter");
    splitter->setSizes({ 400, 700 });
    // Read back instead of reusing 400 and 700, because the splitter fits the requested sizes to
    // the space it has.
    const QList<int> sizes = splitter->sizes();
    delete m_page;
    m_page = new HomePageWidget(m_model);
    // The same size as in init(), otherwise the splitter would divide a different width and the
    // comparison would say nothing.
    m_page->resize(1100, 800);
    m_page->show();
    QCOMPARE(child<QSplitter>("splitter")->sizes(), sizes);
    // The model already had its menu when this page was made, and the label still shows the
    // loading text: the page takes its title when a menu is set, not when it is built.
    QCOMPARE(child<QLabel>("navLabel")->text(), QStringLiteral("LOADING..."));
    // The old spy watched the deleted page. It is replaced so that the member matches the page
    // that cleanup() is about to delete.
    delete m_activated;
    m_activated = new QSignalSpy(m_page, &HomePageWidget::itemActivated);
}

VU_TEST_MAIN(TestHomePageWidget)
#include "tst_homepagewidget.moc"
