/*
 * Hands screen descriptions, written as XML, to ClassicApplicationWidget::renderUi and checks
 * where their cells land in the page's stack of grids. Descriptions come from fixtures or are put
 * together from small helpers, and PageProbe then reads back the page, row, column and spans of a
 * placed widget. Screens are told apart by the id given to renderUi, which the placed fields carry
 * in their "sid" property. The cases cover page breaks, popups, clearing, refusal of bad
 * descriptions, focus, highlighting, placement cost and row spacing. Warnings are part of the
 * expected result, so a LogCapture is set up just before the call whose messages count.
 */
#include "base/BusyMouse.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/PageGrid.h"
#include "classic/VuFieldWidget.h"
#include "classic/VuGroup.h"
#include "connection/LogFile.h"

#include "FormDescription.h"
#include "PageProbe.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QtTest>

#include <vector>

using vutest::breaks;
using vutest::Cell;
using vutest::extents;
using vutest::field;
using vutest::fixture;
using vutest::item;
using vutest::PageProbe;
using vutest::screen;
using vutest::stringProperty;

// Qt Test runs the private slots in the order of declaration and, where a slot of the same name
// ending in _data exists, calls it first and then runs the test once per row it added. A new test
// has to be declared here to run. Each test builds its own ClassicApplicationWidget, so the tests
// do not depend on each other's page, but BusyMouse::instance() is shared by the whole process.
class TestScreenRendering : public QObject
{
    Q_OBJECT
private slots:
    void twoPageScreen_data();
    void twoPageScreen();
    void fullScreenCells();
    void popupFrame_data();
    void popupFrame();
    void popupWarnsOfDuplicateFields();
    void setPageBreaks_data();
    void setPageBreaks();
    void screenClearsOnlyWhatItCoversWholly();
    void cellAboveTheGridTakesOneCell_data();
    void cellAboveTheGridTakesOneCell();
    void clearedFocusedFieldHandsTheFocusToTheRingMenu();
    void refusedDescriptionLeavesThePage_data();
    void refusedDescriptionLeavesThePage();
    void aScreenShownAfterARefusedOneClearsItsMessage();
    void getFieldTellsScreensApart();
    void highlightFlipsThePageOnceAfterABurst();
    void focusChainFollowsTheScreensOrder();
    void clearingKeepsTheCellsItDoesNotCover();
    void popupLeavesTheScreenInPlace_data();
    void popupLeavesTheScreenInPlace();
    void longPageCostsInProportionToItsCells();
    void aShorterPageKeepsItsRowsTogether_data();
    void aShorterPageKeepsItsRowsTogether();
};

// A Cell reads page, row within that page, column, row span, column span. Row -1 leaves the screen
// at the first row of its own extents. The second field lies 25 rows into the screen: from row 30
// that is row 55, which is row 5 of the page starting at 50; from row 2 it is row 27, still on
// page 0.
void TestScreenRendering::twoPageScreen_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Cell>("firstField");
    QTest::addColumn<Cell>("secondField");

    QTest::newRow("at its own first row 30, break 20 gives page 1 from row 50")
        << -1 << Cell { 0, 30, 12, 1, 6 } << Cell { 1, 5, 12, 1, 2 };
    QTest::newRow("moved to row 2, the widgets move and the breaks stay")
        << 2 << Cell { 0, 2, 12, 1, 6 } << Cell { 0, 27, 12, 1, 2 };
}

// Renders the same screen twice on one page: the first call must end the loading state and create
// the pages, the second must leave pages and form bar as they are.
void TestScreenRendering::twoPageScreen()
{
    QFETCH(int, row);
    QFETCH(Cell, firstField);
    QFETCH(Cell, secondField);

    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    // A new page counts as loading from its construction on, and keeps its container hidden until
    // a screen has been placed.
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("classicAppLoading")));
    QVERIFY(probe.named(QStringLiteral("pageContainer"))->isHidden());

    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, row, -1));
    // Both rows of the table expect the same breaks: they come from the screen's own first row, 30
    // + 20 = 50, even when the widgets are moved to row 2. Row 0 is in the list because the first
    // page starts there.
    QCOMPARE(page.pageBreaks(), (QList<int> { 0, 50 }));
    QCOMPARE(probe.pageStack()->count(), 2);
    QCOMPARE(probe.cellOf(page.getField(7, QStringLiteral("first_page_field"))), firstField);
    QCOMPARE(probe.cellOf(page.getField(7, QStringLiteral("second_page_field"))), secondField);

    const QList<QPushButton*> buttons = page.findChildren<QPushButton*>(QStringLiteral("formPageButton"));
    // One button per page, labelled from 1 although the pages are counted from 0, so button 0
    // reads "Screen 1".
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Screen 1"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Screen 2"));
    QVERIFY(buttons.at(0)->isChecked());
    QVERIFY(!probe.named(QStringLiteral("formBar"))->isHidden());

    // The first placed screen shows the page and ends the loading.
    QVERIFY(!probe.named(QStringLiteral("pageContainer"))->isHidden());
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("classicAppLoading")));
    QCOMPARE(page.screenTitle(), QStringLiteral("Course History"));

    buttons.at(1)->click();
    QCOMPARE(probe.pageStack()->currentIndex(), 1);

    // The same screen again keeps its pages, and the form bar that reaches them.
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, row, -1));
    // A break that is there already must not be added a second time, or the list would grow with
    // each repeated screen.
    QCOMPARE(page.pageBreaks(), (QList<int> { 0, 50 }));
    QVERIFY(!probe.named(QStringLiteral("formBar"))->isHidden());
}

