/*
 * Checks that a VuUiLoader turns .ui descriptions into the project's own widget classes and does
 * so without touching designer plugins. The helpers build or fetch description bytes, and
 * loadDescription() feeds them through a short-lived loader and hands back the root with the error
 * text. The tests then inspect the finished tree by object name, class and property, and take
 * ownership of the root themselves. Library paths and mapped files are process-wide state, so the
 * two plugin tests at the end depend on their order: the one expecting no plugin must run before
 * the one that loads it.
 */
#include "classic/VuUiLoader.h"

#include "classic/VuFieldWidget.h"
#include "classic/VuGroup.h"
#include "classic/VuGroupContainer.h"
#include "classic/VuHiddenField.h"
#include "classic/VuHiddenFieldContainer.h"
#include "classic/VuScreen.h"

#include "support/TestMain.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QSpacerItem>
#include <QStringList>
#include <QtTest>

namespace {

// Result of one load. The struct owns nothing: root is a plain pointer with no parent, so whoever
// receives it has to delete it, which the tests do through a QScopedPointer.
struct Loaded
{
    QWidget* root = nullptr;
    // Copied out of the loader before it is destroyed, so it stays usable as a failure message
    // when root is null.
    QString error;
};

// Loads a description the way the form page does: a read-only buffer, a loader without
// parent, no parent widget for the root. The loader is gone when this returns.
Loaded loadDescription(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    VuUiLoader loader;
    Loaded loaded;
    loaded.root = loader.load(&buffer);
    loaded.error = loader.errorString();
    return loaded;
}

// An unreadable resource gives empty bytes rather than a failure here. The load then yields no
// root, and the caller's check of root reports it.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fixtures/%1.ui").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A VuScreen description with the given root properties and children of visible_widgets.
QByteArray screenDocument(const QString& rootProperties, const QString& gridItems = QString(),
                          const QString& rootClass = QStringLiteral("VuScreen"))
{
    // The three-argument arg() fills all markers in one pass, so a percent sign inside an inserted
    // property or item is not taken for another marker. The arguments go in as raw XML and must
    // already be well formed.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>s</class>"
                          "<widget class=\"%1\" name=\"inline_screen\">%2"
                          "<widget class=\"QWidget\" name=\"visible_widgets\">"
                          "<layout class=\"QGridLayout\" name=\"grid\">%3</layout></widget></widget></ui>")
        .arg(rootClass, rootProperties, gridItems)
        .toUtf8();
}

QString widgetItem(const QString& className, const QString& name, int column)
{
    // The first arg() fills %1 and %2, which leaves %3 as the lowest marker for the column. For
    // example, ("QLabel", "cell", 0) gives an item at row 0, column 0 holding a QLabel named cell.
    // All items share row 0, so callers placing several must give them different columns.
    return QStringLiteral("<item row=\"0\" column=\"%3\"><widget class=\"%1\" name=\"%2\"/></item>")
        .arg(className, name)
        .arg(column);
}

// Files mapped into this process whose folder is named "designer": designer plugins.
QStringList mappedDesignerFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The placeholder entry makes the list non-empty, so a comparison with an empty list fails
    // instead of passing when the mappings can't be read.
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(cannot read /proc/self/maps)") };
    QStringList found;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // The path is the last field of a mapping line and the fields before it hold no slash, so
        // the first slash starts it. Anonymous memory and entries such as [heap] have none and are
        // skipped.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        // One library is normally mapped in several segments, each with its own line, so repeats
        // of a path are dropped.
        if (path.contains(QLatin1String("/designer/")) && !found.contains(path))
            found.append(path);
    }
    return found;
}

