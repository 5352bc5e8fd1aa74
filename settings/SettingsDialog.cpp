/*
 * Fills the preferences window from the current settings and writes the choices back on Apply or
 * OK. The constructor loads the widgets from the style manager, the settings manager and the local
 * QSettings store; nothing is written before applyPressed, so Cancel only has to close. The
 * password page stands apart: its own button checks the fields and emits a signal, and Apply
 * leaves them alone. Closing deletes the window, so a method that opens a nested dialog checks
 * that its owner is still alive before it touches a widget again.
 */
#include "settings/SettingsDialog.h"
#include "ui_SettingsDialog.h"

#include "base/KeyNames.h"
#include "base/ModalDialog.h"
#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "base/WindowTextFit.h"
#include "connection/Latin1Refusal.h"
#include "settings/SettingsManager.h"

#include <QFileDialog>
#include <QKeySequence>
#include <QList>
#include <QMessageBox>
#include <QSettings>

namespace {

constexpr int PercentPerStep = 25;

// The values are page indexes of stackedWidget, so they must follow the page order in the form.
enum Page
{
    FontColorPage = 0,
    ViewersPage = 1,
    PasswordPage = 2,
    GeneralPage = 3,
};

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SettingsDialog)
{
    ui->setupUi(this);
    // Closing then deletes the dialog, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    // At the largest font scales the least size squeezes OK, Cancel and Apply below their
    // text's height.
    WindowTextFit::install(this);
    ui->stackedWidget->setCurrentIndex(GeneralPage);

    connect(ui->okayButton, &QPushButton::clicked, this, &SettingsDialog::okayPressed);
    connect(ui->applyButton, &QPushButton::clicked, this, &SettingsDialog::applyPressed);
    connect(ui->cancelButton, &QPushButton::clicked, this, &SettingsDialog::close);

    connect(ui->generalTabButton, &QPushButton::clicked, this, [this] { showPage(GeneralPage); });
    connect(ui->fontColorTabButton, &QPushButton::clicked, this, [this] { showPage(FontColorPage); });
    connect(ui->viewersTabButton, &QPushButton::clicked, this, [this] { showPage(ViewersPage); });
    connect(ui->passwordTabButton, &QPushButton::clicked, this, [this] { showPage(PasswordPage); });

    // The Done key in force; any key but F1 shows as F9.
    const QKeySequence done = SettingsManager::currentSettings().done;
    const QList<QKeySequence> choices = KeyNames::doneKeyChoices();
    // Each entry shows the native text but carries the key sequence itself as data, which
    // applyPressed reads back.
    for (const QKeySequence& key : choices)
        ui->keyDoneCombo->addItem(key.toString(QKeySequence::NativeText), QVariant::fromValue(key));
    ui->keyDoneCombo->setCurrentIndex(done == choices.first() ? 0 : 1);

    connect(ui->fontScaleSlider, &QSlider::valueChanged, this, [this](int position) {
        ui->fontScaleValueLabel->setText(QStringLiteral("%1%").arg(position * PercentPerStep));
    });
    // The integer division rounds down to a slider step: a scale of 110 gives position 4, which
    // stands for 100%.
    ui->fontScaleSlider->setValue(StyleManager::currentFontScale() / PercentPerStep);
    // setValue emits valueChanged only when the position really changes, so the label is also set
    // directly.
    ui->fontScaleValueLabel->setText(QStringLiteral("%1%").arg(fontScalePercent()));

    for (QWidget* widget : { static_cast<QWidget*>(ui->extPathEdit), static_cast<QWidget*>(ui->extBrowse),
                             static_cast<QWidget*>(ui->extArgsEdit) }) {
        // Disabled and connected before the stored check state is loaded below: setChecked(true)
        // on an unchecked box then emits toggled and enables the three widgets, and if the box
        // stays unchecked they stay disabled.
        widget->setEnabled(false);
        connect(ui->useExtCheckBox, &QCheckBox::toggled, widget, &QWidget::setEnabled);
    }
    connect(ui->extBrowse, &QPushButton::clicked, this, &SettingsDialog::extBrowsePressed);
    {
        QSettings settings;
        settings.beginGroup(SettingsKeys::SettingsGroup);
        ui->useExtCheckBox->setChecked(settings.value(SettingsKeys::UseExternalTextViewer, false).toBool());
        ui->extPathEdit->setText(settings.value(SettingsKeys::ExternalTextViewerPath).toString());
        ui->extArgsEdit->setText(settings.value(SettingsKeys::ExternalTextViewerArgs).toString());
    }

    connect(ui->passClearButton, &QPushButton::clicked, this, [this] {
        ui->currentPassEdit->clear();
        ui->newPassEdit->clear();
        ui->confirmPassEdit->clear();
    });
    connect(ui->changePassButton, &QPushButton::clicked, this, &SettingsDialog::changePassword);

    ui->themeCombo->addItems(StyleManager::availableThemeNames());
    ui->themeCombo->setCurrentIndex(ui->themeCombo->findText(StyleManager::currentThemeName()));

    adjustSize();
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

int SettingsDialog::fontScalePercent() const
{
    return ui->fontScaleSlider->value() * PercentPerStep;
}

void SettingsDialog::showPage(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    updateGeometry();
}

void SettingsDialog::applyPressed()
{
    StyleManager::updateFontScale(fontScalePercent());

    // Starting from a copy of the current settings keeps the value of any member that is not set
    // below.
    SettingsManager::Settings settings = SettingsManager::currentSettings();
    const QKeySequence chosen = ui->keyDoneCombo->currentData().value<QKeySequence>();
    // The key is rebuilt from its native text, the format in which the settings manager also
    // parses stored and downloaded keys.
    settings.done = QKeySequence(chosen.toString(QKeySequence::NativeText), QKeySequence::NativeText);
    settings.themeName = ui->themeCombo->currentText();
    // This stores the theme and the key locally at once but marks only changed values for upload
    // to the server. A changed theme also reaches the style manager, through themeNameUpdated.
    SettingsManager::instance()->updateCurrentSettings(settings);

    // A new font scale or theme can change the room the widgets need, so the window is fitted
    // again.
    updateGeometry();
    adjustSize();

    // The viewer settings live in the local store alone and do not pass through the settings
    // manager.
    QSettings store;
    store.beginGroup(SettingsKeys::SettingsGroup);
    store.setValue(SettingsKeys::UseExternalTextViewer, ui->useExtCheckBox->isChecked());
    store.setValue(SettingsKeys::ExternalTextViewerPath, ui->extPathEdit->text());
    store.setValue(SettingsKeys::ExternalTextViewerArgs, ui->extArgsEdit->text());
}

void SettingsDialog::okayPressed()
{
    applyPressed();
    close();
}

void SettingsDialog::extBrowsePressed()
{
    // The dialog may be closed, and so deleted, while the file dialog is open.
    ModalDialog<QFileDialog> chooser(this, this, tr("Select text file viewer"), ui->extPathEdit->text());
    chooser->setFileMode(QFileDialog::ExistingFile);
    const int result = chooser.exec();
    // The destructor deletes ui, so no widget may be touched once the dialog is gone.
    if (!chooser.ownerAlive())
        return;
    const QStringList chosen = chooser->selectedFiles();
    // Cancelling the chooser leaves the path as it was.
    if (result == QDialog::Accepted && !chosen.isEmpty())
        ui->extPathEdit->setText(chosen.first());
}

void SettingsDialog::changePassword()
{
    // The texts are compared as typed: "abc" and "abc " do not match, because trimming comes
    // later.
    if (ui->newPassEdit->text() != ui->confirmPassEdit->text()) {
        ModalDialog<QMessageBox> box(this, QMessageBox::Information, tr("Change Password Failed"),
                                     tr("New password fields must match."), QMessageBox::Ok, this);
        box.exec();
        if (!box.ownerAlive())
            return;
        // The current password stays, so only the new one has to be typed again.
        ui->newPassEdit->clear();
        ui->confirmPassEdit->clear();
        return;
    }
    const QString current = ui->currentPassEdit->text().trimmed();
    const QString fresh = ui->newPassEdit->text().trimmed();
    // A password is sent as it is or not at all; the fields stay for another try.
    if (refusePasswordChange(this, current, fresh))
        return;
    // current and fresh are copies, so the fields can be emptied before the signal goes out.
    ui->currentPassEdit->clear();
    ui->newPassEdit->clear();
    ui->confirmPassEdit->clear();
    emit passwordChangeRequested(current, fresh);
}
