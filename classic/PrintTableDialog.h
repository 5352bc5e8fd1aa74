#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QScopedPointer>
#include <QVector>

class QCheckBox;
class QPrintPreviewWidget;
class QPrinter;
class QAbstractItemModel;

namespace Ui {
class PrintTableDialog;
}

// Prints the records of a lookup table: the user edits the title, picks the columns and
// the printer, watches a live preview, adjusts the page set-up and prints through the
// system's print dialog. The model is not owned; when it is deleted while the dialog is
// open (its lookup went away), the dialog closes.
class PrintTableDialog : public QDialog
{
    Q_OBJECT
public:
    PrintTableDialog(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns,
                     QWidget* parent = nullptr);
    ~PrintTableDialog() override;

private slots:
    void currentPrinterChanged(QString printerName);
    void systemDialogClicked();
    void renderToPrinter(QPrinter* printer);

private:
    void pageSetupClicked();

    QScopedPointer<Ui::PrintTableDialog> m_ui;
    QPointer<QAbstractItemModel> m_model;
    QPrinter* m_printer = nullptr;
    QVector<QCheckBox*> m_columnBoxes;
    QPointer<QPrintPreviewWidget> m_preview;
};
