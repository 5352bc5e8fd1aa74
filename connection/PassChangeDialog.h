#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class PassChangeDialog;
}

// Asks for the current password and a new one, typed twice, when the server says the
// password has expired. "Change Password" accepts, "Disconnect" rejects; the rules a
// password must follow are the server's, so the checks here are only that the two new
// entries match and that both passwords can be sent (Latin-1): one that cannot is refused
// with a box, and the dialog stays.
class PassChangeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PassChangeDialog(QWidget* parent = nullptr);
    ~PassChangeDialog() override;

    QString currentPassword() const;
    QString newPassword() const;

public slots:
    void fieldChanged();

private slots:
    void confirm();

private:
    QScopedPointer<Ui::PassChangeDialog> ui;
};
