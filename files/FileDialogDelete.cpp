/*
 * Shows the caller's text and turns the two buttons into the dialog's result, accepted or
 * rejected.
 */
#include "files/FileDialogDelete.h"
#include "base/ServerText.h"
#include "base/WindowTextFit.h"
#include "ui_FileDialogDelete.h"

FileDialogDelete::FileDialogDelete(const QString& text, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileDialogDelete)
{
    ui->setupUi(this);
    ServerText::setPlain(ui->fileLabel, text);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    WindowTextFit::install(this);
}

// The scoped pointer can delete the Ui object only where its class is complete, as here.
FileDialogDelete::~FileDialogDelete() = default;
