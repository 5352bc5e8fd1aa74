/*
 * Shows the log-in form and keeps its size, host choice and hints in step with its contents.
 * Setting the host data refills the combo box, whose change signal leads to hostSelectionChanged()
 * and so to the release check box. Whatever alters the visible contents ends in
 * updateGeometryLimits(), which recomputes how small and large the dialog may be. The Caps Lock
 * hint is refreshed from event(), on every event the dialog gets.
 */
#include "connection/LoginDialog.h"
#include "ui_LoginDialog.h"

#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "connection/ProtocolUtil.h"
#include "platform/CapsLock.h"

#include <QTimer>

namespace {
enum StatusPage
{
    // The values are page indexes of statusStack and must match the order of its pages in the
    // form.
    ErrorPage = 0,
    StatusPage = 1,
    BlankPage = 2
};
}

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LoginDialog)
{
    ui->setupUi(this);
    setStyleSheet(StyleManager::unthemedStylesheet());

    ui->hostWidget->hide();
    ui->statusStack->setCurrentIndex(BlankPage);

    connect(ui->connectButton, &QPushButton::clicked, this, &LoginDialog::connectClicked);
    // Connected before any host is added, so that filling the combo box already sets up the
    // release check box.
    connect(ui->hostsCombo, &QComboBox::currentTextChanged, this, &LoginDialog::hostSelectionChanged);

    ui->versionLabel->setText(QStringLiteral("v%1").arg(QLatin1String(Protocol::ClientVersion)));

    // The size limits depend on the laid-out dialog, which exists only once the event loop
    // has run; fill the host data again then.
    QTimer::singleShot(0, this, [this] { setHostData(m_hosts, selectedHost().name); });

    // event() can run while the form is still being built, and updateCapsLock() does nothing until
    // this is set, since it needs the finished widgets.
    m_constructed = true;
    updateCapsLock();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::setHostData(const QList<HostInfo>& hosts, const QString& currentName)
{
    // The constructor's timer passes m_hosts itself back in, in which case there is nothing to
    // copy.
    if (&hosts != &m_hosts)
        m_hosts = hosts;

    // Clearing and refilling changes the current text, so hostSelectionChanged() may run several
    // times before the final choice stands.
    ui->hostsCombo->clear();
    for (const HostInfo& host : qAsConst(m_hosts))
        ui->hostsCombo->addItem(host.name);
    ui->hostsCombo->setCurrentText(currentName);
    if (ui->hostsCombo->currentText().isEmpty() && ui->hostsCombo->count() > 0)
        ui->hostsCombo->setCurrentIndex(0);

    // Must come before the limits are computed, since a hidden host row takes no space in the
    // layout.
    ui->hostWidget->setVisible(m_hosts.size() >= 2);
    updateGeometryLimits();
}

void LoginDialog::updateGeometryLimits()
{
    // Whatever the status area or the host choice now shows must fit: a wrapped error
    // text needs the height it takes at the dialog's width. The widths are those the
    // dialog was designed for, unless its texts in the style sheet's fonts need more (at a
    // large font scale), which they then get: measured once those fonts are set.
    ensurePolished();
    const int minimumWidth = qMax(350, layout()->totalMinimumSize().width());
    // The maximum never falls below the minimum: a layout needing 320 pixels gives a range of 350
    // to 400, while one needing 450 fixes the width at 450.
    const int maximumWidth = qMax(400, minimumWidth);
    // The current width may lie outside the new range, so the height is measured at the width the
    // dialog will have once the limits apply.
    const int width = qBound(minimumWidth, this->width(), maximumWidth);
    const int height = layout()->hasHeightForWidth() ? qMax(sizeHint().height(), layout()->totalHeightForWidth(width))
                                                     : sizeHint().height();
    setMinimumHeight(height);
    // Leaves the user 75 pixels of vertical stretch beyond the height needed.
    setMaximumHeight(height + 75);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
}

HostInfo LoginDialog::selectedHost() const
{
    const QString current = ui->hostsCombo->currentText();
    for (const HostInfo& host : m_hosts) {
        // Names are compared exactly and the first match wins, so a second host of the same name
        // cannot be selected.
        if (host.name == current)
            return host;
    }
    return HostInfo();
}

QString LoginDialog::username() const
{
    return ui->usernameEdit->text();
}

void LoginDialog::setUsername(const QString& username)
{
    ui->usernameEdit->setText(username);
    if (!username.isEmpty())
        ui->passwordEdit->setFocus(Qt::OtherFocusReason);
}

QString LoginDialog::password() const
{
    return ui->passwordEdit->text();
}

void LoginDialog::setPassword(const QString& password)
{
    ui->passwordEdit->setText(password);
}

bool LoginDialog::rememberUsername() const
{
    return ui->rememberUsername->isChecked();
}

void LoginDialog::setRememberUsername(bool remember)
{
    ui->rememberUsername->setChecked(remember);
}

bool LoginDialog::connectToDefaultChecked() const
{
    return ui->connectToDefault->isChecked();
}

void LoginDialog::setFieldsEnabled(bool enabled)
{
    ui->usernameEdit->setEnabled(enabled);
    ui->passwordEdit->setEnabled(enabled);
    ui->hostsCombo->setEnabled(enabled);
    ui->connectButton->setEnabled(enabled);
    ui->rememberUsername->setEnabled(enabled);
    ui->connectToDefault->setEnabled(enabled);
    // Disabling leaves the texts and the focus handling alone; only enabling decides where typing
    // resumes.
    if (!enabled)
        return;
    if (!ui->usernameEdit->text().isEmpty()) {
        // Selecting the old password lets the next keystroke replace it after a failed attempt,
        // while Enter or a click can still reuse it.
        ui->passwordEdit->selectAll();
        ui->passwordEdit->setFocus(Qt::OtherFocusReason);
    } else {
        ui->passwordEdit->clear();
        ui->usernameEdit->setFocus(Qt::OtherFocusReason);
    }
}

void LoginDialog::setStatusText(const QString& text)
{
    const QString trimmed = text.trimmed();
    ui->statusLabelLogin->setText(trimmed);
    ui->statusStack->setCurrentIndex(trimmed.isEmpty() ? BlankPage : StatusPage);
    updateGeometryLimits();
}

void LoginDialog::setErrorText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Error text takes a different route from progress text: it goes through ServerText, not
    // straight into the label.
    ServerText::setPlain(ui->errorLabelLogin, trimmed);
    ui->statusStack->setCurrentIndex(trimmed.isEmpty() ? BlankPage : ErrorPage);
    updateGeometryLimits();
}