// Checks a whole fixture screen placed with its own position: ordinary cells go straight into the
// page's grid, each marked with the screen's id, while nested widgets stay inside their cell.
void TestScreenRendering::fullScreenCells()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_full")), 7, false, -1, -1));

    // The spacer of description row 9 (the screen starts at row 2) becomes a filler row.
    const QList<QWidget*> spacers = page.findChildren<QWidget*>(QStringLiteral("spacer_vert"));
    QCOMPARE(spacers.size(), 1);
    QCOMPARE(probe.cellOf(spacers.first()), (Cell { 0, 11, 0, 1, 1 }));
    QCOMPARE(spacers.first()->minimumHeight(), 18);
    QCOMPARE(spacers.first()->property("sid").toInt(), 7);

    // Neither a widget called SCREEN_INFO nor a VuGroup may be left among the page's children once
    // the screen is placed.
    QVERIFY(!page.findChild<QWidget*>(QStringLiteral("SCREEN_INFO")));
    QVERIFY(page.findChildren<VuGroup*>().isEmpty());
    QCOMPARE(probe.cellOf(probe.named(QStringLiteral("lblName"))), (Cell { 0, 3, 0, 1, 14 }));
    QCOMPARE(probe.named(QStringLiteral("lblName"))->property("sid").toInt(), 7);

    // A field nested inside a cell's frame carries the screen id, so it can be found.
    VuFieldWidget* city = page.getField(7, QStringLiteral("city"));
    QVERIFY(city);
    // Page -1 is the probe's answer for a widget that is not itself an item of a page's grid. The
    // field sits inside address_frame, and it is the frame that has the cell.
    QCOMPARE(probe.cellOf(city).page, -1);
    QCOMPARE(probe.cellOf(probe.named(QStringLiteral("address_frame"))), (Cell { 0, 12, 0, 1, 40 }));

    const QList<VuFieldWidget*> fields = page.findChildren<VuFieldWidget*>();
    // Keeps the loop below from passing just because hardly any fields were found.
    QVERIFY(fields.size() > 5);
    for (VuFieldWidget* each : fields) {
        // Rendered fields start read-only and report their keys to the page; a test that needs to
        // type into or focus a field has to make it editable first.
        QVERIFY2(each->isReadOnly(), qPrintable(each->objectName()));
        QCOMPARE(each->property("sid").toInt(), 7);
        QCOMPARE(each->keyReceiver(), &page);
    }

    QCOMPARE(page.helpUrl(), QStringLiteral("https://help.example.edu/students"));
    QVERIFY(!probe.named(QStringLiteral("helpButton"))->isHidden());
    // Without breaks there is the single page starting at row 0 and nothing to switch between, so
    // the form bar stays hidden.
    QCOMPARE(page.pageBreaks(), QList<int> { 0 });
    QVERIFY(probe.named(QStringLiteral("formBar"))->isHidden());
}

// The frame is larger than the popup's extents: it starts one column to the left and three rows
// above, and is two columns wider and two rows higher. A start below 0 is moved to 0 with a
// warning, and the size is not cut for it.
void TestScreenRendering::popupFrame_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<Cell>("frame");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("titleBar");

    const QByteArray items = field("row=\"0\" column=\"1\" colspan=\"5\"", "answer");
    // Extents x 0, y 10, width 20, height 4 give column 0 - 1 = -1, moved to 0, row 10 - 3 = 7,
    // and a frame of 4 + 2 = 6 rows by 20 + 2 = 22 columns.
    QTest::newRow("a popup at column 0 starts at column 0 with its width kept")
        << screen(extents(0, 10, 20, 4), items) << Cell { 0, 7, 0, 6, 22 }
        << QStringList { QStringLiteral(
               "ClassicApplicationWidget::renderUi - Adjusting negative popup location x: -1") }
        << false;
    // Here the row is the one out of range: 1 - 3 = -2 becomes 0, while column 5 - 1 = 4 needs no
    // adjusting and so brings no warning.
    QTest::newRow("a popup near the top starts at row 0 with its height kept")
        << screen(extents(5, 1, 20, 4), items) << Cell { 0, 0, 4, 6, 22 }
        << QStringList { QStringLiteral(
               "ClassicApplicationWidget::renderUi - Adjusting negative popup location Y: -2") }
        << false;
    QTest::newRow("a popup with SCREEN_INFO gets a title bar")
        << fixture(QStringLiteral("popup_info")) << Cell { 0, 5, 19, 8, 42 } << QStringList() << true;
}

// Renders one popup on an empty page and checks the frame around it, its optional title bar and
// the exact warnings.
void TestScreenRendering::popupFrame()
{
    QFETCH(QByteArray, description);
    QFETCH(Cell, frame);
    QFETCH(QStringList, warnings);
    QFETCH(bool, titleBar);

    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    vutest::LogCapture log;
    QVERIFY(page.renderUi(description, 7, true, -1, -1));

    // The whole list is compared, so an unexpected extra warning fails the row as well as an
    // absent one.
    QCOMPARE(log.texts(QtWarningMsg), warnings);
    auto* placed = probe.named<QFrame>(QStringLiteral("popupFrame"));
    QVERIFY(placed);
    QCOMPARE(probe.cellOf(placed), frame);
    QCOMPARE(placed->frameShape(), QFrame::Box);
    QVERIFY(placed->autoFillBackground());
    // A popup keeps its visible_widgets container inside the frame, unlike a full screen, whose
    // cells are placed in the page's own grid.
    QVERIFY(placed->isAncestorOf(probe.named(QStringLiteral("visible_widgets"))));

    auto* label = probe.named<QLabel>(QStringLiteral("popupTitleLabel"));
    // The label and the title bar must appear together or not at all, depending on whether the
    // description brought a SCREEN_INFO.
    QCOMPARE(label != nullptr, titleBar);
    QCOMPARE(probe.named(QStringLiteral("popupTitleBar")) != nullptr, titleBar);
    if (label)
        QCOMPARE(label->property("sid").toInt(), 7);
    QVERIFY(!page.findChild<QWidget*>(QStringLiteral("SCREEN_INFO")));
    for (VuFieldWidget* each : placed->findChildren<VuFieldWidget*>()) {
        QCOMPARE(each->property("sid").toInt(), 7);
        QVERIFY(each->isReadOnly());
    }
}

