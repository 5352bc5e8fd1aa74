/*
 * Feeds small form descriptions to FormGridBounds::check() and compares the fault text it returns
 * with the expected one. Each table row builds its description with the vutest helpers, and the
 * test reads it into a FormDocument before asking for the bounds. Together the rows pin a grid of
 * rows 0 to 9999 and columns 0 to 998. Texts are compared whole, so a new limit or wording has to
 * be entered here too.
 */
#include "classic/FormDocument.h"
#include "classic/FormGridBounds.h"

#include "FormDescription.h"
#include "support/TestMain.h"

#include <QtTest>

using vutest::breaks;
using vutest::extents;
using vutest::item;
using vutest::manyBreaks;
using vutest::screen;

class TestFormGridBounds : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs the two by the _data suffix and runs check() once per table row, so both have
    // to stay private slots.
    void check_data();
    void check();
};

void TestFormGridBounds::check_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("fault"); // empty: accepted

    const QByteArray nested = "<widget class=\"QFrame\" name=\"frame\"><layout class=\"QGridLayout\" name=\"n\">"
        + item("row=\"1000000000\" column=\"0\"") + "</layout></widget>";
    const QByteArray form = "<widget class=\"QWidget\" name=\"other\"><layout class=\"QFormLayout\" name=\"fl\">"
        + item("row=\"1000000000\" column=\"0\"") + "</layout></widget>";

    QTest::newRow("a screen within the grid is accepted")
        << screen(extents(2, 30, 80, 24) + breaks("20"), item("row=\"25\" column=\"3\" colspan=\"10\"")) << false << -1
        << QString();
    QTest::newRow("cells on the last row and the last column are accepted")
        << screen(extents(0, 0, 999, 10000), item("row=\"9999\" column=\"998\"")) << false << -1 << QString();
    // Column -2 counts as 0, so a span of 999 covers columns 0 to 998 and just fits.
    QTest::newRow("a negative cell counts as clamped to 0")
        << screen(extents(0, 0, 80, 24), item("row=\"-3\" column=\"-2\" colspan=\"999\"")) << false << -1 << QString();

    QTest::newRow("an item at row 10^9 is refused")
        << screen(extents(0, 0, 80, 24), item("row=\"1000000000\" column=\"0\"")) << false << -1
        << "item row 1000000000 (allowed 0 to 9999)";
    // The first item is within the grid, so the check has to go on past it to find the second.
    QTest::newRow("an item at row 10^9 after one within the grid is refused")
        << screen(extents(0, 0, 80, 24), item("row=\"0\" column=\"0\"") + item("row=\"1000000000\" column=\"0\""))
        << false << -1 << "item row 1000000000 (allowed 0 to 9999)";
    QTest::newRow("an item at column 999 is refused") << screen(extents(0, 0, 80, 24), item("row=\"0\" column=\"999\""))
                                                      << false << -1 << "item column 999 (allowed 0 to 998)";
    // From column 990 only 999 - 990 = 9 columns are left, so the upper limit in the text depends
    // on the start column.
    QTest::newRow("a span past the right edge is refused")
        << screen(extents(0, 0, 80, 24), item("row=\"0\" column=\"990\" colspan=\"10\"")) << false << -1
        << "item column span 10 (allowed 1 to 9)";
    // Row 20 alone is in range; the sum 9990 + 20 = 10010 is not, and the text then says "cell
    // row" instead of "item row".
    QTest::newRow("a cell pushed past the last row by the extents is refused")
        << screen(extents(0, 9990, 80, 5), item("row=\"20\" column=\"0\"")) << false << -1
        << "cell row 10010 (allowed 0 to 9999)";
    QTest::newRow("a cell pushed past the last row by the message's row is refused")
        << screen(extents(0, 0, 80, 5), item("row=\"20\" column=\"0\"")) << false << 9990
        << "cell row 10010 (allowed 0 to 9999)";
    QTest::newRow("101 page breaks are refused")
        << screen(extents(0, 0, 80, 24) + breaks(manyBreaks(101)), QByteArray()) << false << -1
        << "page break count 101 (allowed 0 to 100)";
    QTest::newRow("100 page breaks are accepted")
        << screen(extents(0, 0, 80, 24) + breaks(manyBreaks(100)), QByteArray()) << false << -1 << QString();
    // 30 + 2147483647 = 2147483677 does not fit a 32-bit int, so this text needs the sum formed in
    // a wider type.
    QTest::newRow("a page break past the last row is refused")
        << screen(extents(0, 30, 80, 24) + breaks("2147483647"), QByteArray()) << false << -1
        << "page break 2147483677 (allowed 0 to 9999)";
    QTest::newRow("extents near the integer limit are refused")
        << screen(extents(2147483600, 0, 100, 24), QByteArray()) << false << -1
        << "extents x 2147483600 (allowed 0 to 998)";
    QTest::newRow("extents reaching past the last row are refused")
        << screen(extents(0, 9990, 80, 2147483647), QByteArray()) << false << -1
        << "extents y span 2147483647 (allowed 1 to 10)";
    // For a negative value the text gives a negative lower limit, where values that are too large
    // are shown a range from 0.
    QTest::newRow("extents far below zero are refused") << screen(extents(-2147483647, 0, 80, 24), QByteArray())
                                                        << false << -1 << "extents x -2147483647 (allowed -998 to 998)";
    // This is the lowest 32-bit int; negating it in that type would overflow.
    QTest::newRow("an item far below zero is refused")
        << screen(extents(0, 0, 80, 24), item("row=\"-2147483648\" column=\"0\"")) << false << -1
        << "item row -2147483648 (allowed -9999 to 9999)";
    QTest::newRow("a grid nested in a cell is bounded too") << screen(extents(0, 0, 80, 24), QByteArray(), nested)
                                                            << false << -1 << "item row 1000000000 (allowed 0 to 9999)";
    QTest::newRow("a form layout's row is bounded too") << screen(extents(0, 0, 80, 24), QByteArray(), form) << false
                                                        << -1 << "item row 1000000000 (allowed 0 to 9999)";

    QTest::newRow("extents near the integer limit moved by the message's row are refused")
        << screen(extents(0, 2147483600, 80, 100), item("row=\"1\" column=\"0\"")) << false << 2
        << "extents y 2147483600 (allowed 0 to 9999)";
    QTest::newRow("a popup's own extents near the integer limit are refused whatever its row")
        << screen(extents(0, 2147483600, 8, 100), QByteArray()) << true << 5
        << "extents y 2147483600 (allowed 0 to 9999)";
    // Rows 9950 to 9999 are exactly 50, so one more would be refused.
    QTest::newRow("a cell spanning to the last row is accepted")
        << screen(extents(0, 0, 80, 24), item("row=\"9950\" column=\"0\" rowspan=\"50\"")) << false << -1 << QString();
    QTest::newRow("a popup at column 0 is accepted")
        << screen(extents(0, 0, 40, 10), item("row=\"0\" column=\"0\"")) << true << -1 << QString();
    // The frame is larger than the extents: 9 columns become 11, and the 10 allowed put its start
    // at 999 - 10 = 989, one left of x.
    QTest::newRow("a popup frame past the right edge is refused")
        << screen(extents(990, 5, 9, 4), QByteArray()) << true << -1 << "popup column span 11 (allowed 1 to 10)";
    // Here 20 rows become 22, and 10000 - 13 = 9987 puts the frame's top three rows above y.
    QTest::newRow("a popup frame past the last row is refused")
        << screen(extents(0, 9990, 8, 20), QByteArray()) << true << -1 << "popup row span 22 (allowed 1 to 13)";
    QTest::newRow("a popup's own grid is not moved by its extents")
        << screen(extents(900, 9000, 8, 4), item("row=\"2\" column=\"5\"")) << true << -1 << QString();
}

void TestFormGridBounds::check()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, popup);
    QFETCH(int, row);
    QFETCH(QString, fault);
    const FormDocument document = FormDocument::read(description);
    // Rules out a reading error first, so that a mismatch below is about bounds and not about a
    // malformed description.
    QCOMPARE(document.error(), QString());
    QCOMPARE(FormGridBounds::check(document, popup, row), fault);
}

// The moc include has to come after the class, because Q_OBJECT is used in a .cpp file and the
// generated code needs the full definition.
VU_TEST_MAIN(TestFormGridBounds)
#include "tst_formgridbounds.moc"
