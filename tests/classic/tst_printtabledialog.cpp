/*
 * Checks a dialog that prints chosen columns of an item model: the columns it offers, its preview,
 * the resulting page, and its end when the model is deleted. The tests get a model from
 * makeLookup(), tick or untick the column boxes, and then print in one of two ways. render() calls
 * the dialog's own drawing slot with a PDF printer, while the print button goes through the system
 * dialog, which a ModalAnswerer set up beforehand answers. The written PDF is read back as text or
 * as an image.
 */
#include "classic/PrintTableDialog.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/PdfText.h"
#include "support/SystemPrintAnswer.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

// QSignalSpy stores signal arguments as variants, so the pointer type of paintRequested() has to
// be known to the meta-type system. The qRegisterMetaType() call in the preview test builds on
// this.
Q_DECLARE_METATYPE(QPrinter*)

namespace {

// Headers: "Name", an item without text, "Code", another item without text.
QStandardItemModel* makeLookup(int rows)
{
    auto* model = new QStandardItemModel(rows, 4);
    model->setHorizontalHeaderItem(0, new QStandardItem(QStringLiteral("Name")));
    model->setHorizontalHeaderItem(1, new QStandardItem());
    model->setHorizontalHeaderItem(2, new QStandardItem(QStringLiteral("Code")));
    model->setHorizontalHeaderItem(3, new QStandardItem());
    // Each cell names its own place, so "v2x1" in a printed page can only be row 2, column 1. With
    // no rows the loop adds nothing and the model has only its headers.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("v%1x%2").arg(r).arg(c)));
    return model;
}

// Looks only inside the scroll area, so other check boxes of the dialog are left out. The position
// in the list counts offered columns, not model columns: with column 2 hidden, position 2 is model
// column 3.
QList<QCheckBox*> columnBoxes(QDialog& dialog)
{
    return dialog.findChild<QWidget*>(QStringLiteral("columnScrollContents"))->findChildren<QCheckBox*>();
}

// The slot is called by name through the meta object, so it has to stay invokable under exactly
// this name. The call is direct, as the dialog lives in the same thread, and the page is drawn
// when it returns.
void render(QDialog& dialog, QPrinter* printer)
{
    QVERIFY(QMetaObject::invokeMethod(&dialog, "renderToPrinter", Q_ARG(QPrinter*, printer)));
}

} // namespace

class PrintTableDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void offersVisibleColumnsAndNamesUnnamedOnes();
    void previewFollowsBoxesAndTitle();
    void oneColumnFillsTheTableWidth();
    void holesInTheLookupPrintEmpty();
    void nothingToPrint_data();
    void nothingToPrint();
    void printsChosenColumnsThroughTheSystemDialog();
    void lookupGoingAwayClosesTheDialog();

private:
    // Shared by the tests, so each one writes a file name of its own. The directory is removed
    // together with the test object.
    QTemporaryDir m_dir;
};

void PrintTableDialogTest::offersVisibleColumnsAndNamesUnnamedOnes()
{
    QScopedPointer<QStandardItemModel> model(makeLookup(2));
    model->setHorizontalHeaderItem(2, new QStandardItem(QStringLiteral("Code")));
    // The last argument lists the hidden columns; column 2, "Code", must get no check box.
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), { 2 });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Table Print"));
    QCOMPARE(dialog.size(), QSize(752, 638));
    auto* title = dialog.findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    QCOMPARE(title->text(), QStringLiteral("Courses"));
    // The title starts out selected, so typing replaces it.
    QCOMPARE(title->selectedText(), QStringLiteral("Courses"));

    QStringList texts;
    QList<int> indexes;
    for (QCheckBox* box : columnBoxes(dialog)) {
        QVERIFY(box->isChecked());
        texts << box->text();
        indexes << box->property("columnIndex").toInt();
    }
    // Columns without a header text are numbered among themselves and not by their index: model
    // columns 1 and 3 become "Unnamed 1" and "Unnamed 2".
    QCOMPARE(texts, QStringList({ "Name", "Unnamed 1", "Unnamed 2" }));
    // The property holds the model column, which differs from the position of the box once a
    // column is hidden: the third box stands for column 3.
    QCOMPARE(indexes, QList<int>({ 0, 1, 3 }));
    for (const char* name : { "printerCombo", "pageSetupButton", "printButton", "cancelButton", "previewFrame" })
        QVERIFY2(dialog.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->text(), QStringLiteral("Print..."));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pageSetupButton"))->text(),
             QStringLiteral("Page Setup..."));
}

