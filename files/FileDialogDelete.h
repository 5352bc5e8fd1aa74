#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

namespace Ui {
class FileDialogDelete;
}

// Asks to confirm the deletion of server files. Its default button is "Cancel", so that
// Return alone never deletes anything.
class FileDialogDelete : public QDialog
{
    Q_OBJECT
public:
    // text names the file (or several, joined by the caller) and is shown as it is.
    FileDialogDelete(const QString& text, QWidget* parent);
    ~FileDialogDelete() override;

private:
    QScopedPointer<Ui::FileDialogDelete> ui;
};
