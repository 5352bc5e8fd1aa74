#include "app/Runner.h"

#include "app/BuiltInFonts.h"
#include "base/MessageBoxTexts.h"
#include "base/DeferredModals.h"
#include "base/ModalLoops.h"
#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "connection/HubConnection.h"
#include "connection/Latin1Refusal.h"
#include "connection/LifetimeGuard.h"
#include "connection/LogFile.h"
#include "connection/LoginDialog.h"
#include "connection/PassChangeDialog.h"
#include "connection/ReleaseChooser.h"
#include "connection/SslLibraryLoader.h"
#include "connection/UpdateDownload.h"
#include "connection/UpdateFolder.h"
#include "platform/Desktop.h"
#include "settings/SettingsManager.h"
#include "shell/MainWindow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <utility>

namespace {

const quint16 DefaultHostPort = 4433;

// The port of a host list entry: an unsigned number kept in 16 bits; anything else is 0,
// which the log-in refuses.
quint16 portValue(const QVariant& value)
{
    bool ok = false;
    const uint port = value.toString().trimmed().toUInt(&ok, 10);
    return ok ? quint16(port) : quint16(0);
}

// Why the user name or password typed cannot go to the server, or nothing when both can.
// The user name's refused characters are named; the password's never are.
QString credentialsRefusal(const QString& username, const QString& password)
{
    const QString name = latin1Refusal(username);
    if (!name.isEmpty())
        return QCoreApplication::translate("Runner", "The user name cannot be sent to the server.") + QLatin1Char(' ')
            + name;
    const QString secret = latin1PasswordRefusal(password);
    if (!secret.isEmpty())
        return QCoreApplication::translate("Runner", "The password cannot be sent to the server.") + QLatin1Char(' ')
            + secret;
    return QString();
}

// A box of the log-in road: like every dialog of the connection layer it keeps the
// unthemed look, whatever theme the user chose. Its texts may be the server's.
QMessageBox* newBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& informativeText)
{
    auto* box = new QMessageBox(parent);
    box->setStyleSheet(StyleManager::unthemedStylesheet());
    box->setIcon(icon);
    MessageBoxTexts::set(box, text, informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

HostInfo hostEntry(const QString& name, const QString& host, quint16 port)
{
    HostInfo info;
    info.name = name;
    info.host = host;
    info.port = port;
    return info;
}

} // namespace

Runner::Runner(QObject* parent)
    : QObject(parent)
    , m_download(new UpdateDownload(this))
{
    qDebug() << "SSL version use for build: " << QSslSocket::sslLibraryBuildVersionString();
    // Loaded on a thread of its own since the process started (if the client's main ran).
    SslLibraryLoader::finish();
    qInfo() << "SSL version use for run-time: " << QSslSocket::sslLibraryVersionString();
    qInfo() << "Library paths:" << QCoreApplication::libraryPaths();

    StyleManager::init(SettingsManager::currentSettings().themeName);
    // The faces the log-in dialog is drawn with now, the rest once it is on the screen.
    m_fonts = new BuiltInFonts(this);
    m_fonts->registerDialogFaces();

    // Closing or deleting dialogs during log-in must never end the process.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QTimer::singleShot(0, this, &Runner::run);

    m_modals = new DeferredModals(this);
    m_passwordAnswerTimer.setSingleShot(true);
    connect(&m_passwordAnswerTimer, &QTimer::timeout, this, &Runner::passwordAnswerTimedOut);

    m_hub = new HubConnection(this);
    MainConnection* menu = m_hub->mainConnection();
    // The user's settings are kept on the server through this menu connection.
    SettingsManager::instance()->setMainConnection(menu);
    connect(m_hub, &HubConnection::disconnected, this, &Runner::promptForCredentials);
    connect(m_hub, &HubConnection::downloadUpdate, this, &Runner::downloadUpdate);
    connect(m_hub, &HubConnection::quitRequested, this, &Runner::quit);
    connect(menu, &MainConnection::connected, this, &Runner::connectionConnected);
    // The release chooser and the password dialog open from the event loop, not inside the
    // handling of the menu message that asks for them.
    connect(menu, &MainConnection::releaseListRcvd, this, [this](const MainConnection::ReleaseList& list) {
        askLater(QStringLiteral("release chooser"), [this, list] { releaseList(list); });
    });
    connect(menu, &MainConnection::authenticationFailed, this, &Runner::authenticationFailed);
    connect(menu, &MainConnection::statusMessage, this, &Runner::receivedStatusMessage);
    connect(menu, &MainConnection::connecting, this, &Runner::connectionConnecting);
    connect(menu, &MainConnection::passwordNeedsChanged, this,
            [this] { askLater(QStringLiteral("password change"), [this] { connectionPasswordNeedsChanged(); }); });
    connect(menu, &MainConnection::connectionFailed, this, &Runner::menuConnectionFailed);
    connect(m_download, &UpdateDownload::failed, this, &Runner::showDownloadFailure);
    connect(m_download, &UpdateDownload::completed, this, &Runner::installerReady);
    connect(m_download, &UpdateDownload::canceled, this, &Runner::quit);
}

Runner::~Runner()
{
    // A download still running ends before the dialogs its progress dialog may belong to.
    m_download->abandon();
    delete m_mainWindow;
    // The log-in dialog has no parent; whatever is left of it goes with the controller.
    delete m_loginDialog;
    delete StyleManager::m_instance;
    StyleManager::m_instance = nullptr;
}

MainConnection* Runner::mainConnection() const
{
    return m_hub->mainConnection();
}

LoginDialog* Runner::loginDialog() const
{
    return m_loginDialog;
}

MainWindow* Runner::mainWindow() const
{
    return m_mainWindow;
}

void Runner::quit()
{
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

void Runner::run()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::applicationName());
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("VU host to connect to."),
                                        QStringLiteral("host"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("VU host port. (Required if host is specified.)"),
                                        QStringLiteral("port"));
    const QCommandLineOption debugPortOption(QStringLiteral("debugport"),
                                             QStringLiteral("Client listening port for VU debug sessions."),
                                             QStringLiteral("debugport"));
    const QCommandLineOption logLevelOption(QStringLiteral("loglevel"), QStringLiteral("Log level 0=debug; 1=info"),
                                            QStringLiteral("loglevel"));
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.addOption(debugPortOption);
    parser.addOption(logLevelOption);

    // Prints the help text, or an error for an option it does not know, and ends the process.
    parser.process(m_arguments.isEmpty() ? QCoreApplication::arguments() : m_arguments);

    m_host = parser.value(hostOption);
    m_port = parser.value(portOption).toUShort(nullptr, 10);
    m_portText = parser.isSet(portOption) ? parser.value(portOption) : QString();

    if (parser.isSet(logLevelOption)) {
        const int level = parser.value(logLevelOption).toInt(nullptr, 10);
        // The change itself is always written, whatever level is chosen.
        logLevel = 0;
        qInfo() << "Log level set to" << level;
        logLevel = level;
    }

    const quint16 debugPort = parser.value(debugPortOption).toUShort(nullptr, 10);
    if (debugPort != 0) {
        m_debugServer = new QTcpServer(this);
        // The local debug listener: its channels are not authenticated, so no other machine
        // may open one.
        m_debugServer->listen(QHostAddress::LocalHost, debugPort);
        qDebug() << "Listening on port" << m_debugServer->serverPort();
    }

    promptForCredentials();
}

