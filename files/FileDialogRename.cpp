/*
 * Shows the present name, lets OK or Cancel end the dialog, and keeps the typed name in its edit
 * until the caller reads it.
 */
#include "files/FileDialogRename.h"
#include "base/ServerText.h"
#include "base/WindowTextFit.h"
#include "ui_FileDialogRename.h"

FileDialogRename::FileDialogRename(const QString& fileName, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileDialogRename)
{
    ui->setupUi(this);
    ServerText::setPlain(ui->sourceLabel, fileName);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    WindowTextFit::install(this);
}

// The Ui class is complete only here, as its deletion requires.
FileDialogRename::~FileDialogRename() = default;

QString FileDialogRename::destination() const
{
    return ui->destinationEdit->text();
}