QString probePluginPath()
{
    // Both macros must expand to string literals, because the path is joined by the compiler and
    // not at run time.
    return QStringLiteral(VU_PROBE_PLUGIN_ROOT "/designer/" VU_PROBE_PLUGIN_FILE);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each one with the slot
// of the same name ending in _data, which supplies its rows. Reordering the declarations therefore
// changes what a test finds in the process.
class TestVuUiLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void fixturesLoadIntoTheClientsClasses_data();
    void fixturesLoadIntoTheClientsClasses();
    void fixtureGridCellsHoldTheirItems();
    void theSixClassesAreMatchedByExactName_data();
    void theSixClassesAreMatchedByExactName();
    void aWidgetRootLoads();
    void malformedXmlGivesNoRoot();
    void breaksAreReadAsRowNumbers_data();
    void breaksAreReadAsRowNumbers();
    void theRootBelongsToTheCaller();

    // Has to stay ahead of the next slot. A plugin mapped by that one would still show up in
    // mappedDesignerFiles(), and the comparison with an empty list here would fail.
    void designerPluginsAreNeverLoaded();
    // Runs last: it maps the probe plugin into the process on purpose.
    void aPlainLoaderWouldLoadTheProbePlugin();
};

void TestVuUiLoader::initTestCase()
{
    // Without the plugin on disk, the test that expects no plugin to load would pass for the wrong
    // reason. A failure in initTestCase() stops the remaining tests from running.
    QVERIFY2(QFile::exists(probePluginPath()), qPrintable(probePluginPath()));
}

