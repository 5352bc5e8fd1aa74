/*
 * Lets the user choose title, columns and printer for a table and shows the outcome as a preview.
 * Preview and paper share one path: the preview widget asks for a painting, and renderToPrinter()
 * copies the ticked columns into a temporary table and hands it to the table printer. Printer and
 * preview are a pair, replaced together whenever another printer is chosen. The model may vanish
 * during any nested dialog, so it is held by a guarded pointer and tested before use.
 */
#include "classic/PrintTableDialog.h"

#include "classic/PrintPageHeader.h"
#include "classic/TablePrinter.h"
#include "ui_PrintTableDialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

PrintTableDialog::PrintTableDialog(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns,
                                   QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::PrintTableDialog)
    , m_model(model)
{
    m_ui->setupUi(this);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The lookup that owns the model can go while the dialog is open (its channel closed).
    connect(model, &QObject::destroyed, this, &QDialog::reject);

    m_ui->titleEdit->setText(title);
    m_ui->titleEdit->selectAll();

    auto* columnLayout = new QVBoxLayout(m_ui->columnScrollContents);
    // Counts only the shown columns without a usable header, so two of them read "Unnamed 1" and
    // "Unnamed 2" wherever they stand.
    int unnamed = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (hiddenColumns.contains(column))
            continue;
        const QVariant header = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        QString text;
        if (header.isNull() || !header.canConvert<QString>())
            text = QStringLiteral("Unnamed %1").arg(++unnamed);
        else
            text = header.toString();
        auto* box = new QCheckBox(text, m_ui->columnScrollContents);
        box->setChecked(true);
        // Box positions differ from model columns once one is hidden: with column 1 of four
        // hidden, the three boxes carry 0, 2 and 3.
        box->setProperty("columnIndex", column);
        columnLayout->addWidget(box);
        m_columnBoxes.append(box);
    }
    columnLayout->addStretch();

    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    m_ui->printerCombo->addItems(QPrinterInfo::availablePrinterNames());
    m_ui->printerCombo->setCurrentText(defaultPrinter);
    // Called by hand before the signal is connected, so the first printer and preview are built
    // exactly once. The column boxes must exist by now, because the call connects them to the
    // preview.
    currentPrinterChanged(defaultPrinter);
    connect(m_ui->printerCombo, &QComboBox::currentTextChanged, this, &PrintTableDialog::currentPrinterChanged);
    connect(m_ui->pageSetupButton, &QPushButton::clicked, this, &PrintTableDialog::pageSetupClicked);
    connect(m_ui->printButton, &QPushButton::clicked, this, &PrintTableDialog::systemDialogClicked);
}

PrintTableDialog::~PrintTableDialog()
{
    // The preview works on the printer, so it goes first; left to the base class as a child
    // widget, it would outlive the printer.
    delete m_preview;
    delete m_printer;
}

// Builds a new printer and preview for the name. Deleting the old preview also drops its
// connections to the title and the boxes, so they are connected again here.
void PrintTableDialog::currentPrinterChanged(QString printerName)
{
    delete m_preview;
    delete m_printer;
    m_printer = new QPrinter(QPrinterInfo::printerInfo(printerName), QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_printer, m_ui->previewFrame);
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    m_ui->previewFrame->layout()->addWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PrintTableDialog::renderToPrinter);
    connect(m_ui->titleEdit, &QLineEdit::editingFinished, m_preview, &QPrintPreviewWidget::updatePreview);
    for (QCheckBox* box : qAsConst(m_columnBoxes))
        connect(box, &QCheckBox::toggled, m_preview, &QPrintPreviewWidget::updatePreview);
}

void PrintTableDialog::pageSetupClicked()
{
    QPageSetupDialog setup(m_printer);
    setup.exec();
    // The set-up dialog changes the printer itself, so the preview only has to be painted again.
    if (m_preview)
        m_preview->updatePreview();
}

void PrintTableDialog::systemDialogClicked()
{
    QPrintDialog dialog(m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The model may have gone with its lookup while the system dialog was open.
    if (!m_model || !m_preview)
        return;
    m_preview->updatePreview();
    if (accepted) {
        // Emits the same paint request as the preview, this time for the real printer, and so ends
        // in renderToPrinter() before the dialog closes.
        m_preview->print();
        accept();
    }
}

// Runs for each preview refresh and for the print itself, reading the title and boxes anew each
// time. It leaves the page untouched when the model is gone or no column is ticked.
void PrintTableDialog::renderToPrinter(QPrinter* printer)
{
    if (!m_model)
        return;
    QVector<int> chosen;
    for (QCheckBox* box : qAsConst(m_columnBoxes)) {
        if (box->isChecked())
            chosen.append(box->property("columnIndex").toInt());
    }
    if (chosen.isEmpty()) {
        qInfo() << "No columns selected";
        return;
    }

    // A row shorter than its columns, or a column without a header item, has no item to
    // copy: that cell prints empty.
    const int rows = m_model->rowCount();
    // Columns are renumbered without gaps: with 0 and 2 chosen, model column 2 becomes column 1
    // here and in the stretch list.
    QStandardItemModel table(rows, chosen.size());
    QVector<int> stretch(chosen.size(), 0);
    for (int i = 0; i < chosen.size(); ++i) {
        const int column = chosen[i];
        // A model's own numbering of its columns is no header.
        const QVariant header = m_model->headerData(column, Qt::Horizontal);
        // Only a real string counts; a numeric header still labels its check box but is not set on
        // the printed table.
        if (header.userType() == QMetaType::QString)
            table.setHorizontalHeaderItem(i, new QStandardItem(header.toString()));
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m_model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (index.data(Qt::DisplayRole).isValid()) {
                auto* cell = new QStandardItem(text);
                cell->setData(index.data(Qt::TextAlignmentRole), Qt::TextAlignmentRole);
                table.setItem(row, i, cell);
            }
            // A column's weight is its longest trimmed cell text plus 2, so "abc" and " abcde "
            // give 7. Header text does not count; a column of empty cells gets 2, and a table
            // without rows leaves 0.
            stretch[i] = std::max(stretch[i], int(text.trimmed().length()) + 2);
        }
    }

    QPainter painter;
    if (!painter.begin(printer)) {
        qWarning() << "Cannot start printer";
        return;
    }
    // Made per run so that numbering restarts at 1, and declared before the table printer, which
    // holds its address, so that it outlives it.
    PrintPageHeader pageHeader(m_ui->titleEdit->text());
    TablePrinter tablePrinter(&painter, printer);
    tablePrinter.setPagePrepare(&pageHeader);
    QPen pen = painter.pen();
    // Width 0 is a cosmetic pen: lines stay one device pixel wide under any scaling.
    pen.setWidth(0);
    tablePrinter.setPen(pen);
    QFont headersFont = painter.font();
    headersFont.setWeight(75);
    tablePrinter.setHeadersFont(headersFont);
    if (!tablePrinter.printTable(&table, stretch))
        qWarning().noquote() << tablePrinter.lastError();
    painter.end();
}
