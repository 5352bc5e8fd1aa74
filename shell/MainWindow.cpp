#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "connection/ChannelTranceiver.h"
#include "connection/HostInfo.h"
#include "connection/MainConnection.h"
#include "connection/SocketTranceiver.h"
#include "platform/Desktop.h"
#include "settings/SettingsManager.h"
#include "shell/AppPageRegistry.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"
#include "shell/TaskPageWidget.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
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
    AppPageRegistry::registerBuiltIns();
    if (m_debugServer) {
        connect(m_debugServer, &QTcpServer::newConnection, this, &MainWindow::socketNewConnection);
        connect(m_debugServer, &QTcpServer::acceptError, this, &MainWindow::socketAcceptError);
    }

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

    connect(ui->taskManager, &TaskManager::schedProcActivated, m_mainConnection, &MainConnection::requestSchedProcData);
    connect(m_mainConnection, &MainConnection::menuReceived, this, &MainWindow::setRootMenuItem);
    connect(m_mainConnection, &MainConnection::scheduledProcessCountChanged, ui->taskManager,
            &TaskManager::setScheduledTaskCount);
    connect(m_mainConnection, &MainConnection::schedProcListReceived, this, &MainWindow::schedProcListReceived);
    ui->taskManager->setScheduledTaskCount(m_mainConnection->schedProcCount());

    m_homePage->setFocus();
}

MainWindow::~MainWindow()
{
    // Sessions hand their pages back to the task bar as they go, so they go first.
    const QList<QPointer<ApplicationConnection>> sessions = m_sessions;
    m_sessions.clear();
    for (const QPointer<ApplicationConnection>& session : sessions)
        delete session.data();
    m_hubChannels.clear();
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
    connect(tranceiver, &AppTranceiver::appTypeChanged, this, &MainWindow::tranceiverAppTypeChanged);
    connect(tranceiver, &ChannelTranceiver::channelDataSend, this, &MainWindow::hubChannelMessageSend);
    // A transceiver deleted by its owner leaves the table at once.
    connect(tranceiver, &QObject::destroyed, this, [this, channelId] {
        if (m_hubChannels.contains(channelId) && !m_hubChannels.value(channelId))
            m_hubChannels.remove(channelId);
    });
    m_hubChannels.insert(channelId, tranceiver);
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
    for (ushort channelId : m_hubChannels.keys())
        endHubChannel(channelId);
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Connection Error"),
                                tr("VU applications were closed due to lost connection."), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void MainWindow::socketNewConnection()
{
    qDebug() << "INCOMING!";
    while (m_debugServer && m_debugServer->hasPendingConnections()) {
        QTcpSocket* socket = m_debugServer->nextPendingConnection();
        auto* tranceiver = new SocketTranceiver(socket, this);
        connect(tranceiver, &AppTranceiver::appTypeChanged, this, &MainWindow::tranceiverAppTypeChanged);
    }
}

void MainWindow::socketAcceptError()
{
    qWarning() << "MainWindow::socketAcceptError() -" << (m_debugServer ? m_debugServer->errorString() : QString());
}

void MainWindow::tranceiverAppTypeChanged(AppTranceiver::AppType type)
{
    auto* tranceiver = qobject_cast<AppTranceiver*>(sender());
    if (!tranceiver)
        return;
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
        tranceiver->deleteLater();
        return;
    }
    TaskPageWidget* page = maker(tranceiver, this);
    connect(page, SIGNAL(disconnected()), this, SLOT(appPageDisconnected()));
    page->setAttached(true);
    formAdd(page);
}

void MainWindow::appPageDisconnected()
{
    auto* page = qobject_cast<TaskPageWidget*>(sender());
    if (!page)
        return;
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
    session->deleteLater();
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

    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Information, success ? tr("Password Change Successful") : tr("Password Change Failed"),
        success && message.isEmpty() ? tr("Password changed as requested") : message, QMessageBox::Ok, this);
    box->exec();
    delete box;
    if (success)
        m_mainConnection->setPassword(newPassword);
}