void LoginDialog::clearStatus()
{
    ui->statusStack->setCurrentIndex(BlankPage);
    updateGeometryLimits();
}

void LoginDialog::hostSelectionChanged(const QString& text)
{
    QString releaseKey;
    // Uses the same first-match rule as selectedHost(), so the key offered belongs to the host
    // that will be returned.
    for (const HostInfo& host : qAsConst(m_hosts)) {
        if (host.name == text) {
            releaseKey = host.releaseKey;
            break;
        }
    }
    if (releaseKey.isEmpty()) {
        // Hiding the box does not change its check state, which connectToDefaultChecked() reports
        // regardless of visibility.
        ui->connectToDefault->hide();
    } else {
        ui->connectToDefault->setText(tr("Connect to Default Release\n\"%1\"").arg(releaseKey));
        ui->connectToDefault->show();
    }
    updateGeometryLimits();
}

void LoginDialog::updateCapsLock()
{
    if (!m_constructed)
        return;
    // The hint is given only while a password can be typed, so it disappears when the fields are
    // disabled.
    const bool hint = ui->passwordEdit->isEnabled() && CapsLock::isOn();
    const QString text = hint ? tr("    Caps Lock is on") : QString();
    // This runs very often, so the label is touched only when its text really changes.
    if (ui->capsLockLabel->text() != text)
        ui->capsLockLabel->setText(text);
}

bool LoginDialog::event(QEvent* event)
{
    // Only observes: the event still goes on to QDialog, whose answer is returned unchanged.
    updateCapsLock();
    return QDialog::event(event);
}