// A field is a duplicate when the page already has one with the same name under the same screen
// id. Such a field is reported but still placed.
void TestScreenRendering::popupWarnsOfDuplicateFields()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 7, true, -1, -1));

    // Created after the first popup, so that only messages from the second one are recorded.
    vutest::LogCapture log;
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 7, true, -1, -1));
    QCOMPARE(
        log.texts(QtWarningMsg),
        (QStringList {
            QStringLiteral("ClassicApplicationWidget::renderUi() - New overlay contains a duplicate field. \"reason\""),
            QStringLiteral("ClassicApplicationWidget::renderUi() - New overlay contains a duplicate "
                           "field. \"confirm\"") }));
    // Two fields of that name show that the second popup was added on top of the first and did not
    // replace it.
    QCOMPARE(page.findChildren<VuFieldWidget*>(QStringLiteral("reason")).size(), 2);

    // Another screen's fields of the same names are no duplicates.
    log.clear();
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 8, true, -1, -1));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
    // The debug message proves that the search for duplicates did run for screen 8 and found
    // nothing, so the empty warning list is not due to a skipped check.
    QVERIFY(
        log.contains(QtDebugMsg, QStringLiteral("ClassicApplicationWidget::getField() - Field \"reason\" not found")));
}

// The test sets the breaks (0, 10) before it applies "next". A page survives only if its starting
// row is still in the list; with a different start it is replaced, even when the number of pages
// stays at two.
void TestScreenRendering::setPageBreaks_data()
{
    QTest::addColumn<QList<int>>("next");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("secondPageKept");

    QTest::newRow("(0, 10) after (0, 10) changes nothing") << QList<int> { 0, 10 } << QList<int> { 0, 10 } << true;
    QTest::newRow("(10) becomes (0, 10)") << QList<int> { 10 } << QList<int> { 0, 10 } << true;
    QTest::newRow("(0, 20) after (0, 10) clears and replaces page 1")
        << QList<int> { 0, 20 } << QList<int> { 0, 20 } << false;
    QTest::newRow("(0) after (0, 10) removes page 1") << QList<int> { 0 } << QList<int> { 0 } << false;
}

// Puts one label on each of two pages, changes the breaks, and follows through QPointers what is
// destroyed and what stays.
void TestScreenRendering::setPageBreaks()
{
    QFETCH(QList<int>, next);
    QFETCH(QList<int>, expected);
    QFETCH(bool, secondPageKept);

    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    page.setPageBreaks({ 0, 10 });
    // A QPointer becomes null when its object is destroyed, so the checks after the second call
    // can ask about the page and labels without touching freed memory.
    QPointer<QWidget> secondPage = probe.pageStack()->widget(1);
    QPointer<QLabel> onSecond = new QLabel(QStringLiteral("row 15"));
    QPointer<QLabel> onFirst = new QLabel(QStringLiteral("row 5"));
    // The row is counted over all pages: with breaks 0 and 10, row 15 goes to page 1 at its row 15
    // - 10 = 5, the same page row that the other label has on page 0.
    page.gridAddWidget(onSecond, 15, 3, 1, 4);
    page.gridAddWidget(onFirst, 5, 3, 1, 4);
    QCOMPARE(probe.cellOf(onSecond), (Cell { 1, 5, 3, 1, 4 }));

    page.setPageBreaks(next);
    QCOMPARE(page.pageBreaks(), expected);
    QCOMPARE(probe.pageStack()->count(), expected.size());
    // findChildren would still report a button that merely waits for deletion, so surplus buttons
    // must have left the page by the time setPageBreaks returns.
    QCOMPARE(page.findChildren<QPushButton*>(QStringLiteral("formPageButton")).size(), expected.size());
    // A page counts as kept only if the very same widget is still at index 1; a new page in its
    // place would satisfy the count above but not this.
    QCOMPARE(!secondPage.isNull() && probe.pageStack()->indexOf(secondPage) == 1, secondPageKept);
    QCOMPARE(!onSecond.isNull(), secondPageKept);
    QVERIFY(onFirst);
    QCOMPARE(probe.cellOf(onFirst), (Cell { 0, 5, 3, 1, 4 }));
}

// A new screen removes an older cell only when its rectangle contains all of that cell. Partial
// overlap leaves the older cell alone, since removing it would also empty columns the new screen
// does not own.
void TestScreenRendering::screenClearsOnlyWhatItCoversWholly()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 4),
                                 field("row=\"0\" column=\"10\" colspan=\"10\"", "wide")
                                     + field("row=\"1\" column=\"2\" colspan=\"3\"", "inside")),
                          1, false, -1, -1));
    // "wide" takes columns 10 to 19 of row 0 and "inside" columns 2 to 4 of row 1. Being
    // QPointers, they also show that a cleared field is gone by the time renderUi returns.
    QPointer<VuFieldWidget> wide = page.getField(1, QStringLiteral("wide"));
    QPointer<VuFieldWidget> inside = page.getField(1, QStringLiteral("inside"));
    QVERIFY(wide && inside);

    // Columns 0 to 14 of rows 0 and 1: half of "wide", all of "inside".
    QVERIFY(page.renderUi(screen(extents(0, 0, 15, 2), QByteArray()), 2, false, -1, -1));
    QVERIFY(wide);
    QVERIFY(inside.isNull());
}

// A cell that lies wholly before row or column 0 of its screen is moved to 0; it must not
// grow to the far end of the screen's grid (nor past the page's last row).
void TestScreenRendering::cellAboveTheGridTakesOneCell_data()
{
    // In the second row the cell spans columns -7 and -6, so no part of it is on the grid. It
    // still gets the smallest valid span, 1, since QGridLayout takes a span of -1 to mean "up to
    // the edge".
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<Cell>("cell");
    QTest::newRow("a cell thousands of rows above row 0 is one row high at row 0")
        << QByteArray("row=\"-9115\" column=\"4\"") << Cell { 0, 0, 4, 1, 1 };
    QTest::newRow("a cell left of column 0 is one column wide at column 0")
        << QByteArray("row=\"3\" column=\"-7\" colspan=\"2\"") << Cell { 0, 3, 0, 1, 1 };
}