void PrintTableDialogTest::previewFollowsBoxesAndTitle()
{
    QScopedPointer<QStandardItemModel> model(makeLookup(3));
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), {});
    dialog.show();
    qRegisterMetaType<QPrinter*>();
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    QVERIFY(preview);
    QSignalSpy paints(preview, &QPrintPreviewWidget::paintRequested);
    QCheckBox* box = columnBoxes(dialog).at(1);
    box->setChecked(false);
    // Checked without returning to the event loop, so a change of a box has to repaint the preview
    // at once, and only once.
    QCOMPARE(paints.count(), 1);
    box->setChecked(true);
    QCOMPARE(paints.count(), 2);
    auto* title = dialog.findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    title->setFocus();
    title->setText(QStringLiteral("Spring courses"));
    // Return in the title refreshes the preview; it does not start printing.
    QTest::keyClick(title, Qt::Key_Return);
    // The new text and Return together add a single repaint to the two before.
    QCOMPARE(paints.count(), 3);
    QVERIFY(dialog.isVisible());
    // The dialog may be the active modal widget itself, but a system print dialog on top of it
    // would mean that Return had started printing.
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &dialog);
}

void PrintTableDialogTest::oneColumnFillsTheTableWidth()
{
    QScopedPointer<QStandardItemModel> model(makeLookup(3));
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), {});
    const QList<QCheckBox*> boxes = columnBoxes(dialog);
    // Starts at 1 so that only the first column stays checked and has to take the whole width.
    for (int i = 1; i < boxes.size(); ++i)
        boxes[i]->setChecked(false);

    const QString file = m_dir.filePath(QStringLiteral("one.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    render(dialog, &printer);

    vutest::PdfText pdf(file);
    QCOMPARE(pdf.pageCount(), 1);
    QVERIFY(pdf.pageText(0).contains(QStringLiteral("v2x0")));
    QVERIFY(!pdf.pageText(0).contains(QStringLiteral("v2x1")));
    // The table's rules run from the left page margin to the right one: on a line through
    // the first row, the leftmost and rightmost dark pixels are the table's two edges.
    const QSizeF points = pdf.pageSize(0);
    // One pixel stands for one point, so positions from the PDF can be used directly as pixel
    // positions.
    QImage page(points.toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter onWhite(&page);
        // Painted onto white so that transparent parts of the rendered page do not read as black
        // in the scan below.
        onWhite.drawImage(0, 0, pdf.render(0, points.toSize()));
    }
    const QRectF cell = pdf.boundsOf(0, QStringLiteral("v0x0"));
    const int y = int(cell.center().y());
    int left = -1;
    int right = -1;
    for (int x = 0; x < page.width(); ++x) {
        // The text of the cell may be dark on this line too, but it lies between the two rules, so
        // it changes neither the first nor the last dark pixel.
        if (qGray(page.pixel(x, y)) < 128) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    // The 20 mm margin in points: 20 / 25.4 * 72 is about 56.7. On a page 595 points wide the
    // right edge is then expected near 538.3, and 2 points of rounding are allowed on each side.
    const qreal margin = 20 / 25.4 * 72;
    QVERIFY2(qAbs(left - margin) <= 2, qPrintable(QString::number(left)));
    QVERIFY2(qAbs(right - (points.width() - margin)) <= 2, qPrintable(QString::number(right)));
}

void PrintTableDialogTest::holesInTheLookupPrintEmpty()
{
    // A grid row shorter than its columns, and a column whose header item is gone.
    QScopedPointer<QStandardItemModel> model(makeLookup(2));
    // takeItem() hands the item to the caller, so it is deleted here; the model then has no item
    // at that place. The same goes for the header item below.
    delete model->takeItem(1, 3);
    delete model->takeHorizontalHeaderItem(2);
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), {});
    const QString file = m_dir.filePath(QStringLiteral("holes.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    render(dialog, &printer);
    vutest::PdfText pdf(file);
    // The page text comes without spaces. Only "Name" appears among the headers, as columns 1 and
    // 3 have no text and the item of column 2 is gone; the "Unnamed" labels of the boxes are not
    // printed. The row ends at v1x2 because v1x3 was taken out.
    QCOMPARE(pdf.pageText(0), QStringLiteral("Coursespage1Namev0x0v0x1v0x2v0x3v1x0v1x1v1x2"));
}

// Both cases leave no table to draw, but they are reported differently: unchecked columns with an
// info line, a model without rows with a warning.
void PrintTableDialogTest::nothingToPrint_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("uncheckAll");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("line");
    QTest::newRow("no column checked") << 3 << true << int(QtInfoMsg) << "No columns selected";
    QTest::newRow("a lookup without rows") << 0 << false << int(QtWarningMsg) << "wrong stretch";
}

void PrintTableDialogTest::nothingToPrint()
{
    QFETCH(int, rows);
    QFETCH(bool, uncheckAll);
    QFETCH(int, level);
    QFETCH(QString, line);
    QScopedPointer<QStandardItemModel> model(makeLookup(rows));
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), {});
    if (uncheckAll) {
        for (QCheckBox* box : columnBoxes(dialog))
            box->setChecked(false);
    }
    // The row count differs between the two cases, so neither can pick up a file written by the
    // other.
    const QString file = m_dir.filePath(QStringLiteral("nothing-%1.pdf").arg(rows));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Starts after the dialog is set up, so only messages logged while rendering count.
    vutest::LogCapture log;
    render(dialog, &printer);
    QVERIFY2(log.contains(QtMsgType(level), line), qPrintable(log.texts().join('\n')));
    // Nothing of the table reaches the page.
    if (QFile::exists(file)) {
        vutest::PdfText pdf(file);
        for (const QString& text : pdf.pageTexts())
            QVERIFY(!text.contains(QStringLiteral("Name")));
    }
}