void Runner::instantiateLoginDialog()
{
    if (m_loginDialog) {
        m_loginDialog->setFieldsEnabled(true);
        return;
    }
    m_loginDialog = new LoginDialog;
    m_loginDialog->clearStatus();
    connect(m_loginDialog, &LoginDialog::connectClicked, this, &Runner::loginDialogAccepted);
    connect(m_loginDialog, &QDialog::rejected, this, &Runner::loginDialogRejected);
    connect(m_hub, &HubConnection::errorTextChanged, m_loginDialog, &LoginDialog::setErrorText);
    m_loginDialog->setErrorText(m_hub->m_errorText);
}

QList<HostInfo> Runner::hostList() const
{
    if (!m_host.isEmpty())
        return { hostEntry(QStringLiteral("host"), m_host, m_port) };

    QList<HostInfo> hosts;
    QSettings config(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenmark"),
                     QStringLiteral("vu_config"));
    const QStringList groups = config.childGroups();
    if (!groups.isEmpty()) {
        for (const QString& group : groups) {
            config.beginGroup(group);
            hosts.append(hostEntry(group, config.value(QStringLiteral("host")).toString(),
                                   portValue(config.value(QStringLiteral("port"), DefaultHostPort))));
            config.endGroup();
        }
    } else if (config.contains(QStringLiteral("host"))) {
        hosts.append(hostEntry(QStringLiteral("host"), config.value(QStringLiteral("host")).toString(),
                               portValue(config.value(QStringLiteral("port"), DefaultHostPort))));
    }
    return hosts;
}

