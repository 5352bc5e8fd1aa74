/*
 * Checks the storage behind a terminal screen: character formats that behave as values, and a
 * layout whose lines grow in number by scrolling and give way at the top once there are 800. The
 * layout keeps no cursor here: a test passes one to scroll() or setLineCount() and goes on with
 * the point it gets back, which follows the text as rows are added or dropped.
 */
#include "terminal/QVTLayout.h"

#include "support/TestMain.h"

class TestQVTLayout : public QObject
{
    Q_OBJECT

private slots:
    void formatCopiesAreIndependent();
    void newLayoutHas24EmptyLinesOf80Columns();
    void scrollGrowsTo800ThenDropsTheOldestLine();
    void clearKeepsTheLineCount();
    void setLineCount_data();
    void setLineCount();
};

void TestQVTLayout::formatCopiesAreIndependent()
{
    QVTCharFormat plain;
    QCOMPARE(plain.font(), QFont());
    QVERIFY(!plain.foreground().isValid());
    QVERIFY(!plain.background().isValid());

    plain.setForeground(Qt::red);
    QVTChar cell(QLatin1Char('a'), plain);
    QVTCharFormat copy = plain;
    // font() gives access to the format's own font, so the underline is set in place. If copies
    // shared their data, plain would be underlined as well.
    copy.font().setUnderline(true);
    copy.setBackground(Qt::blue);
    cell.format().setForeground(Qt::green);

    QCOMPARE(plain.foreground(), QColor(Qt::red));
    QVERIFY(!plain.background().isValid());
    QVERIFY(!plain.font().underline());
    QCOMPARE(copy.foreground(), QColor(Qt::red));
    QVERIFY(copy.font().underline());
    QCOMPARE(cell.format().foreground(), QColor(Qt::green));
    QVERIFY(!cell.format().background().isValid());
    QCOMPARE(cell.c(), QLatin1Char('a'));
}

void TestQVTLayout::newLayoutHas24EmptyLinesOf80Columns()
{
    QVTLayout layout;
    QCOMPARE(layout.lineCount(), 24);
    QCOMPARE(layout.columnCount(), 80);
    for (int i = 0; i < layout.lineCount(); ++i)
        QCOMPARE(layout.lineAt(i).size(), 0);
}

void TestQVTLayout::scrollGrowsTo800ThenDropsTheOldestLine()
{
    QVTLayout layout;
    layout.lineAt(0).append(QVTChar(QLatin1Char('0'), QVTCharFormat()));
    layout.lineAt(1).append(QVTChar(QLatin1Char('1'), QVTCharFormat()));
    QPoint cursor(3, 23);
    // 24 lines and 776 scrolls make 800, and the cursor goes from row 23 to row 799 with its
    // column kept.
    for (int i = 0; i < 776; ++i) {
        const QPoint next = layout.scroll(cursor);
        QCOMPARE(next, QPoint(3, cursor.y() + 1));
        cursor = next;
    }
    QCOMPARE(layout.lineCount(), 800);
    QCOMPARE(cursor, QPoint(3, 799));

    // The next scroll drops row 0, so the '1' of row 1 comes to row 0, this 'z' goes from 799 to
    // 798, and row 799 is new and empty.
    layout.lineAt(799).append(QVTChar(QLatin1Char('z'), QVTCharFormat()));
    QCOMPARE(layout.scroll(cursor), cursor);
    QCOMPARE(layout.lineCount(), 800);
    QCOMPARE(layout.lineAt(0).chars().at(0).c(), QLatin1Char('1'));
    QCOMPARE(layout.lineAt(798).chars().at(0).c(), QLatin1Char('z'));
    QCOMPARE(layout.lineAt(799).size(), 0);
}

void TestQVTLayout::clearKeepsTheLineCount()
{
    QVTLayout layout;
    QPoint cursor(0, 23);
    // Each round writes on the last row and then scrolls, so rows 23 to 498 hold an x when the
    // loop ends at 500 lines.
    while (layout.lineCount() < 500) {
        layout.lineAt(cursor.y()).append(QVTChar(QLatin1Char('x'), QVTCharFormat()));
        cursor = layout.scroll(cursor);
    }
    layout.clear();
    QCOMPARE(layout.lineCount(), 500);
    for (int i = 0; i < layout.lineCount(); ++i)
        QCOMPARE(layout.lineAt(i).size(), 0);
}

void TestQVTLayout::setLineCount_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("withText"); // lines holding one cell
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<QPoint>("expectedCursor");
    QTest::addColumn<QString>("expectedFirstText"); // the text of the new line 0

    QTest::newRow("10 sets 24") << 30 << QList<int> { 0 } << QPoint(2, 29) << 10 << 24 << QPoint(2, 23)
                                << QStringLiteral("0");
    QTest::newRow("same count changes nothing")
        << 30 << QList<int> { 29 } << QPoint(2, 29) << 30 << 30 << QPoint(2, 29) << QString();
    QTest::newRow("empty last lines go from the end")
        << 30 << QList<int> { 0, 10 } << QPoint(4, 10) << 26 << 26 << QPoint(4, 10) << QStringLiteral("0");
    QTest::newRow("a text last line makes the top go and the cursor the last row")
        << 30 << QList<int> { 0, 1, 29 } << QPoint(4, 5) << 28 << 28 << QPoint(4, 27) << QString();
    QTest::newRow("growing appends empty lines")
        << 24 << QList<int> { 0 } << QPoint(1, 3) << 40 << 40 << QPoint(1, 3) << QStringLiteral("0");
}

void TestQVTLayout::setLineCount()
{
    QFETCH(int, lines);
    QFETCH(QList<int>, withText);
    QFETCH(QPoint, cursor);
    QFETCH(int, count);
    QFETCH(int, expectedLines);
    QFETCH(QPoint, expectedCursor);
    QFETCH(QString, expectedFirstText);

    QVTLayout layout;
    QPoint c(0, 23);
    while (layout.lineCount() < lines)
        c = layout.scroll(c);
    for (int i : withText)
        layout.lineAt(i).append(QVTChar(QChar(u'0' + i % 10), QVTCharFormat()));

    QCOMPARE(layout.setLineCount(count, cursor), expectedCursor);
    QCOMPARE(layout.lineCount(), expectedLines);
    const QString first = layout.lineAt(0).size() ? QString(layout.lineAt(0).chars().at(0).c()) : QString();
    QCOMPARE(first, expectedFirstText);
}

VU_TEST_MAIN(TestQVTLayout)
#include "tst_qvtlayout.moc"