void TestScreenRendering::cellAboveTheGridTakesOneCell()
{
    QFETCH(QByteArray, where);
    QFETCH(Cell, cell);
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    // The field "last" makes the grid big enough for a wrong span to show: from row 1 its 9999
    // rows reach row 9999, the last one allowed, and it lies in column 80. The cell under test
    // would visibly stretch if it ran to the grid's end.
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 40),
                                 field(where, "outside") + field("row=\"1\" column=\"80\" rowspan=\"9999\"", "last")),
                          1, false, -1, -1));
    QCOMPARE(PageProbe(&page).cellOf(page.getField(1, QStringLiteral("outside"))), cell);
}

// When the field that has the focus is cleared by another screen, the page must forget it as its
// current field and give the focus a new home, so that the keyboard keeps working.
void TestScreenRendering::clearedFocusedFieldHandsTheFocusToTheRingMenu()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 4), field("row=\"0\" column=\"10\" colspan=\"10\"", "name")), 1,
                          false, -1, -1));
    page.show();
    // Qt reports a focus widget only for the active window, so the focus checks cannot start
    // before the window has become active.
    QVERIFY(QTest::qWaitForWindowActive(&page));

    QPointer<VuFieldWidget> name = page.getField(1, QStringLiteral("name"));
    // The field arrives read-only from renderUi and is opened for input before it is given the
    // focus.
    name->setReadOnly(false);
    name->setDisplayAttributes(0, VuFieldWidget::VUGUI_CHAR);
    name->setFocus();
    QTRY_COMPARE(page.currentField(), name.data());
    // The focus may sit on a widget inside the field, so the check asks for ancestry and not for
    // equality.
    QVERIFY(name->isAncestorOf(QApplication::focusWidget()));

    // An empty screen over row 0, columns 0 to 79, which contains all of the field's columns 10 to
    // 19 and therefore clears it.
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 1), QByteArray()), 2, false, -1, -1));
    QVERIFY(name.isNull());
    QVERIFY(!page.currentField());
    QCOMPARE(QApplication::focusWidget(), probe.named(QStringLiteral("ringMenu")));
}

// Each row is a description that renderUi must turn down, with the flag and row passed along and
// the text expected in the log. Allowed are rows 0 to 9999, columns 0 to 998 and at most 100 page
// breaks.
void TestScreenRendering::refusedDescriptionLeavesThePage_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("warning");

    // Wraps a reason in the full message, closing quote included, so that the whole reason has to
    // match. The row for unreadable XML spells out its text instead, because it stops before the
    // column number.
    const auto refused = [](const QString& reason) {
        return QStringLiteral("ClassicApplicationWidget::renderUi - Failed to load UI: \"%1\"").arg(reason);
    };
    const QByteArray within = extents(0, 0, 80, 24);
    const QByteArray huge = field("row=\"1000000000\" column=\"0\"", "x");
    const auto property = [](const QByteArray& name, const QByteArray& value) {
        return "<property name=\"" + name + "\">" + value + "</property>";
    };

    QTest::newRow("a root that is not a screen")
        << QByteArray("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"plain\"/></ui>") << false << -1
        << "ClassicApplicationWidget::renderUi - Root widget \"plain\" is not a VuScreen. It is a: QWidget";
    QTest::newRow("an unreadable description")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">") << false << -1
        << "ClassicApplicationWidget::renderUi - Failed to load UI: \"unreadable XML at line 1, column";
    QTest::newRow("a container with a box layout")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">" + extents(0, 0, 80, 5)
                      + "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QVBoxLayout\" "
                        "name=\"v\"/></widget></widget></ui>")
        << false << -1
        << "ClassicApplicationWidget::renderUi - Loaded screen's visible widget does not have grid layout";
    // No container and a container with the wrong layout lead to the same message: in both cases
    // there is no grid to take cells from.
    QTest::newRow("a screen without a container")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">" + extents(0, 0, 80, 5)
                      + stringProperty("windowTitle", "Other") + "</widget></ui>")
        << false << -1
        << "ClassicApplicationWidget::renderUi - Loaded screen's visible widget does not have grid layout";
    QTest::newRow("a cell at row 10^9") << screen(within, huge) << false << -1
                                        << refused("item row 1000000000 (allowed 0 to 9999)");
    QTest::newRow("a cell at column 999") << screen(within, field("row=\"0\" column=\"999\"", "x")) << false << -1
                                          << refused("item column 999 (allowed 0 to 998)");
    // The limit for a column span depends on where the cell starts: from column 990 to column 998
    // there are 999 - 990 = 9 columns, so 20 is refused.
    QTest::newRow("a span past the edge") << screen(within, field("row=\"0\" column=\"990\" colspan=\"20\"", "x"))
                                          << false << -1 << refused("item column span 20 (allowed 1 to 9)");
    QTest::newRow("101 page breaks") << screen(within + breaks(vutest::manyBreaks(101)), QByteArray()) << false << -1
                                     << refused("page break count 101 (allowed 0 to 100)");
    QTest::newRow("extents near the integer limit") << screen(extents(0, 2147483000, 80, 24), QByteArray()) << false
                                                    << -1 << refused("extents y 2147483000 (allowed 0 to 9999)");
    // The check applies to the frame and not to the popup's own 40 columns: the frame starts at
    // 980 - 1 = 979 and spans 40 + 2 = 42, while only 999 - 979 = 20 columns are left.
    QTest::newRow("a popup frame past the last column") << screen(extents(980, 5, 40, 4), QByteArray()) << true << -1
                                                        << refused("popup column span 42 (allowed 1 to 20)");

    // Descriptions that a separate bounds check read otherwise than the loader.
    QTest::newRow("a layout item in capitals at row 10^9")
        << screen(within, "<Item row=\"1000000000\" column=\"0\"><widget class=\"QLabel\" name=\"x\"/></Item>") << false
        << -1 << refused("unexpected element <Item> in <layout>");
    // The reason names the outer element and not the cell at row 10^9 inside it, so a wrong
    // document element is enough for refusal whatever the rest holds.
    QTest::newRow("the form wrapped in another element") << "<form>" + screen(within, huge).mid(21) + "</form>" << false
                                                         << -1 << refused("the document's element is <form>, not <ui>");
    // The value's type is refused, not its number, so the reason does not mention row 10^9 at all.
    QTest::newRow("extents at row 10^9 written as a floating-point rectangle")
        << screen(property("extents", "<rectf><x>0</x><y>1000000000</y><width>80</width><height>24</height></rectf>"),
                  field("row=\"1\" column=\"0\"", "x"))
        << false << -1 << refused("property extents cannot be read from a <rectf> value");
    // The first screen is within all limits and the second holds the far cell. The document is
    // refused for having two widgets at its top, so a check of the first one alone cannot let the
    // second through.
    QTest::newRow("a screen within the grid followed by one at row 10^9")
        << QByteArray("<ui version=\"4.0\"><widget class=\"VuScreen\" name=\"a\">" + within
                      + "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\"/></widget>"
                        "</widget><widget class=\"VuScreen\" name=\"b\">"
                      + within + "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\">"
                      + huge + "</layout></widget></widget></ui>")
        << false << -1 << refused("a second widget at the top of the document");
    // Any standard widget with any property.
    QTest::newRow("a table widget of 2147483647 rows")
        << screen(within,
                  "<item row=\"0\" column=\"0\"><widget class=\"QTableWidget\" name=\"t\">"
                      + property("rowCount", "<number>2147483647</number>") + "</widget></item>")
        << false << -1 << refused("class QTableWidget is not allowed");
    // Page breaks written as another value type.
    QTest::newRow("300 page breaks written as a byte string")
        << screen(within + property("breaks", "<cstring>" + vutest::manyBreaks(300) + "</cstring>"), QByteArray())
        << false << -1 << refused("page break count 300 (allowed 0 to 100)");
    // The screen's first row is added to the break: 2147483647 + 30 = 2147483677. The reason shows
    // the true sum, which does not fit a 32-bit int, so the addition must not wrap round to a
    // negative row.
    QTest::newRow("a page break past the integer limit written as a byte string")
        << screen(extents(0, 30, 80, 24) + property("breaks", "<cstring>2147483647</cstring>"), QByteArray()) << false
        << -1 << refused("page break 2147483677 (allowed 0 to 9999)");
    // Found by the description fuzzer.
    QTest::newRow("extents near the integer limit moved by the message's row")
        << screen(extents(0, 2147483600, 80, 100), field("row=\"1\" column=\"0\"", "x")) << false << 2
        << refused("extents y 2147483600 (allowed 0 to 9999)");
    // Row 9999 itself is allowed; the span is what fails. Unlike a column span, a row span is not
    // limited by where the cell starts, only by being at least 1 and fitting an int.
    QTest::newRow("a cell of no rows on the last row")
        << screen(extents(0, 0, 80, 24), field("row=\"9999\" column=\"0\" rowspan=\"0\"", "x")) << false << -1
        << refused("item row span 0 (allowed 1 to 2147483647)");
}