void Runner::showInvalidConfiguration()
{
    QPointer<QMessageBox> box = newBox(nullptr, QMessageBox::Critical, tr("Invalid Configuration"),
                                       tr("Please contact your system administrator"));
    box->exec();
    delete box;
}

QString Runner::invalidHostReason(const HostInfo& host) const
{
    if (!m_host.isEmpty()) {
        if (m_portText.isNull())
            return QStringLiteral("--host was given without --port");
        return QStringLiteral("the --port value \"%1\" is not a port number from 1 to 65535").arg(m_portText);
    }
    if (host.name.isEmpty())
        return QStringLiteral("no host is chosen");
    if (host.host.isEmpty())
        return QStringLiteral("the host list entry \"%1\" names no host").arg(host.name);
    const QSettings config(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenmark"),
                           QStringLiteral("vu_config"));
    const QString key
        = config.childGroups().contains(host.name) ? host.name + QStringLiteral("/port") : QStringLiteral("port");
    return QStringLiteral("the host list entry \"%1\" has the port \"%2\", which is not a port number from 1 to "
                          "65535")
        .arg(host.name, config.value(key).toString());
}

void Runner::askLater(const QString& what, const std::function<void()>& question)
{
    const quint64 round = m_abandonedQuestions;
    m_modals->post(what, [this, round, question] {
        // A log-in that ended before the question could open asks nothing.
        if (round == m_abandonedQuestions)
            question();
    });
}

void Runner::abandonOpenChoices()
{
    ++m_abandonedQuestions;
    m_passwordAnswerTimer.stop();
    if (m_waitingDialog)
        m_waitingDialog->reject();
    // A password result that arrives now belongs to a log-in that is over.
    QObject::disconnect(m_passwordResultConnection);
    m_pendingNewPassword.clear();
}

bool Runner::menuStillIn(MainConnection::State state) const
{
    return m_hub->state() == HubConnection::Connected && mainConnection()->state() == state;
}

bool Runner::ask(QDialog* dialog, MainConnection::State askedIn, int* result,
                 const std::function<void(QDialog*)>& takeAnswers)
{
    const QPointer<QDialog> question = dialog;
    const quint64 abandonedBefore = m_abandonedQuestions;
    m_waitingDialog = dialog;
    const int answer = dialog->exec();
    if (!question)
        return false;
    if (result)
        *result = answer;
    if (takeAnswers)
        takeAnswers(question);
    delete question.data();
    return m_abandonedQuestions == abandonedBefore && menuStillIn(askedIn);
}

void Runner::promptForCredentials()
{
    m_loginUnderWay = false;
    abandonOpenChoices();
    suspendSession();
    instantiateLoginDialog();

    QList<HostInfo> hosts = hostList();
    if (hosts.isEmpty()) {
        const QSettings config(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenmark"),
                               QStringLiteral("vu_config"));
        qWarning().noquote() << "Runner::promptForCredentials() - Invalid Configuration: the host list file"
                             << config.fileName() << "names no host";
        showInvalidConfiguration();
        quit();
        return;
    }

    QSettings settings;
    settings.beginGroup(SettingsKeys::DefaultReleasesGroup);
    for (HostInfo& host : hosts)
        host.releaseKey = settings.value(defaultReleaseKey(host)).toString();
    settings.endGroup();

    const QString preselected
        = hosts.size() == 1 ? hosts.first().name : settings.value(SettingsKeys::LastHostGroup).toString();
    m_loginDialog->setHostData(hosts, preselected);

    const QString username = settings.value(SettingsKeys::Username).toString();
    if (!username.isEmpty()) {
        m_loginDialog->setRememberUsername(true);
        m_loginDialog->setUsername(username);
    }

    m_loginDialog->setFieldsEnabled(true);
    m_loginDialog->show();
    m_loginDialog->raise();
    m_loginDialog->activateWindow();
    if (m_lostLinkBox) {
        placeLostLinkBox();
        m_lostLinkBox->raise();
    }
}

