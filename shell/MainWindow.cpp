#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "connection/ChannelTranceiver.h"
#include "connection/HostInfo.h"
#include "connection/LifetimeGuard.h"
#include "connection/MainConnection.h"
#include "connection/SocketTranceiver.h"
#include "platform/Desktop.h"
#include "settings/SettingsManager.h"
#include "settings/UiHelpers.h"
#include "shell/AppPageRegistry.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"
#include "shell/TaskPageWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_mainConnection(mainConnection)
    , m_debugServer(debugServer)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/quenmark_icon.png")));
    connect(ui->taskManager, &TaskManager::isModalRequiredChanged, this, &MainWindow::taskmanagerModal);
    AppPageRegistry::registerBuiltIns();

    m_menuModel.reset(new MenuItemModel);
    m_homePage = new HomePageWidget(m_menuModel.data(), this);
    m_homePage->setUserName(m_mainConnection->username());

    QString releaseLabel;
    if (const HostInfo* host = m_mainConnection->hostInfo()) {
        if (!host->releaseTitle.isEmpty())
            releaseLabel = host->releaseTitle + QStringLiteral(": ");
        SettingsManager::instance()->setReleaseKey(
            QStringLiteral("%1:%2:%3").arg(host->host).arg(host->port).arg(host->releaseKey));
    }
    releaseLabel += m_mainConnection->currentRelease().title;
    m_homePage->setReaseName(releaseLabel);
    if (!releaseLabel.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());

    ui->taskManager->setHomepage(m_homePage);
    connect(m_homePage, &HomePageWidget::itemActivated, this, &MainWindow::menuItemSelected);

    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    ensureWidgetWithinDesktop(this);
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray());
    settings.endGroup();

    if (m_debugServer) {
        connect(m_debugServer, &QTcpServer::newConnection, this, &MainWindow::socketNewConnection);
        connect(m_debugServer, &QTcpServer::acceptError, this, &MainWindow::socketAcceptError);
    }

    connect(ui->taskManager, &TaskManager::schedProcActivated, m_mainConnection, &MainConnection::requestSchedProcData);
    connect(m_mainConnection, &MainConnection::menuReceived, this, &MainWindow::setRootMenuItem);
    connect(m_mainConnection, &MainConnection::scheduledProcessCountChanged, ui->taskManager,
            &TaskManager::setScheduledTaskCount);
    connect(m_mainConnection, &MainConnection::schedProcListReceived, this, &MainWindow::schedProcListReceived);
    ui->taskManager->setScheduledTaskCount(m_mainConnection->schedProcCount());

    m_homePage->setFocus();

    auto* focusShortcut = new QShortcut(QKeySequence(Qt::Key_F12), this);
    focusShortcut->setContext(Qt::WindowShortcut);
    connect(focusShortcut, &QShortcut::activated, this, &MainWindow::logFocusChain);
}

namespace {
// Cuts every connection from root and everything below it to receiver.
void disconnectTree(QObject* root, QObject* receiver)
{
    QObject::disconnect(root, nullptr, receiver, nullptr);
    const QList<QObject*> below = root->findChildren<QObject*>();
    for (QObject* object : below)
        QObject::disconnect(object, nullptr, receiver, nullptr);
}
} // namespace

MainWindow::~MainWindow()
{
    if (m_fileBrowser) {
        m_fileBrowser->close();
        m_fileBrowser->deleteLater();
    }
    // Sessions hand their pages back to the task bar as they go, so they go first, while
    // the form and the task bar are whole.
    const QList<QPointer<ApplicationConnection>> sessions = m_sessions;
    m_sessions.clear();
    for (const QPointer<ApplicationConnection>& session : sessions)
        delete session.data();
    m_hubChannels.clear();
    // What is left goes with the window's children and the task bar's detached pages, after
    // this window's members: nothing of it may call back into the window on its way out.
    disconnectTree(this, this);
    for (const QPointer<TaskPageWidget>& page : qAsConst(m_appPages)) {
        if (page)
            disconnectTree(page, this);
    }
}

TaskManager* MainWindow::taskManager() const
{
    return ui->taskManager;
}

void MainWindow::setRootMenuItem(MenuItem* rootItem)
{
    m_menuModel->setRootItem(rootItem);
}

void MainWindow::menuItemSelected(QModelIndex index)
{
    emit menuOptionSelected(index.data(MenuItemModel::PathRole).toString());
}

