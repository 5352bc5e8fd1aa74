#include "shell/MainWindow.h"

#include "connection/MainConnection.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>

MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , m_mainConnection(mainConnection)
    , m_debugServer(debugServer)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(1152, 864);
    setMinimumSize(750, 550);
    setWindowTitle(tr("Quenmark VU"));
}

MainWindow::~MainWindow() = default;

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