void Runner::suspendSession()
{
    // Once, as the session leaves the screen: any modal question open then is the lost
    // session's (or its link's), and would keep the keyboard and the mouse from the log-in
    // dialog. Later, the log-in road's own questions are its own business.
    if (!m_mainWindow || m_mainWindow->isSessionSuspended())
        return;
    const int ended = ModalLoops::cancelAll();
    if (ended > 0)
        qInfo() << "Runner::suspendSession() - cancelled" << ended << "open dialogs of the session";
    // The questions just cancelled return one by one; one may have ended the window.
    if (m_mainWindow)
        m_mainWindow->suspendSession();
}

void Runner::tellApplicationsClosed()
{
    // Once per loss: a box still open from this loss is not repeated.
    if (m_lostLinkBox)
        return;
    QWidget* with = m_loginDialog ? static_cast<QWidget*>(m_loginDialog.data()) : m_mainWindow.data();
    QMessageBox* box = newBox(with, QMessageBox::Critical, tr("Connection Error"),
                              tr("VU applications were closed due to lost connection."));
    box->setWindowTitle(m_mainWindow ? m_mainWindow->windowTitle() : QGuiApplication::applicationDisplayName());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The log-in dialog keeps the keyboard; the box, shown after it, lies over it.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    m_lostLinkBox = box;
    box->show();
    placeLostLinkBox();
    // It keeps its place beside the dialog as the dialog's status line grows or shrinks.
    if (m_loginDialog && m_lostLinkAnchor != m_loginDialog.data()) {
        m_lostLinkAnchor = m_loginDialog.data();
        m_loginDialog->installEventFilter(this);
    }
    box->raise();
    if (m_loginDialog)
        m_loginDialog->activateWindow();
}

bool Runner::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as an object: the dialog may be on its way out, no log-in dialog any more.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == m_lostLinkAnchor.data())
        placeLostLinkBox();
    return QObject::eventFilter(watched, event);
}

void Runner::placeLostLinkBox()
{
    // Above the log-in dialog, where it hides none of its fields; below it when the screen
    // has no room above.
    if (!m_lostLinkBox || !m_loginDialog)
        return;
    const QRect dialog = m_loginDialog->frameGeometry();
    const QRect box = m_lostLinkBox->frameGeometry();
    const QScreen* screen = m_loginDialog->screen();
    const QRect available = screen ? screen->availableGeometry() : dialog;
    const int gap = 8;
    int y = dialog.top() - gap - box.height();
    if (y < available.top())
        y = dialog.bottom() + gap;
    m_lostLinkBox->move(dialog.center().x() - box.width() / 2, y);
}

