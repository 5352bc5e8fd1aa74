/*
 * Shows the source name, lets OK or Cancel end the dialog, and leaves the typed name in its edit
 * for the caller to read.
 */
#include "files/FileDialogCopy.h"
#include "base/ServerText.h"
#include "base/WindowTextFit.h"
#include "ui_FileDialogCopy.h"

FileDialogCopy::FileDialogCopy(const QString& fileName, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileDialogCopy)
{
    ui->setupUi(this);
    ServerText::setPlain(ui->sourceLabel, fileName);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    WindowTextFit::install(this);
}

// Defined here because deleting the Ui object needs its complete type.
FileDialogCopy::~FileDialogCopy() = default;

QString FileDialogCopy::destination() const
{
    return ui->destinationEdit->text();
}
