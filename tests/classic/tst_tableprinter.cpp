/*
 * Prints small item models through TablePrinter into PDF files in a temporary directory, then
 * reads text and positions back through PdfText to judge the result. A model comes from makeTable
 * or is built by hand, and preparePdf sets the page. The painter has to be ended before the file
 * is read, since QPainter::end is what completes the PDF. The refusal cases read no file: they
 * check that printTable returns false, gives its reason in lastError and leaves the painter's
 * transform as it was.
 */
#include "classic/PrintPageHeader.h"
#include "classic/TablePrinter.h"
#include "support/PdfText.h"
#include "support/TestMain.h"

#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

// Cell text carries its own position, with the row padded to three digits: row 7, column 2 reads
// r007c2. The fixed width keeps one label from being part of another for up to 1000 rows and ten
// columns, so a text search finds just the cell meant. The parent owns the model, but callers
// delete it themselves so that it does not outlive their test.
QStandardItemModel* makeTable(QObject* parent, const QStringList& headers, int rows)
{
    auto* model = new QStandardItemModel(rows, headers.size(), parent);
    model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < headers.size(); ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r, 3, 10, QLatin1Char('0')).arg(c)));
    return model;
}

// A PDF printer at screen resolution, so that pixels are 1/96 inch.
void preparePdf(QPrinter& printer, const QString& fileName)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The margins take 20 mm off the width and the height, which leaves 190 by 277 mm of A4, about
    // 718 by 1047 pixels at 96 per inch.
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

} // namespace

class TablePrinterTest : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void longTableRepeatsHeaderAndPageLine();
    void tallCellIsCappedAtMaxRowHeight();
    void missingItemsPrintEmpty();

private:
    // Shared by the test functions, so each writes under a file name of its own. The directory and
    // its contents are removed with the test object.
    QTemporaryDir m_dir;
};

void TablePrinterTest::refusals_data()
{
    QTest::addColumn<QVector<int>>("stretch");
    QTest::addColumn<bool>("activePainter");
    QTest::addColumn<int>("pageMargin");
    QTest::addColumn<QString>("error");

    // The first refusal that applies wins: each row breaks every later condition too.
    // (A printer is invalid only without an application or print support, which a test
    // cannot arrange; its check stands between these two.)
    QTest::newRow("a stretch per column is required before anything else")
        << QVector<int> { 1 } << false << 100000 << "Different columns count in model and in columnStretch";
    QTest::newRow("an inactive painter before the width")
        << QVector<int> { 1, -1 } << false << 100000 << "painter.isActive() == false";
    // A margin of 100000 is far more than the page, and the stretch of -1 would be refused as
    // well, so this message proves that the width is checked before the stretches.
    QTest::newRow("margins wider than the page leave no table width")
        << QVector<int> { 1, -1 } << true << 100000 << "wrong table width";
    // Columns in the message count from zero: the -3 is the second entry and is reported as column
    // 1.
    QTest::newRow("a negative stretch names its column")
        << QVector<int> { 1, -3 } << true << 0 << "wrong column stretch, columnt: 1 stretch: -3";
    // A zero is not negative and passes the check before; it is the sum, 0 + 0, that is refused.
    QTest::newRow("stretches adding up to nothing") << QVector<int> { 0, 0 } << true << 0 << "wrong stretch";
}

void TablePrinterTest::refusals()
{
    QFETCH(QVector<int>, stretch);
    QFETCH(bool, activePainter);
    QFETCH(int, pageMargin);
    QFETCH(QString, error);

    QStandardItemModel* model = makeTable(this, { "A", "B" }, 3);
    QPrinter printer(QPrinter::ScreenResolution);
    preparePdf(printer, m_dir.filePath(QStringLiteral("refused.pdf")));
    QPainter painter;
    // Beginning a painter that stays unused would hide the second case, and ending one that never
    // began makes Qt print a warning, so both steps depend on the same flag.
    if (activePainter)
        QVERIFY(painter.begin(&printer));
    TablePrinter tablePrinter(&painter, &printer);
    QCOMPARE(tablePrinter.lastError(), QStringLiteral("No error"));
    tablePrinter.setPageMargin(pageMargin, pageMargin, 0, 0);
    // Taken after the margins are set, so a difference later can come from printTable alone.
    const QTransform before = painter.transform();
    QVERIFY(!tablePrinter.printTable(model, stretch));
    QCOMPARE(tablePrinter.lastError(), error);
    QCOMPARE(painter.transform(), before);
    if (activePainter)
        painter.end();
    delete model;
}