void Runner::loginDialogAccepted()
{
    instantiateLoginDialog();
    // Sent as they are or not at all: a character the server cannot take would reach it
    // as a question mark, and a password of such characters as an easy guess.
    const QString refusal = credentialsRefusal(m_loginDialog->username(), m_loginDialog->password());
    if (!refusal.isEmpty()) {
        qWarning() << "Runner::loginDialogAccepted() - not sent:" << refusal;
        m_loginDialog->setErrorText(refusal);
        return;
    }
    m_loginDialog->clearStatus();
    m_loginDialog->setFieldsEnabled(false);

    QSettings settings;
    if (m_loginDialog->rememberUsername())
        settings.setValue(SettingsKeys::Username, m_loginDialog->username());
    else
        settings.remove(SettingsKeys::Username);

    m_hostInfo = m_loginDialog->selectedHost();
    if (m_hostInfo.host.isEmpty() || m_hostInfo.port == 0) {
        qWarning().noquote() << "Runner::loginDialogAccepted() - Invalid Configuration:"
                             << invalidHostReason(m_hostInfo);
        showInvalidConfiguration();
        quit();
        return;
    }

    settings.setValue(SettingsKeys::LastHostGroup, m_hostInfo.name);
    m_hub->m_hostInfo = &m_hostInfo;
    m_loginUnderWay = true;

    qInfo() << "Connecting to host:" << m_hostInfo.host << ":" << m_hostInfo.port;

    // A download still running belongs to a log-in that is over, and its folder goes now.
    m_download->abandon();
    m_download->discardFile();
    QObject::disconnect(m_installerStart);

    mainConnection()->setCredentials(m_loginDialog->username(), m_loginDialog->password());
    m_hub->startConnection(true);
    if (m_loginDialog)
        m_loginDialog->setStatusText(tr("Connecting..."));

    // An installer left by an earlier run never survives a log-in.
    QDir(UpdateFolder::path()).removeRecursively();
}

void Runner::loginDialogRejected()
{
    quit();
}

void Runner::authenticationFailed(int errorNumber, QString errorMessage)
{
    instantiateLoginDialog();
    m_loginDialog->setErrorText(QStringLiteral("Error %1: %2").arg(QString::number(errorNumber), errorMessage));
    promptForCredentials();
}

void Runner::menuConnectionFailed(const QString& errorMessage)
{
    // A lost link is reported by the hub's disconnected(), and a refused menu is asked for
    // again; a log-in that was refused or cancelled is already back at the dialog.
    if (!m_hub->menuGivenUp() || !m_loginUnderWay)
        return;
    qInfo() << "Runner::menuConnectionFailed() - the menu connection was closed:" << errorMessage;
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    instantiateLoginDialog();
    m_loginDialog->setErrorText(errorMessage);
    promptForCredentials();
}

void Runner::connectionConnected()
{
    if (m_mainWindow && m_mainWindow->account() != mainConnection()->account()) {
        // Another account: it starts as after a fresh start, and nothing of the previous
        // session's (its pages, viewers, dialogs, web profile, unsaved edits) stays.
        qInfo() << "Runner::connectionConnected() - another account logged in; the previous session ends";
        delete m_mainWindow.data();
    }
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(mainConnection(), m_debugServer, nullptr);
        m_mainWindow->setQuitFunction([this] { quit(); });
        MainConnection* menu = mainConnection();
        connect(m_mainWindow, &MainWindow::menuOptionSelected, menu, &MainConnection::sendLaunchItem);
        connect(m_hub, &HubConnection::channelState, m_mainWindow, &MainWindow::hubChannelState);
        connect(m_hub, &HubConnection::channelMessageRcvd, m_mainWindow, &MainWindow::hubChannelMessageRcvd);
        // A compressed frame for a channel the window does not have is not inflated.
        m_hub->setChannelCheck([window = QPointer<MainWindow>(m_mainWindow)](ushort channelId) {
            return window && window->hubChannel(channelId) != nullptr;
        });
        connect(m_hub, &HubConnection::channelCloseAll, m_mainWindow, &MainWindow::destroyHubConnections);
        connect(m_mainWindow, &MainWindow::hubChannelMessageSend, m_hub, &HubConnection::channelMessageSend);
        connect(m_mainWindow, &MainWindow::requestChangePassword, m_hub, &HubConnection::changePassword);
        connect(m_hub, &HubConnection::changePasswordResult, m_mainWindow, &MainWindow::changePasswordResult);
        connect(m_mainWindow, &MainWindow::applicationsClosed, this, &Runner::tellApplicationsClosed);
    } else {
        m_mainWindow->setEnabled(true);
    }

    // Someone logged in: the message of the last loss has been seen.
    if (m_lostLinkBox)
        m_lostLinkBox->close();
    if (m_loginDialog) {
        // Deleted from the event loop: this may run inside a signal of one of the dialog's
        // own children.
        m_loginDialog->hide();
        m_loginDialog->deleteLater();
        m_loginDialog = nullptr;
    }

    // The same account gets back what the lost link took off the screen.
    if (m_mainWindow->isSessionSuspended())
        m_mainWindow->resumeSession();
    else
        m_mainWindow->show();
    // From now on closing the last window ends the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void Runner::connectionConnecting()
{
    if (!m_mainWindow)
        return;
    qDebug() << "disabling main window.";
    m_mainWindow->setEnabled(false);
}