// Shows a good screen first, then a bad one, and checks that cells, breaks, title and help address
// are those of the good one. What does change is the form bar, which gets hidden, and the error
// panel, which appears.
void TestScreenRendering::refusedDescriptionLeavesThePage()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, popup);
    QFETCH(int, row);
    QFETCH(QString, warning);

    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 20) + breaks("10") + stringProperty("windowTitle", "Base")
                                     + stringProperty("propHelpUrl", "https://help.example.edu/base"),
                                 field("row=\"0\" column=\"0\" colspan=\"5\"", "keep")
                                     + field("row=\"12\" column=\"0\" colspan=\"5\"", "below")),
                          1, false, -1, -1));
    // The list of placed widgets before the refusal; comparing it afterwards reveals a cell added,
    // removed or put in another order.
    const QList<QWidget*> before = probe.gridWidgets();
    QVERIFY(!probe.named(QStringLiteral("formBar"))->isHidden());
    QVERIFY(probe.named(QStringLiteral("errorPanel"))->isHidden());

    vutest::LogCapture log;
    QVERIFY(!page.renderUi(description, 2, popup, row, -1));
    // The expected text is searched for within the warnings and must occur in exactly one, so a
    // refusal reported twice fails too.
    QCOMPARE(log.countContaining(QtWarningMsg, warning), 1);

    QCOMPARE(probe.gridWidgets(), before);
    // With a break at 10, the field at row 12 is on page 1 at its row 2, and the refused screen
    // must not move it from there.
    QCOMPARE(probe.cellOf(page.getField(1, QStringLiteral("below"))), (Cell { 1, 2, 0, 1, 5 }));
    QCOMPARE(page.pageBreaks(), (QList<int> { 0, 10 }));
    QCOMPARE(page.screenTitle(), QStringLiteral("Base"));
    QCOMPARE(page.helpUrl(), QStringLiteral("https://help.example.edu/base"));
    // The bar was visible before the refusal and is hidden now, although the page still has its
    // two breaks.
    QVERIFY(probe.named(QStringLiteral("formBar"))->isHidden());
    // The user is told that the screen could not be shown.
    QVERIFY(!probe.named(QStringLiteral("errorPanel"))->isHidden());
    QVERIFY(probe.named<QLabel>(QStringLiteral("errorLabel"))
                ->text()
                .startsWith(QStringLiteral("This screen could not be shown: ")));
}

// The page has to tell its own refusal message from a text set through setErrorText: the next
// screen that succeeds removes the former and leaves the latter.
void TestScreenRendering::aScreenShownAfterARefusedOneClearsItsMessage()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    auto* errorLabel = probe.named<QLabel>(QStringLiteral("errorLabel"));
    QVERIFY(!page.renderUi(screen(extents(0, 0, 80, 24), field("row=\"0\" column=\"999\"", "x")), 1, false, -1, -1));
    QCOMPARE(errorLabel->text(), QStringLiteral("This screen could not be shown: item column 999 (allowed 0 to 998)."));
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 24), field("row=\"0\" column=\"0\"", "x")), 1, false, -1, -1));
    QVERIFY(errorLabel->text().isEmpty());
    QVERIFY(probe.named(QStringLiteral("errorPanel"))->isHidden());

    // An error the application itself shows stays.
    QVERIFY(!page.renderUi(QByteArray("<ui/>"), 2, false, -1, -1));
    // Replaces the refusal message just shown. If the page only remembered that something was
    // refused, and not that the text has changed since, the next screen would wipe this one.
    page.setErrorText(QStringLiteral("Student not found."));
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 24), field("row=\"1\" column=\"0\"", "y")), 1, false, -1, -1));
    QCOMPARE(errorLabel->text(), QStringLiteral("Student not found."));
}

