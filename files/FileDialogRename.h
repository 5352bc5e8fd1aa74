#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

namespace Ui {
class FileDialogRename;
}

// Asks for the name to rename one server file to. It only collects the answer: the caller
// builds the destination path and sends the request.
class FileDialogRename : public QDialog
{
    Q_OBJECT
public:
    // fileName is shown as it is.
    FileDialogRename(const QString& fileName, QWidget* parent);
    ~FileDialogRename() override;

    // The name exactly as typed: not trimmed, possibly empty.
    QString destination() const;

private:
    QScopedPointer<Ui::FileDialogRename> ui;
};
