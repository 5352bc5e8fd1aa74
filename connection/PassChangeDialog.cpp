/*
 * Collects the current password and a new one typed twice. Each edit decides anew whether the
 * confirm button is enabled; a click on it runs a last check, and the dialog is accepted unless
 * that refuses the passwords. The getters read the fields directly, so they give the text as it
 * stands at the call.
 */
#include "connection/PassChangeDialog.h"
#include "ui_PassChangeDialog.h"

#include "base/StyleManager.h"
#include "connection/Latin1Refusal.h"

PassChangeDialog::PassChangeDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PassChangeDialog)
{
    ui->setupUi(this);
    setStyleSheet(StyleManager::unthemedStylesheet());
    // textChanged fires only on a change, so the starting state is set here.
    ui->confirmButton->setEnabled(false);
    ui->currentPassEdit->setFocus(Qt::OtherFocusReason);

    connect(ui->currentPassEdit, &QLineEdit::textChanged, this, &PassChangeDialog::fieldChanged);
    connect(ui->newPassEdit, &QLineEdit::textChanged, this, &PassChangeDialog::fieldChanged);
    connect(ui->confirmPassEdit, &QLineEdit::textChanged, this, &PassChangeDialog::fieldChanged);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->confirmButton, &QPushButton::clicked, this, &PassChangeDialog::confirm);
}

// Defined where the Ui class is complete, since QScopedPointer needs the full type to delete it.
PassChangeDialog::~PassChangeDialog() = default;

QString PassChangeDialog::currentPassword() const
{
    return ui->currentPassEdit->text();
}

QString PassChangeDialog::newPassword() const
{
    return ui->newPassEdit->text();
}

void PassChangeDialog::fieldChanged()
{
    const QString newPass = ui->newPassEdit->text();
    ui->confirmButton->setEnabled(!ui->currentPassEdit->text().isEmpty() && !newPass.isEmpty()
                                  && newPass == ui->confirmPassEdit->text());
}

void PassChangeDialog::confirm()
{
    // A password is sent as it is or not at all; the dialog stays for another one.
    if (!refusePasswordChange(this, currentPassword(), newPassword()))
        accept();
}