// Two screens may use the same field name, so a lookup needs the screen id as well as the name.
void TestScreenRendering::getFieldTellsScreensApart()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 2), field("row=\"0\" column=\"0\" colspan=\"5\"", "name")), 1, false,
                          -1, -1));
    // Placed at rows 5 and 6, clear of the first screen's rows 0 and 1, so that the first "name"
    // field is not cleared and both exist at once.
    QVERIFY(page.renderUi(screen(extents(0, 5, 80, 2), field("row=\"0\" column=\"0\" colspan=\"5\"", "name")), 2, false,
                          -1, -1));

    VuFieldWidget* first = page.getField(1, QStringLiteral("name"));
    VuFieldWidget* second = page.getField(2, QStringLiteral("name"));
    QVERIFY(first && second);
    QVERIFY(first != second);
    QCOMPARE(first->property("sid").toInt(), 1);
    QCOMPARE(second->property("sid").toInt(), 2);

    vutest::LogCapture log;
    // With true as the third argument a failed lookup is silent; without it the same failure
    // writes one debug message.
    QVERIFY(!page.getField(3, QStringLiteral("name"), true));
    QVERIFY(log.texts().isEmpty());
    QVERIFY(!page.getField(3, QStringLiteral("name")));
    QCOMPARE(log.texts(QtDebugMsg),
             QStringList { QStringLiteral("ClassicApplicationWidget::getField() - Field \"name\" not found") });

    log.clear();
    printAllFields(PageProbe(&page).pageStack());
    QCOMPARE(log.texts(QtDebugMsg),
             (QStringList { QStringLiteral("ALL fields:"), QStringLiteral("* 1 \"name\""),
                            QStringLiteral("* 2 \"name\"") }));
}

// Highlighting a field starts a timer, and the page that holds the field is brought to the front
// when the timer fires. Several changes in quick succession must end in one timeout and one flip.
void TestScreenRendering::highlightFlipsThePageOnceAfterABurst()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    QVERIFY(page.renderUi(fixture(QStringLiteral("screen_twopage")), 7, false, -1, -1));
    VuFieldWidget* second = page.getField(7, QStringLiteral("second_page_field"));
    QSignalSpy fired(page.highlightTimer(), &QTimer::timeout);

    // Without two tables in the form bar the flip does nothing.
    second->setPropHighlight(true);
    // 2000 ms is the longest the test will wait, not the delay it expects. The timer does fire
    // here; it is the flip that must not happen.
    QVERIFY(fired.wait(2000));
    QCOMPARE(probe.pageStack()->currentIndex(), 0);

    auto* tables = probe.named<QComboBox>(QStringLiteral("tablesCombo"));
    tables->addItems({ QStringLiteral("courses"), QStringLiteral("grades") });
    // Drops the timeout of the first part, so that the size checked below counts only what the
    // burst caused.
    fired.clear();
    // The highlight is still on from the first part, so starting with false makes each of the four
    // calls a real change. The last one leaves it on.
    for (bool on : { false, true, false, true })
        second->setPropHighlight(on);
    QVERIFY(page.highlightTimer()->isActive());
    QVERIFY(fired.wait(2000));
    QCOMPARE(fired.size(), 1);
    QVERIFY(!page.highlightTimer()->isActive());
    // second_page_field lies on page 1, so that is where the flip must lead, and the matching
    // button below has to follow it.
    QCOMPARE(probe.pageStack()->currentIndex(), 1);
    QVERIFY(page.findChildren<QPushButton*>(QStringLiteral("formPageButton")).at(1)->isChecked());
}

namespace {

// The names of the page's fields in the order of its focus chain.
QStringList focusChainFields(QWidget* page)
{
    QStringList names;
    // The focus chain is a ring, so the walk ends when it comes back to the page. Widgets that are
    // not fields, such as labels or parts inside a field, are passed over.
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (auto* field = qobject_cast<VuFieldWidget*>(w))
            names << field->objectName();
    }
    return names;
}

} // namespace

// Tabbing must follow the order in which a description lists its fields, and that order has to
// hold when a later screen replaces some of them.
void TestScreenRendering::focusChainFollowsTheScreensOrder()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    // The description's order, not the grid's, is the tab order.
    QVERIFY(
        page.renderUi(screen(extents(0, 0, 80, 4),
                             field("row=\"2\" column=\"10\"", "third") + field("row=\"0\" column=\"40\"", "first")
                                 + field("row=\"0\" column=\"2\"", "second") + item("row=\"1\" column=\"2\"", "caption")
                                 + field("row=\"3\" column=\"2\"", "fourth")),
                      1, false, -1, -1));
    QCOMPARE(focusChainFields(&page), (QStringList { "third", "first", "second", "fourth" }));

    // A second screen's fields follow the first one's; fields it replaces leave the chain.
    QVERIFY(page.renderUi(screen(extents(0, 2, 80, 2),
                                 field("row=\"1\" column=\"5\"", "later") + field("row=\"0\" column=\"5\"", "sooner")),
                          2, false, -1, -1));
    // Screen 2 covers rows 2 and 3, which held "third" and "fourth". Its own fields land at row 3
    // ("later") and row 2 ("sooner") and keep the description's order, not that of the rows.
    QCOMPARE(focusChainFields(&page), (QStringList { "first", "second", "later", "sooner" }));
}

