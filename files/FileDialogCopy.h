#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

namespace Ui {
class FileDialogCopy;
}

// Asks for the name to copy one server file to. It only collects the answer: the caller
// builds the destination path and sends the request.
class FileDialogCopy : public QDialog
{
    Q_OBJECT
public:
    // fileName is shown as it is.
    FileDialogCopy(const QString& fileName, QWidget* parent);
    ~FileDialogCopy() override;

    // The name exactly as typed: not trimmed, possibly empty.
    QString destination() const;

private:
    QScopedPointer<Ui::FileDialogCopy> ui;
};