void MainWindow::schedProcListReceived(MainConnection::SchedProcList procList)
{
    ScheduledProcessFlyout::showList(procList, ui->taskManager->schedProcGlobalGeometry(), m_mainConnection);
}

void MainWindow::hubChannelState(ushort channelId, bool isConnected)
{
    qInfo() << "Channel" << channelId << " isConnected:" << isConnected;
    if (!isConnected) {
        endHubChannel(channelId);
        return;
    }
    if (m_hubChannels.value(channelId))
        return;
    auto* tranceiver = new ChannelTranceiver(channelId, this);
    adoptTranceiver(tranceiver);
    connect(tranceiver, &ChannelTranceiver::channelDataSend, this, &MainWindow::hubChannelMessageSend);
    // A transceiver deleted by its owner leaves the table at once.
    connect(tranceiver, &QObject::destroyed, this, [this, channelId] {
        if (m_hubChannels.contains(channelId) && !m_hubChannels.value(channelId))
            m_hubChannels.remove(channelId);
    });
    m_hubChannels.insert(channelId, tranceiver);
}

void MainWindow::adoptTranceiver(AppTranceiver* tranceiver)
{
    connect(tranceiver, &AppTranceiver::appTypeChanged, this, &MainWindow::tranceiverAppTypeChanged);
    // A channel that ends before its handshake has no session or page to take it along.
    connect(tranceiver, &AppTranceiver::disconnected, this, [tranceiver] {
        if (tranceiver->m_appType == AppTranceiver::UnknownApp)
            tranceiver->deleteLater();
    });
}

void MainWindow::endHubChannel(ushort channelId)
{
    QPointer<ChannelTranceiver> tranceiver = m_hubChannels.take(channelId);
    if (tranceiver)
        tranceiver->channelDisconnected();
}

void MainWindow::hubChannelMessageRcvd(ushort channelId, const char* data, int dataLength)
{
    if (ChannelTranceiver* tranceiver = m_hubChannels.value(channelId))
        tranceiver->channelDataRcvd(data, dataLength);
}