// Fills a regular pattern of 18 fields, clears two from its middle, and checks that the other 16
// have kept both their cells and their order in the layout.
void TestScreenRendering::clearingKeepsTheCellsItDoesNotCover()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    PageProbe probe(&page);
    QByteArray items;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Each row gets fields at columns 0, 20 and 40, each 10 wide, so the middle one takes
            // columns 20 to 29.
            items
                += field(QStringLiteral("row=\"%1\" column=\"%2\" colspan=\"10\"").arg(row).arg(column * 20).toLatin1(),
                         QStringLiteral("f%1_%2").arg(row).arg(column).toLatin1());
        }
    }
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 6), items), 1, false, -1, -1));
    QWidget* firstPage = probe.pageStack()->widget(0);
    const int before = firstPage->layout()->count();

    // Rows 2 and 3, columns 20 to 39: the middle field of each.
    QVERIFY(page.renderUi(screen(extents(20, 2, 20, 2), QByteArray()), 2, false, -1, -1));
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The silent lookup is used because two of the fields are expected to be gone.
            VuFieldWidget* kept = page.getField(1, QStringLiteral("f%1_%2").arg(row).arg(column), true);
            const bool cleared = (row == 2 || row == 3) && column == 1;
            QCOMPARE(kept == nullptr, cleared);
            if (kept)
                QCOMPARE(probe.cellOf(kept), (Cell { 0, row, column * 20, 1, 10 }));
        }
    }
    // Exactly two items fewer: clearing leaves no empty items behind, and the empty screen adds
    // none of its own.
    QCOMPARE(firstPage->layout()->count(), before - 2);

    // What is left is laid out in its cells, the order of the cells unchanged.
    auto* grid = static_cast<QGridLayout*>(firstPage->layout());
    QStringList order;
    for (int k = 0; k < grid->count(); ++k) {
        QWidget* widget = grid->itemAt(k)->widget();
        // The grid also holds ruler widgets that are not cells of a screen, so they are left out
        // of the order being compared.
        if (widget && !PageGrid::isColumnRuler(widget))
            order << widget->objectName();
    }
    QCOMPARE(order.first(), QStringLiteral("f0_0"));
    // With f2_1 cleared, its neighbours in row 2 must now follow each other directly.
    QCOMPARE(order.indexOf(QStringLiteral("f2_0")) + 1, order.indexOf(QStringLiteral("f2_2")));
    QCOMPARE(order.last(), QStringLiteral("f5_2"));
}

// The screen's fields take columns 16 to 35. A popup at column 20 therefore lies over them, while
// one at column 50 lies where no cell gives the columns any width.
void TestScreenRendering::popupLeavesTheScreenInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("question");
    QTest::newRow("a question far wider than the popup's six columns")
        << 20 << QStringLiteral("Shall the changed record of this student be saved before you go on?");
    QTest::newRow("over columns that nothing on the screen fills") << 50 << QStringLiteral("Save?");
}

// A popup is framed over its rectangle of the grid: the screen beneath stays where it was,
// whatever the popup holds and wherever it lies.
void TestScreenRendering::popupLeavesTheScreenInPlace()
{
    QFETCH(int, column);
    QFETCH(QString, question);
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QByteArray items;
    for (int row = 0; row < 6; ++row) {
        items += vutest::item(QStringLiteral("row=\"%1\" column=\"0\" colspan=\"14\"").arg(row).toLatin1(),
                              "label" + QByteArray::number(row));
        items += field(QStringLiteral("row=\"%1\" column=\"16\" colspan=\"20\"").arg(row).toLatin1(),
                       "field" + QByteArray::number(row));
    }
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 6), items), 1, false, -1, -1));
    page.resize(1000, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Collects the position of each label and field relative to the page, in a fixed order. A
    // widget that cannot be found counts as (-1, -1), so losing one also shows up as a difference.
    const auto places = [&page] {
        QList<QPoint> found;
        for (int row = 0; row < 6; ++row) {
            for (const QString& name : { QStringLiteral("label%1"), QStringLiteral("field%1") }) {
                QWidget* widget = page.findChild<QWidget*>(name.arg(row));
                found << (widget ? widget->mapTo(&page, QPoint()) : QPoint(-1, -1));
            }
        }
        return found;
    };
    // Positions mean something only once the page is laid out and shown, so the first snapshot
    // waits for the last field to become visible.
    QTRY_VERIFY(page.getField(1, QStringLiteral("field5"))->isVisible());
    const QList<QPoint> before = places();

    const QByteArray popup = screen(extents(column, 3, 6, 2),
                                    vutest::item("row=\"0\" column=\"0\" colspan=\"6\"", "question")
                                        + field("row=\"1\" column=\"0\" colspan=\"6\"", "answer"));
    page.pushScreen();
    QVERIFY(page.renderUi(popup, 2, true, -1, -1));
    auto* label = page.findChild<QLabel*>(QStringLiteral("question"));
    QVERIFY(label);
    // The text is set after the popup has been placed, so the label asks for more room than its
    // six columns while the frame already lies over the screen.
    label->setText(question);
    auto* frame = page.findChild<QFrame*>(QStringLiteral("popupFrame"));
    // Laid out: the frame has its size, and no layout of the page waits any more.
    QTRY_VERIFY(frame->isVisible() && frame->width() > 0);
    // Changing a label's text posts a layout request instead of acting at once. Delivering those
    // still queued makes sure the comparison sees the final positions and not those from before a
    // pending change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(places(), before);
}