void TablePrinterTest::longTableRepeatsHeaderAndPageLine()
{
    const int rows = 100;
    QStandardItemModel* model = makeTable(this, { "Name", "Code", "Amount" }, rows);
    const QString file = m_dir.filePath(QStringLiteral("long.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    preparePdf(printer, file);
    QPainter painter(&printer);
    // One header object serves the whole print and counts the pages as it goes, which is why its
    // number can be compared with the PDF's page count afterwards.
    PrintPageHeader header(QStringLiteral("Student Roster"));
    TablePrinter tablePrinter(&painter, &printer);
    tablePrinter.setPagePrepare(&header);
    QVERIFY(tablePrinter.printTable(model, { 3, 1, 1 }));
    QCOMPARE(tablePrinter.lastError(), QStringLiteral("No error"));
    painter.end();

    vutest::PdfText pdf(file);
    QVERIFY(pdf.isLoaded());
    // About forty rows fit an A4 page at this size: a hundred take three pages.
    QCOMPARE(pdf.pageCount(), 3);
    QCOMPARE(header.pageNumber(), 3);
    // Runs on across pages: at the top of a page it is the row expected first there, and after the
    // last page it is the number of rows found.
    int nextRow = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString text = pdf.pageText(page);
        const QString pageLine = QStringLiteral("page %1").arg(page + 1);
        const QRectF title = pdf.boundsOf(page, QStringLiteral("Student Roster"));
        const QRectF number = pdf.boundsOf(page, pageLine);
        QVERIFY2(!title.isNull() && !number.isNull(), qPrintable(text));
        QVERIFY(title.left() < number.left());
        QVERIFY(number.right() > pdf.pageSize(page).width() / 2);
        // Tops less than 2 points apart count as one line.
        QVERIFY(qAbs(title.top() - number.top()) < 2);

        // The header row is on every page, under the title and above the page's first row.
        const QRectF headerName = pdf.boundsOf(page, QStringLiteral("Name"));
        QVERIFY(!headerName.isNull());
        QVERIFY(headerName.top() > title.top());
        QVERIFY(text.contains(QStringLiteral("Amount")));
        // With nextRow at 41 this looks for r041c0. A row lost or repeated at a page break makes
        // the page start with another row and fails here.
        const QRectF firstRow = pdf.boundsOf(page, QStringLiteral("r%1c0").arg(nextRow, 3, 10, QLatin1Char('0')));
        QVERIFY2(!firstRow.isNull(), qPrintable(QStringLiteral("row %1 starts page %2").arg(nextRow).arg(page + 1)));
        QVERIFY(firstRow.top() > headerName.top());

        // Every row once, in order, across the pages.
        int from = 0;
        // Follows the last column down the page: r000c2, r001c2 and so on. Each search starts
        // where the previous cell was found, so a row printed out of order is missed, the loop
        // ends early and a later check fails.
        for (;;) {
            const QString cell = QStringLiteral("r%1c2").arg(nextRow, 3, 10, QLatin1Char('0'));
            const int at = text.indexOf(cell, from);
            if (at < 0)
                break;
            QCOMPARE(text.count(cell), 1);
            from = at;
            ++nextRow;
        }
    }
    QCOMPARE(nextRow, rows);
    delete model;
}

void TablePrinterTest::tallCellIsCappedAtMaxRowHeight()
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({ "Tall", "Other" });
    QStringList lines;
    // At 7 pixels a line or more, 150 lines need over 1000 pixels, so the cap has to apply.
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("L%1").arg(i);
    model.setItem(0, 0, new QStandardItem(lines.join(QLatin1Char('\n'))));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("FIRST")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("NEXT")));

    const QString file = m_dir.filePath(QStringLiteral("tall.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    preparePdf(printer, file);
    // Set after preparePdf, which would put A4 back. 500 mm is about 1890 pixels, room for a row
    // of 1010 and the next one on the same page, so that the distance between them can be
    // measured.
    printer.setPageSize(QPageSize(QSizeF(210, 500), QPageSize::Millimeter));
    QPainter painter(&printer);
    TablePrinter tablePrinter(&painter, &printer);
    QVERIFY(tablePrinter.printTable(&model, { 1, 1 }));
    painter.end();

    vutest::PdfText pdf(file);
    QCOMPARE(pdf.pageCount(), 1);
    const QRectF first = pdf.boundsOf(0, QStringLiteral("FIRST"));
    const QRectF next = pdf.boundsOf(0, QStringLiteral("NEXT"));
    QVERIFY(!first.isNull() && !next.isNull());
    // 1000 pixels of text plus 5 above and 5 below, in points (72 per 96 pixels).
    QVERIFY2(qAbs(next.top() - first.top() - 1010 * 0.75) < 1.0, qPrintable(QString::number(next.top() - first.top())));
}

void TablePrinterTest::missingItemsPrintEmpty()
{
    // A row shorter than its columns and a column without a header item.
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderItem(0, new QStandardItem(QStringLiteral("Only")));
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a0")));
    model.setItem(0, 2, new QStandardItem(QStringLiteral("a2")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("b0")));

    const QString file = m_dir.filePath(QStringLiteral("holes.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    preparePdf(printer, file);
    QPainter painter(&printer);
    TablePrinter tablePrinter(&painter, &printer);
    // Three of the six cells and two of the three headers have no item here, and
    // QStandardItemModel returns null for those.
    QVERIFY(tablePrinter.printTable(&model, { 1, 1, 1 }));
    painter.end();

    vutest::PdfText pdf(file);
    const QString text = pdf.pageText(0);
    // "a2" stands behind a gap in its row, so finding it shows that an empty cell does not end the
    // row.
    for (const char* cell : { "Only", "a0", "a2", "b0" })
        QVERIFY2(text.contains(QLatin1String(cell)), cell);
}

VU_TEST_MAIN(TablePrinterTest)
#include "tst_tableprinter.moc"