// Each row names a fixture, an object in it, the exact class that object must have and one
// property with its expected value. To cover another property, add a row; the test body needs no
// change.
void TestVuUiLoader::fixturesLoadIntoTheClientsClasses_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    // A QVariant column lets rectangles, strings, lists, numbers and booleans share one table. The
    // expected value should have the property's own type, so that the comparison doesn't rest on a
    // conversion.
    QTest::addColumn<QVariant>("value");

    const QString full = QStringLiteral("screen_full");
    // QRect takes x, y, width and height, so this one starts at row 2 and spans 16 rows, 2 to 17.
    QTest::newRow("full screen: extents rectangle") << full << "student_screen"
                                                    << "VuScreen"
                                                    << "extents" << QVariant(QRect(0, 2, 80, 16));
    // A null QString equals an empty one, so the row accepts either form.
    QTest::newRow("full screen: empty breaks") << full << "student_screen"
                                               << "VuScreen"
                                               << "breaks" << QVariant(QString());
    QTest::newRow("full screen: help address")
        << full << "student_screen"
        << "VuScreen"
        << "propHelpUrl" << QVariant(QStringLiteral("https://help.example.edu/students"));
    QTest::newRow("full screen: title") << full << "student_screen"
                                        << "VuScreen"
                                        << "windowTitle" << QVariant(QStringLiteral("Student Records"));
    QTest::newRow("full screen: instructions")
        << full << "student_screen"
        << "VuScreen"
        << "propInstructions" << QVariant(QStringLiteral("Enter a student number."));
    QTest::newRow("full screen: tables string list")
        << full << "student_screen"
        << "VuScreen"
        << "propTables" << QVariant(QStringList { QStringLiteral("students"), QStringLiteral("programs") });
    QTest::newRow("required field: int length") << full << "student_number"
                                                << "VuFieldWidget"
                                                << "propLength" << QVariant(10);
    QTest::newRow("required field: bool") << full << "student_number"
                                          << "VuFieldWidget"
                                          << "propRequired" << QVariant(true);
    QTest::newRow("required field: its label's name") << full << "student_number"
                                                      << "VuFieldWidget"
                                                      << "labelName" << QVariant(QStringLiteral("lblNumber"));
    QTest::newRow("field: string list") << full << "student_number"
                                        << "VuFieldWidget"
                                        << "propInclude"
                                        << QVariant(QStringList { QStringLiteral("A"), QStringLiteral("B") });
    QTest::newRow("field: lookup string") << full << "program"
                                          << "VuFieldWidget"
                                          << "propLookup" << QVariant(QStringLiteral("programs"));
    QTest::newRow("nested field inside a frame cell") << full << "city"
                                                      << "VuFieldWidget"
                                                      << "propDataSource" << QVariant(QStringLiteral("students.city"));
    QTest::newRow("multi-element field") << full << "summary"
                                         << "VuFieldWidget"
                                         << "propMultiElement" << QVariant(true);
    QTest::newRow("group members") << full << "grp_person"
                                   << "VuGroup"
                                   << "members"
                                   << QVariant(
                                          QStringList { QStringLiteral("student_name"), QStringLiteral("birth_date") });
    QTest::newRow("hidden field") << full << "record_id"
                                  << "VuHiddenField"
                                  << "propLength" << QVariant(9);
    // The property name "visible" is handled specially in the test body, which casts the object to
    // QWidget. Rows using it must name a widget.
    QTest::newRow("group container stays hidden") << full << "groups"
                                                  << "VuGroupContainer"
                                                  << "visible" << QVariant(false);
    QTest::newRow("hidden-field container stays hidden") << full << "hidden_fields"
                                                         << "VuHiddenFieldContainer"
                                                         << "visible" << QVariant(false);
    QTest::newRow("screen information cell") << full << "SCREEN_INFO"
                                             << "QLabel"
                                             << "text" << QVariant(QStringLiteral("students/main"));

    const QString two = QStringLiteral("screen_twopage");
    QTest::newRow("two-page screen: extents") << two << "long_screen"
                                              << "VuScreen"
                                              << "extents" << QVariant(QRect(0, 30, 80, 40));
    QTest::newRow("two-page screen: break") << two << "long_screen"
                                            << "VuScreen"
                                            << "breaks" << QVariant(QStringLiteral("20"));
    QTest::newRow("two-page screen: field of page two") << two << "second_page_field"
                                                        << "VuFieldWidget"
                                                        << "propLength" << QVariant(2);

    const QString popup = QStringLiteral("popup_info");
    QTest::newRow("popup: screen information field") << popup << "SCREEN_INFO"
                                                     << "VuFieldWidget"
                                                     << "propText" << QVariant(QStringLiteral("withdrawal"));
    QTest::newRow("popup: button field") << popup << "confirm"
                                         << "VuFieldWidget"
                                         << "propButton" << QVariant(QStringLiteral("ok"));

    const QString grid = QStringLiteral("grid_lookup");
    QTest::newRow("grid lookup: title") << grid << "student_lookup"
                                        << "VuScreen"
                                        << "windowTitle" << QVariant(QStringLiteral("Find Student"));
    QTest::newRow("grid lookup: header texts")
        << grid << "student_lookup"
        << "VuScreen"
        << "scrdotable_headers"
        << QVariant(QStringList { QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Born") });
}

void TestVuUiLoader::fixturesLoadIntoTheClientsClasses()
{
    QFETCH(QString, fixture);
    QFETCH(QString, object);
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    // The leading :: is needed because QFETCH has just declared a local variable named fixture,
    // which hides the function.
    const Loaded loaded = loadDescription(::fixture(fixture));
    // QVERIFY and QCOMPARE return from the function when they fail, so the scoped pointer is what
    // frees the tree on every way out.
    QScopedPointer<QWidget> root(loaded.root);
    QVERIFY2(root, qPrintable(loaded.error));
    QVERIFY(qobject_cast<VuScreen*>(root.data()));

    // findChild() searches descendants and not the object it is called on, so the root has to be
    // matched by name first. Searching for QObject rather than QWidget also finds objects that are
    // not widgets.
    QObject* target = root->objectName() == object ? root.data() : root->findChild<QObject*>(object);
    QVERIFY2(target, qPrintable(object));
    // Comparing the class name is stricter than qobject_cast, which would also accept a subclass.
    QCOMPARE(QString::fromLatin1(target->metaObject()->className()), className);
    // The tree is never shown, so the visible property would read false for every widget in it.
    // isHidden() singles out the ones hidden in their own right, since a child isn't counted as
    // hidden merely because its parent is not shown. An expected value of false thus requires
    // isHidden() to be true.
    if (property == QLatin1String("visible"))
        QCOMPARE(static_cast<QWidget*>(target)->isHidden(), !value.toBool());
    else
        QCOMPARE(target->property(qPrintable(property)), value);
}

// Walks the layout itself, where the table-driven test looks objects up by name. This shows that
// items ended up in grid cells and not just somewhere in the tree.
void TestVuUiLoader::fixtureGridCellsHoldTheirItems()
{
    const Loaded loaded = loadDescription(fixture(QStringLiteral("screen_full")));
    QScopedPointer<QWidget> root(loaded.root);
    QVERIFY2(root, qPrintable(loaded.error));
    auto* screen = qobject_cast<VuScreen*>(root.data());
    QVERIFY(screen);
    // Loading a description gives the screen no id, so it still reports -1.
    QCOMPARE(screen->screenId(), -1);

    // A container without a layout, or with one of another kind, gives null here and fails the
    // next check.
    auto* grid = qobject_cast<QGridLayout*>(screen->getVisibleFieldsContainer()->layout());
    QVERIFY(grid);
    int spacers = 0;
    QStringList fieldsInCells;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        // A layout item is a spacer, a widget or a nested layout. Frames and labels fall through
        // both branches, because the cast to VuFieldWidget gives null for them.
        if (item->spacerItem()) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // Uses the same index as itemAt(), so the position belongs to the item being looked
            // at. The fixture's single spacer is expected in row 9.
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(row, 9);
            ++spacers;
        } else if (auto* field = qobject_cast<VuFieldWidget*>(item->widget())) {
            fieldsInCells.append(field->objectName());
        }
    }
    QCOMPARE(spacers, 1);
    QVERIFY(fieldsInCells.contains(QStringLiteral("student_number")));
    // The nested field is inside a frame cell, not a cell of its own.
    QVERIFY(!fieldsInCells.contains(QStringLiteral("city")));
    QCOMPARE(root->findChild<VuFieldWidget*>(QStringLiteral("city"))->parentWidget()->objectName(),
             QStringLiteral("address_frame"));
    // Hidden classes stand outside the visible container.
    QVERIFY(!screen->getVisibleFieldsContainer()->findChild<VuGroup*>());
}

