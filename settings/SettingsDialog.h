#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class SettingsDialog;
}

// The user's preferences window: the Done key of classic applications, the font scale
// and theme, an external text viewer, and a password change. Apply and OK hand the values
// to the style manager, the settings manager and the local settings store; the password
// change is only passed on, as passwordChangeRequested. Non-modal; it deletes itself when
// closed.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The scale the slider stands for: its position times 25.
    int fontScalePercent() const;

signals:
    void passwordChangeRequested(const QString& currentPassword, const QString& newPassword);

private slots:
    void applyPressed();
    void okayPressed();
    void extBrowsePressed();

private:
    void showPage(int index);
    void changePassword();

    Ui::SettingsDialog* ui;
};