namespace {

// Labels that have been in a grid of their own and are out of it now, as the cells of a
// loaded screen are when the page takes them.
std::vector<QLabel*> loadedCells(QWidget* holder, int count)
{
    auto* grid = new QGridLayout(holder);
    std::vector<QLabel*> cells;
    for (int i = 0; i < count; ++i) {
        cells.push_back(new QLabel(QStringLiteral("Label %1").arg(i), holder));
        grid->addWidget(cells.back(), i / 4, i % 4);
    }
    // Deleting a layout does not delete its widgets: the labels stay children of the holder. It
    // also frees the holder for the next call, as a widget can have only one layout.
    delete grid;
    return cells;
}

// Places cells four to a row from row top, on the page that holds that row.
void place(ClassicApplicationWidget& page, const std::vector<QLabel*>& cells, int top)
{
    for (size_t i = 0; i < cells.size(); ++i)
        page.gridAddWidget(cells[i], top + int(i) / 4, int(i) % 4 * 20, 1, 18);
}

// An empty item that counts how often a layout looks at it: placing a cell that must first
// be looked for among the items of its page's grid looks at every one of them.
class CountingItem : public QSpacerItem
{
public:
    explicit CountingItem(int* looks)
        : QSpacerItem(0, 0)
        , m_looks(looks)
    {
    }
    // Code that searches a layout for a widget asks each item for its widget, so counting these
    // calls counts the items visited. Returning null makes the item look like the empty space it
    // is.
    QWidget* widget() override
    {
        ++*m_looks;
        return nullptr;
    }

private:
    // Not owned. The counter must outlive the item, which the grid it is added to deletes.
    int* m_looks;
};

} // namespace

void TestScreenRendering::longPageCostsInProportionToItsCells()
{
    // Whatever the long page holds already, placing cells there costs the same: building a
    // page of N cells costs in proportion to N, however they lie. Counted as the items of
    // the page's grid looked at while cells are placed, which no load on the machine moves.
    // (The count outlives the page, whose grid may look at its items as it goes.)
    int looks = 0;
    ClassicApplicationWidget page(1, QStringLiteral("Long"), false);
    page.setPageBreaks({ 0, 50 });
    QWidget holder;
    // 400 cells at four to a row take rows 50 to 149, which are rows 0 to 99 in the grid of page
    // 1.
    place(page, loadedCells(&holder, 400), 50);
    PageProbe probe(&page);
    auto* grid = qobject_cast<QGridLayout*>(probe.pageStack()->widget(1)->layout());
    QVERIFY(grid);
    const int items = 1000;
    // These rows are the grid's own: 1000 items at ten to a row fill grid rows 150 to 249, below
    // the cells placed so far.
    for (int i = 0; i < items; ++i)
        grid->addItem(new CountingItem(&looks), 150 + i / 10, i % 10);

    const int cells = 400;
    const std::vector<QLabel*> more = loadedCells(&holder, cells);
    // Row 300 is grid row 300 - 50 = 250 on this page, the first one below the counting items.
    const int top = 300;
    QCOMPARE(page.gridRow2PageNum(top), 1);
    // Forgets the looks made while the page was being filled, so that only the placing that
    // follows is measured.
    looks = 0;
    place(page, more, top);
    qInfo() << cells << "cells placed on a long page of" << items + 400 << "items looked at" << looks << "of them";
    // Allows one look per cell on average. Searching the counting items for each cell would give
    // 400 x 1000 = 400000 looks, so the limit separates the two cases clearly.
    QVERIFY2(looks <= cells, qPrintable(QStringLiteral("%1 looks for %2 cells").arg(looks).arg(cells)));
    // Comes after the count has been judged, so items looked at by the probe itself cannot affect
    // the result.
    for (QLabel* cell : more)
        QCOMPARE(probe.cellOf(cell).page, 1);
}

// The numbers are rows, and a label stands on every other one. Three rows are the fewest that give
// a page two labels, and with them a distance to measure.
void TestScreenRendering::aShorterPageKeepsItsRowsTogether_data()
{
    QTest::addColumn<int>("firstPageRows");
    QTest::addColumn<int>("secondPageRows");
    // The stack is as tall as its tallest page; a shorter page leaves the rest blank below
    // its rows instead of spreading them over it.
    QTest::newRow("a second page shorter than the first") << 20 << 3;
    QTest::newRow("a long second page after a short first") << 3 << 400;
}

// Measures the distance between the first two labels on both pages. The taller page sets the
// height of the stack, so its distance is the natural one, and the shorter page has to show the
// same.
void TestScreenRendering::aShorterPageKeepsItsRowsTogether()
{
    QFETCH(int, firstPageRows);
    QFETCH(int, secondPageRows);
    ClassicApplicationWidget page(1, QStringLiteral("Course History"), false);
    PageProbe probe(&page);
    // A label on every other row of each page, the first page's rows 0 to 19 and the
    // second's from row 20.
    QByteArray items;
    // Names each label after its row over all pages: three rows from 20 give "at20" and "at22".
    const auto labels = [&](int first, int rows) {
        for (int row = first; row < first + rows; row += 2)
            items
                += item(QStringLiteral("row=\"%1\" column=\"0\"").arg(row).toLatin1(), "at" + QByteArray::number(row));
    };
    labels(0, firstPageRows);
    labels(20, secondPageRows);
    // The extents run from row 0 to the last row of the second page, and the break at 20 puts the
    // second group of labels on a page of its own.
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 20 + secondPageRows) + breaks("20"), items), 1, false, -1, -1));
    page.resize(1000, 800);
    page.show();
    QCoreApplication::processEvents();
    QCOMPARE(probe.pageStack()->count(), 2);
    // The distance from a page's first label to its second, that page shown.
    const auto gap = [&](int index, int top) {
        // Shows the page first and lets the pending events run, because a page that is not shown
        // may not have been laid out at its present size.
        page.findChildren<QPushButton*>(QStringLiteral("formPageButton")).at(index)->click();
        QCoreApplication::processEvents();
        return page.findChild<QWidget*>("at" + QString::number(top + 2))->geometry().top()
            - page.findChild<QWidget*>("at" + QString::number(top))->geometry().top();
    };
    const int taller = firstPageRows > secondPageRows ? gap(0, 0) : gap(1, 20);
    // Two distances of 0 would be equal as well, so the comparison below needs at least one real
    // distance.
    QVERIFY(taller > 0);
    QCOMPARE(firstPageRows > secondPageRows ? gap(1, 20) : gap(0, 0), taller);
}

// The test class is declared in a source file and not in a header, so the code that moc generates
// for its Q_OBJECT is included at the end, after the class is complete.
VU_TEST_MAIN(TestScreenRendering)
#include "tst_screenrendering.moc"