// Three rows for each of the six names plus one for QLabel make 19. An empty created value means
// that no widget is expected.
void TestVuUiLoader::theSixClassesAreMatchedByExactName_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("created");

    for (const char* name :
         { "VuFieldWidget", "VuGroup", "VuGroupContainer", "VuHiddenField", "VuHiddenFieldContainer", "VuScreen" }) {
        const QString exact = QString::fromLatin1(name);
        QTest::addRow("%s is the client's own class", name) << exact << exact;
        // For VuScreen this asks for "vuscreen", which must not be taken for the client's class.
        QTest::addRow("%s in lower case goes to the standard loader", name) << exact.toLower() << QString();
        QTest::addRow("%s in upper case goes to the standard loader", name) << exact.toUpper() << QString();
    }
    // Guards the other direction: a name outside the six must still reach the standard loader and
    // produce its widget.
    QTest::newRow("a standard widget is the standard loader's") << "QLabel"
                                                                << "QLabel";
}

void TestVuUiLoader::theSixClassesAreMatchedByExactName()
{
    QFETCH(QString, className);
    QFETCH(QString, created);

    VuUiLoader loader;
    QWidget parent;
    // The parent on the stack owns the new widget and deletes it at the end of the test, so there
    // is no scoped pointer for it.
    QWidget* widget = loader.createWidget(className, &parent, QStringLiteral("made"));
    if (created.isEmpty()) {
        // The standard loader knows no such class.
        QVERIFY(!widget);
        // Rows with wrong-case names end here; the check through a whole description runs just for
        // names that create a widget.
        return;
    }
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), created);
    QCOMPARE(widget->objectName(), QStringLiteral("made"));
    QCOMPARE(widget->parentWidget(), &parent);

    // In a description, too.
    const Loaded loaded = loadDescription(screenDocument(QString(), widgetItem(className, QStringLiteral("cell"), 0)));
    QScopedPointer<QWidget> root(loaded.root);
    QVERIFY(root);
    QWidget* cell = root->findChild<QWidget*>(QStringLiteral("cell"));
    QVERIFY(cell);
    QCOMPARE(QString::fromLatin1(cell->metaObject()->className()), created);
}

