#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

class MainConnection;
class QStandardItemModel;

namespace Ui {
class FileDialogPrint;
}

// Asks for the server printer and the output form type to print server files with. The
// printers are the menu connection's list at the time the dialog is made, shown as name
// and description in a two-column drop-down; the default printer is preselected.
class FileDialogPrint : public QDialog
{
    Q_OBJECT
public:
    // The connection is read only here; it may be null (no printers).
    FileDialogPrint(MainConnection* connection, QWidget* parent);
    ~FileDialogPrint() override;

    // The chosen printer's name; empty when there are no printers.
    QString printer() const;
    // The form type exactly as typed.
    QString formType() const;

private:
    QScopedPointer<Ui::FileDialogPrint> ui;
    QStandardItemModel* m_printers;
};
