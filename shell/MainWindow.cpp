#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "connection/HostInfo.h"
#include "connection/MainConnection.h"
#include "settings/SettingsManager.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_mainConnection(mainConnection)
    , m_debugServer(debugServer)
{
    ui->setupUi(this);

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

MainWindow::~MainWindow() = default;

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
}

void MainWindow::hubChannelMessageRcvd(ushort channelId, const char* data, int dataLength) { }

void MainWindow::destroyHubConnections() { }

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