void Runner::connectionPasswordNeedsChanged()
{
    if (!menuStillIn(MainConnection::PasswordMustChange))
        return;
    int result = QDialog::Rejected;
    QString currentPassword;
    QString newPassword;
    const bool stillAsked
        = ask(new PassChangeDialog, MainConnection::PasswordMustChange, &result, [&](QDialog* answered) {
              auto* dialog = static_cast<PassChangeDialog*>(answered);
              currentPassword = dialog->currentPassword();
              newPassword = dialog->newPassword();
          });
    // The link may have dropped while the dialog was open; the log-in dialog is back then.
    if (!stillAsked)
        return;

    if (result != QDialog::Accepted) {
        mainConnection()->destroyConnection();
        promptForCredentials();
        return;
    }

    m_pendingNewPassword = newPassword;
    QObject::disconnect(m_passwordResultConnection);
    // Only this connection goes when the result is in: the main window keeps its own. The
    // result is shown from the event loop, not inside the hub message that brings it.
    m_passwordResultConnection
        = connect(m_hub, &HubConnection::changePasswordResult, this, [this](bool success, const QString& message) {
              QObject::disconnect(m_passwordResultConnection);
              m_passwordAnswerTimer.stop();
              askLater(QStringLiteral("password change result"),
                       [this, success, message] { passwordChangeResult(success, message); });
          });
    m_passwordAnswerTimer.start(m_hub->stepTimeLimit());
    m_hub->changePassword(mainConnection()->username(), currentPassword, newPassword);
}

void Runner::passwordAnswerTimedOut()
{
    QObject::disconnect(m_passwordResultConnection);
    m_pendingNewPassword.clear();
    if (!menuStillIn(MainConnection::PasswordMustChange))
        return;
    const QString text = tr("The hub did not answer the password change in time.");
    qWarning() << "Runner::passwordAnswerTimedOut() -" << text;
    mainConnection()->destroyConnection();
    instantiateLoginDialog();
    m_loginDialog->setErrorText(text);
    promptForCredentials();
}

void Runner::passwordChangeResult(bool success, QString message)
{
    const QString newPassword = m_pendingNewPassword;
    m_pendingNewPassword.clear();

    const QString text = success && message.isEmpty() ? tr("Password changed as requested") : message;
    QMessageBox* box = newBox(m_loginDialog, QMessageBox::Information, text, QString());
    box->setWindowTitle(success ? tr("Password Change Successful") : tr("Password Change Failed"));
    if (!ask(box, MainConnection::PasswordMustChange))
        return;

    if (success) {
        mainConnection()->setPassword(newPassword);
    } else {
        mainConnection()->destroyConnection();
        promptForCredentials();
    }
}