void TestVuUiLoader::aWidgetRootLoads()
{
    // The root may be an ordinary QWidget. The loader keeps the class the description asks for and
    // doesn't force a VuScreen.
    const Loaded loaded = loadDescription(screenDocument(QString(), QString(), QStringLiteral("QWidget")));
    QScopedPointer<QWidget> root(loaded.root);
    QVERIFY2(root, qPrintable(loaded.error));
    QVERIFY(!qobject_cast<VuScreen*>(root.data()));
    QCOMPARE(root->objectName(), QStringLiteral("inline_screen"));
    QCOMPARE(QString::fromLatin1(root->metaObject()->className()), QStringLiteral("QWidget"));
}

void TestVuUiLoader::malformedXmlGivesNoRoot()
{
    QByteArray broken = screenDocument(QString());
    // The text ends in "</widget></ui>". Dropping 12 characters removes the 5 of "</ui>" and the
    // last 7 of "</widget>", so the document stops inside a closing tag, after "</".
    broken.chop(12);
    const Loaded loaded = loadDescription(broken);
    QVERIFY(!loaded.root);
    QVERIFY(!loaded.error.isEmpty());
}

// Empty parts are dropped but unreadable ones are kept as 0. So ",4,,9," splits into five parts
// and gives 4 and 9, while "x,3" gives two rows, 0 and 3.
void TestVuUiLoader::breaksAreReadAsRowNumbers_data()
{
    QTest::addColumn<QString>("breaks");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("empty parts before, between and after 4 and 9") << ",4,,9," << QList<int> { 4, 9 };
    QTest::newRow("empty gives one page") << "" << QList<int> {};
    QTest::newRow("a single break") << "20" << QList<int> { 20 };
    QTest::newRow("a part that is no number reads as 0") << "x,3" << QList<int> { 0, 3 };
}

void TestVuUiLoader::breaksAreReadAsRowNumbers()
{
    QFETCH(QString, breaks);
    QFETCH(QList<int>, rows);

    // The value is placed in the XML without escaping, so new rows must avoid characters such as <
    // and &.
    const Loaded loaded = loadDescription(
        screenDocument(QStringLiteral("<property name=\"breaks\"><string>%1</string></property>").arg(breaks)));
    QScopedPointer<QWidget> root(loaded.root);
    auto* screen = qobject_cast<VuScreen*>(root.data());
    // The cast of a null root is null too, so one check covers both a failed load and a root of
    // another class.
    QVERIFY2(screen, qPrintable(loaded.error));
    // breaks() must return the text exactly as written, stray commas included; only
    // relativeBreaks() gives the parsed numbers.
    QCOMPARE(screen->breaks(), breaks);
    QCOMPARE(screen->relativeBreaks(), rows);
}

void TestVuUiLoader::theRootBelongsToTheCaller()
{
    // A QPointer turns null when its object is destroyed. If the loader owned the root, leaving
    // the inner block would delete it and the check after the block would fail.
    QPointer<QWidget> root;
    {
        QBuffer buffer;
        const QByteArray bytes = fixture(QStringLiteral("popup_info"));
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        VuUiLoader loader;
        root = loader.load(&buffer);
    }
    QVERIFY(root);
    QVERIFY(!root->parent());
    // QPointer doesn't own what it points to, and the root has no parent, so it has to be deleted
    // by hand.
    delete root.data();
}