void MainWindow::destroyHubConnections()
{
    if (m_hubChannels.isEmpty())
        return;
    while (!m_hubChannels.isEmpty())
        hubChannelState(m_hubChannels.constBegin().key(), false);
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), tr("Connection Error"), QMessageBox::Ok, this);
    box->setInformativeText(tr("VU applications were closed due to lost connection."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void MainWindow::socketNewConnection()
{
    qDebug() << "INCOMING!";
    while (m_debugServer && m_debugServer->hasPendingConnections()) {
        QTcpSocket* socket = m_debugServer->nextPendingConnection();
        adoptTranceiver(new SocketTranceiver(socket, this));
    }
}

void MainWindow::socketAcceptError(QAbstractSocket::SocketError socketError)
{
    qWarning() << "Socket Accept Error:" << socketError;
}

void MainWindow::tranceiverAppTypeChanged(AppTranceiver::AppType type)
{
    auto* tranceiver = qobject_cast<AppTranceiver*>(sender());
    if (!tranceiver)
        return;
    // The transceiver's own code is on the stack: a refused one is deleted after it.
    const LifetimeGuard::Frame frame(tranceiver);
    if (type == AppTranceiver::ClassicApp) {
        auto* session = new ApplicationConnection(tranceiver, this);
        m_sessions.append(session);
        connect(session, &ApplicationConnection::disconnected, this, &MainWindow::connectionDisconnected);
        return;
    }
    const AppPageRegistry::Maker maker = type == AppTranceiver::TerminalApp || type == AppTranceiver::DictEditApp
        ? AppPageRegistry::maker(type)
        : AppPageRegistry::Maker();
    if (!maker) {
        qCritical() << "Unknown application type:" << int(type);
        const ushort channelId = tranceiver->channelId();
        if (m_hubChannels.value(channelId) == tranceiver)
            m_hubChannels.remove(channelId);
        LifetimeGuard::release(tranceiver);
        return;
    }
    TaskPageWidget* page = maker(tranceiver, this);
    m_appPages.append(page);
    connect(page, SIGNAL(disconnected()), this, SLOT(appPageDisconnected()));
    page->setAttached(true);
    formAdd(page);
}

void MainWindow::appPageDisconnected()
{
    auto* page = qobject_cast<TaskPageWidget*>(sender());
    if (!page)
        return;
    m_appPages.removeAll(page);
    formRemove(page, false);
    page->deleteLater();
}

void MainWindow::connectionDisconnected()
{
    auto* session = qobject_cast<ApplicationConnection*>(sender());
    if (!session)
        return;
    m_sessions.removeAll(session);
    qInfo() << "Application disconnected: pid" << session->processId() << "app" << session->appName() << "menu"
            << session->menuTitle();
    LifetimeGuard::release(session);
}

QList<ApplicationConnection*> MainWindow::sessions() const
{
    QList<ApplicationConnection*> alive;
    for (const QPointer<ApplicationConnection>& session : m_sessions) {
        if (session)
            alive.append(session);
    }
    return alive;
}

ClassicApplicationWidget* MainWindow::newAppWidget(unsigned int windowId, const QString& appName, bool soloApp)
{
    auto* page = new ClassicApplicationWidget(windowId, appName, soloApp, this);
    page->setAttached(true);
    return page;
}

void MainWindow::formAdd(TaskPageWidget* page)
{
    if (page)
        ui->taskManager->addApplication(page);
}

void MainWindow::formRemove(TaskPageWidget* page, bool delayed)
{
    if (page)
        ui->taskManager->removeApplication(page, delayed);
}

void MainWindow::displayHelpTopic(QString url)
{
    if (!url.isEmpty())
        Desktop::openUrl(QUrl(url));
}

ChannelTranceiver* MainWindow::hubChannel(ushort channelId) const
{
    return m_hubChannels.value(channelId);
}
void MainWindow::passwordChangeRequested(QString currentPassword, QString newPassword)
{
    m_pendingNewPassword = newPassword;
    emit requestChangePassword(m_mainConnection->username(), currentPassword, newPassword);
}

void MainWindow::changePasswordResult(bool success, QString message)
{
    if (m_pendingNewPassword.isEmpty())
        return;
    const QString newPassword = m_pendingNewPassword;
    m_pendingNewPassword.clear();

    QWidget* parent = m_settingsDialog ? m_settingsDialog.data() : this;
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Information, success ? tr("Password Change Successful") : tr("Password Change Failed"),
        success && message.isEmpty() ? tr("Password changed as requested") : message, QMessageBox::Ok, parent);
    QPointer<MainWindow> self(this);
    box->exec();
    delete box;
    if (success && self)
        m_mainConnection->setPassword(newPassword);
}

void MainWindow::taskmanagerModal(bool modal)
{
    if (modal) {
        if (m_settingsDialog)
            m_settingsDialog->close();
        if (m_fileBrowser && !m_fileBrowser->isHidden()) {
            m_fileBrowser->setProperty("modalHidden", true);
            m_fileBrowser->hide();
        }
        return;
    }
    if (m_fileBrowser && m_fileBrowser->property("modalHidden").toBool()) {
        m_fileBrowser->setProperty("modalHidden", false);
        m_fileBrowser->show();
        raise();
    }
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ui->taskManager->resetButtonToContents();
    return QMainWindow::event(e);
}

void MainWindow::logFocusChain()
{
    QStringList names;
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        names << widget->objectName();
    qInfo() << "Focus widget:" << names;
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    qInfo() << "Received request to close MainWindow";
    if (!sessions().isEmpty()) {
        qInfo() << "There are application connections still open.";
        for (ApplicationConnection* session : sessions()) {
            qInfo() << "    connection PID:" << session->processId() << " app name:" << session->appName()
                    << " menu title:" << session->menuTitle();
        }
        qInfo() << "Querying user for action.";
        QPointer<MainWindow> self(this);
        const bool forced = confirmForceQuit();
        if (!self)
            return;
        if (!forced) {
            qInfo() << "Shutdown cancelled by user.";
            e->ignore();
            return;
        }
        qInfo() << "User chose to ingore and exit anyway.";
    }

    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState());
    settings.endGroup();
    if (m_fileBrowser)
        m_fileBrowser->close();
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

bool MainWindow::confirmForceQuit()
{
    const QString rounds[] = {
        tr("NOTICE: All forced-quits are logged by the system for IT review!"),
        tr("Are you sure you want to force ZE Durezar to exit?\n(Administrator will be notified)"),
    };
    const QPointer<MainWindow> self(this);
    for (const QString& informative : rounds) {
        if (!self)
            return false;
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("There are VU applications running.\nPlease close all applications before exiting."));
        box.setInformativeText(informative);
        box.addButton(tr("Force Quit"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        if (box.clickedButton() == cancel || !box.clickedButton())
            return false;
    }
    return true;
}