void PrintTableDialogTest::printsChosenColumnsThroughTheSystemDialog()
{
    QScopedPointer<QStandardItemModel> model(makeLookup(4));
    PrintTableDialog dialog(QStringLiteral("Courses"), model.data(), {});
    dialog.show();
    columnBoxes(dialog).at(1)->setChecked(false);
    auto* title = dialog.findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    title->setText(QStringLiteral("Edited title"));

    const QString file = m_dir.filePath(QStringLiteral("system.pdf"));
    // Both start as true, so the checks below fail if the handler never gets to read the options.
    bool sawPageRange = true;
    bool sawCollate = true;
    // Has to exist before the button is clicked, since the click opens a modal dialog that waits
    // for an answer.
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        auto* printDialog = qobject_cast<QPrintDialog*>(modal);
        QVERIFY(printDialog);
        sawPageRange = printDialog->testOption(QAbstractPrintDialog::PrintPageRange);
        sawCollate = printDialog->testOption(QAbstractPrintDialog::PrintCollateCopies);
        vutest::answerSystemPrintDialogToFile(printDialog, file);
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("printButton")), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QVERIFY(!sawPageRange);
    QVERIFY(!sawCollate);
    // Once the printing is done, the table dialog closes itself as accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    vutest::PdfText pdf(file);
    QVERIFY(pdf.isLoaded());
    const QString text = pdf.pageText(0);
    // The PDF text has no spaces, so the expected title is brought into the same form before the
    // search.
    QVERIFY2(text.contains(vutest::PdfText::compact(QStringLiteral("Edited title"))), qPrintable(text));
    // Row 3 is the last of four, so finding it shows that the table is printed to its end. Column
    // 1 was unchecked and must be missing, while its neighbours are there.
    QVERIFY(text.contains(vutest::PdfText::compact(QStringLiteral("v3x0"))));
    QVERIFY(text.contains(vutest::PdfText::compact(QStringLiteral("v3x2"))));
    QVERIFY(text.contains(vutest::PdfText::compact(QStringLiteral("v3x3"))));
    QVERIFY(!text.contains(vutest::PdfText::compact(QStringLiteral("v3x1"))));
}

// The dialog does not own the model, so the model can vanish at any time. The dialog must then
// close as rejected and leave the dead model alone.
void PrintTableDialogTest::lookupGoingAwayClosesTheDialog()
{
    // While the dialog is open on its own.
    auto* model = makeLookup(2);
    {
        PrintTableDialog dialog(QStringLiteral("Courses"), model, {});
        dialog.open();
        QVERIFY(dialog.isVisible());
        // The dialog has to react to the deletion itself: no events are processed before the next
        // check.
        delete model;
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // While the system print dialog is open: nothing is printed after it returns.
    model = makeLookup(2);
    PrintTableDialog dialog(QStringLiteral("Courses"), model, {});
    dialog.open();
    // Deletes the model while the system dialog is up and then accepts that dialog, as a user
    // would who knows nothing of the loss. The acceptance must not lead to printing.
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        delete model;
        qobject_cast<QDialog*>(modal)->accept();
    });
    vutest::LogCapture log;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("printButton")), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // This warning would show that the dialog had still tried to print after the model was gone.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("Cannot start printer")), 0);
}

VU_TEST_MAIN(PrintTableDialogTest)
#include "tst_printtabledialog.moc"