void Runner::releaseList(MainConnection::ReleaseList list)
{
    // The road may have moved on (the hub dropped) before the list could be looked at.
    if (!menuStillIn(MainConnection::ChoosingRelease))
        return;
    qInfo() << "Release list received...";
    for (const MainConnection::ReleaseDescriptor& release : list)
        qInfo() << "  " << release.key << ":" << release.title;

    QSettings settings;
    settings.beginGroup(SettingsKeys::DefaultReleasesGroup);
    const QString hostKey = defaultReleaseKey(m_hostInfo);

    if (list.isEmpty()) {
        settings.remove(hostKey);
        QPointer<QMessageBox> box = newBox(
            m_loginDialog, QMessageBox::Critical, tr("No Environments"),
            tr("You do not have access to any environments (releases).\nPlease contact your system administrator"));
        box->exec();
        delete box;
        quit();
        return;
    }

    bool chosen = false;
    MainConnection::ReleaseDescriptor release;
    if (list.size() == 1) {
        // A single release never stays stored as a default.
        settings.remove(hostKey);
        release = list.first();
        chosen = true;
    } else {
        const QString defaultKey = m_hostInfo.releaseKey;
        if (!defaultKey.isEmpty()) {
            if (m_loginDialog && m_loginDialog->connectToDefaultChecked()) {
                for (const MainConnection::ReleaseDescriptor& offered : list) {
                    if (offered.key == defaultKey) {
                        release = offered;
                        chosen = true;
                        break;
                    }
                }
            } else {
                settings.remove(hostKey);
            }
        }
        if (!chosen) {
            auto* chooser = new ReleaseChooser(m_loginDialog);
            chooser->setReleaseList(list);
            chooser->setDefaultRelease(defaultKey);
            int result = QDialog::Rejected;
            bool makeDefault = false;
            // Everything is read and the chooser is gone before the release is set: setting
            // it connects the menu connection, which ends the log-in dialog, its parent.
            const bool stillAsked = ask(chooser, MainConnection::ChoosingRelease, &result, [&](QDialog* answered) {
                auto* asked = static_cast<ReleaseChooser*>(answered);
                release = asked->getSelectedRelease();
                makeDefault = asked->isMakeDefaultChecked();
            });
            // The link may have dropped while the chooser was open; the log-in dialog is
            // back then and this choice is void.
            if (!stillAsked)
                return;

            if (result != QDialog::Accepted) {
                mainConnection()->destroyConnection();
                instantiateLoginDialog();
                m_loginDialog->setErrorText(tr("User Cancelled"));
                promptForCredentials();
                return;
            }
            if (makeDefault)
                settings.setValue(hostKey, release.key);
        }
    }

    qInfo() << "Connecting to release" << release.title;
    m_hostInfo.releaseKey = release.key;
    mainConnection()->setRelease(release);
}

void Runner::receivedStatusMessage(Menu::StatusMessage_Type type, QString text)
{
    QMessageBox::Icon icon;
    switch (type) {
    case Menu::StatusMessage_Type_FATAL:
        icon = QMessageBox::Critical;
        break;
    case Menu::StatusMessage_Type_WARNING:
        icon = QMessageBox::Warning;
        break;
    default:
        qWarning() << "Status Message:" << text;
        return;
    }
    QMessageBox* box = newBox(nullptr, icon, tr("VU Status Message"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// ---- Update download -------------------------------------------------------------------

void Runner::downloadUpdate(QString installerUrl)
{
    m_download->start(installerUrl, m_loginDialog);
}

void Runner::installerReady(const QString& path)
{
    QObject::disconnect(m_installerStart);
    m_installerStart = connect(
        qApp, &QCoreApplication::aboutToQuit, this,
        [this, path] {
            QObject::disconnect(m_installerStart);
            startInstaller(path);
        },
        Qt::DirectConnection);
    quit();
}

void Runner::startInstaller(const QString& path)
{
    const QFileInfo installer(path);
    const QStringList arguments { installer.absoluteFilePath() };
    // The installer goes to the desktop's handler for its type, as if the user opened it.
    if (Desktop::startDetached(installer.absoluteFilePath(), QString(), QStringList(), installer.absolutePath()))
        qInfo() << "Started update installer:" << path << "with arguments" << arguments;
    else
        qCritical() << "Could not start update installer:" << path << "with arguments" << arguments;
}

void Runner::showDownloadFailure(const QString& details)
{
    QPointer<QMessageBox> box = newBox(nullptr, QMessageBox::Critical, tr("Update Download Failed"),
                                       tr("Please try again later or contact your system administrator"));
    box->setDetailedText(details);
    const QPointer<Runner> self(this);
    box->exec();
    delete box;
    if (!self)
        return;

    // The box ran an event loop of its own: the hub may have dropped (the log-in dialog is
    // back then) or a new log-in may be under way, which this failure must not disturb.
    if (m_download->isRunning())
        return;
    switch (m_hub->state()) {
    case HubConnection::DownloadingUpdate:
        mainConnection()->destroyConnection();
        break;
    case HubConnection::Disconnected:
        break;
    default:
        return;
    }
    instantiateLoginDialog();
    m_loginDialog->setErrorText(tr("Update Failed"));
    promptForCredentials();
}
