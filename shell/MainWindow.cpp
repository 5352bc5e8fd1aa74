#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "connection/MainConnection.h"
#include "shell/TaskManager.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>

MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_mainConnection(mainConnection)
    , m_debugServer(debugServer)
{
    ui->setupUi(this);

    connect(ui->taskManager, &TaskManager::schedProcActivated, m_mainConnection, &MainConnection::requestSchedProcData);
    connect(m_mainConnection, &MainConnection::scheduledProcessCountChanged, ui->taskManager,
            &TaskManager::setScheduledTaskCount);
    ui->taskManager->setScheduledTaskCount(m_mainConnection->schedProcCount());
}

MainWindow::~MainWindow() = default;

TaskManager* MainWindow::taskManager() const
{
    return ui->taskManager;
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