void TestVuUiLoader::designerPluginsAreNeverLoaded()
{
    const QStringList pathsBefore = QCoreApplication::libraryPaths();
    // Must come before the load, because a QUiLoader gathers its plugin folders from the library
    // paths when it is constructed. Added later, the probe would go unnoticed whatever the loader
    // did.
    QCoreApplication::addLibraryPath(QStringLiteral(VU_PROBE_PLUGIN_ROOT));
    // Taken after the probe folder is added, so the later comparison shows whether the loader
    // itself altered the list.
    const QStringList pathsWithProbe = QCoreApplication::libraryPaths();

    // The installed designer plugins (one offers QQuickWidget) are on the library path too.
    bool installedPluginFolder = false;
    for (const QString& path : pathsWithProbe) {
        // The probe folder is left out, so the flag proves that a second, independent source of
        // plugins was within reach. A path without a designer subfolder gives an empty list and
        // doesn't count.
        if (path != QLatin1String(VU_PROBE_PLUGIN_ROOT)
            && !QDir(path + QStringLiteral("/designer")).entryList(QDir::Files).isEmpty())
            installedPluginFolder = true;
    }
    QVERIFY(installedPluginFolder);

    // ProbeWidget stands for the probe plugin and QQuickWidget for the installed ones, while
    // VuFieldWidget needs no plugin. The root must still load, with the two unknown widgets left
    // out and the field in place.
    const Loaded loaded = loadDescription(
        screenDocument(QString(),
                       widgetItem(QStringLiteral("ProbeWidget"), QStringLiteral("probe"), 0)
                           + widgetItem(QStringLiteral("QQuickWidget"), QStringLiteral("quick"), 1)
                           + widgetItem(QStringLiteral("VuFieldWidget"), QStringLiteral("field"), 2)));
    QScopedPointer<QWidget> root(loaded.root);
    QVERIFY2(root, qPrintable(loaded.error));

    // Looking at the mappings also catches a plugin that was loaded but created no widget, which
    // the searches by name below would miss.
    QCOMPARE(mappedDesignerFiles(), QStringList());
    QVERIFY(!root->findChild<QWidget*>(QStringLiteral("probe")));
    QVERIFY(!root->findChild<QWidget*>(QStringLiteral("quick")));
    QVERIFY(root->findChild<VuFieldWidget*>(QStringLiteral("field")));
    // The library paths are as they were before the loader.
    QCOMPARE(QCoreApplication::libraryPaths(), pathsWithProbe);
    // Library paths apply to the whole application, so the original list is put back for the test
    // that follows.
    QCoreApplication::setLibraryPaths(pathsBefore);
}

void TestVuUiLoader::aPlainLoaderWouldLoadTheProbePlugin()
{
    // Shows that the probe is a loadable plugin, so the test above can see a failure.
    // Only the probe folder is on the path: the installed plugins stay out of this process.
    const QStringList pathsBefore = QCoreApplication::libraryPaths();
    // Replaces the whole list instead of adding to it. The paths matter while the QUiLoader is
    // constructed, so they can be restored straight after it and before anything is loaded.
    QCoreApplication::setLibraryPaths({ QStringLiteral(VU_PROBE_PLUGIN_ROOT) });
    QUiLoader plain;
    QCoreApplication::setLibraryPaths(pathsBefore);

    QBuffer buffer;
    // The root is a QWidget because a plain QUiLoader doesn't know VuScreen and would give no root
    // at all.
    const QByteArray bytes = screenDocument(
        QString(), widgetItem(QStringLiteral("ProbeWidget"), QStringLiteral("probe"), 0), QStringLiteral("QWidget"));
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QScopedPointer<QWidget> root(plain.load(&buffer));
    QVERIFY(root);
    QWidget* probe = root->findChild<QWidget*>(QStringLiteral("probe"));
    QVERIFY(probe);
    // The property ties the widget to the plugin's own code, which the object name, taken from the
    // description, could not do.
    QVERIFY(probe->property("createdByProbePlugin").toBool());
    // The kernel lists mapped files with symbolic links resolved, so the expected path has to be
    // made canonical before it can match.
    QVERIFY(mappedDesignerFiles().contains(QFileInfo(probePluginPath()).canonicalFilePath()));
}

// The class with Q_OBJECT is defined in a .cpp and not in a header, so its moc output has to be
// included at the end, after the class definition.
VU_TEST_MAIN(TestVuUiLoader)
#include "tst_vuuiloader.moc"
