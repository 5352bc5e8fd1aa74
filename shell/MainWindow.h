#pragma once

#include "connection/MainConnection.h"
#include "shell/MenuItem.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QScopedPointer>
#include <QString>

class HomePageWidget;
class MenuItemModel;
class QTcpServer;
class TaskManager;

namespace Ui {
class MainWindow;
}

// The client's main window as far as logging in needs it: the start-up controller creates
// it once the menu connection is connected, hides, disables and shows it, and wires the
// hub connection's channel and password signals to it. It holds the task bar, whose
// scheduled-process button asks the menu connection for the list and whose badge follows
// the server's count, and the home page over the menu model, whose chosen programs it
// asks the menu server to launch. The application channels are not here yet; the channel
// slots accept and drop what they receive until then.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Neither the menu connection nor the debug listener (which may be null) is owned.
    MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent = nullptr);
    ~MainWindow() override;

    TaskManager* taskManager() const;
    HomePageWidget* homePage() const { return m_homePage; }
    // The menu the server sent, for look-ups of titles by path.
    MenuItemModel* menuModel() const { return m_menuModel.data(); }

signals:
    void menuOptionSelected(QString menuPath);
    void requestChangePassword(QString username, QString oldPassword, QString newPassword);
    void hubChannelMessageSend(ushort channelId, QByteArray data);

public slots:
    void hubChannelState(ushort channelId, bool isConnected);
    void hubChannelMessageRcvd(ushort channelId, const char* data, int dataLength);
    void destroyHubConnections();
    // Answers only a change this window asked for; a result it did not ask for (the
    // log-in road's own expired-password change) is left to whoever asked.
    void changePasswordResult(bool success, QString message);
    // Takes over the tree.
    void setRootMenuItem(MenuItem* rootItem);

private slots:
    void menuItemSelected(QModelIndex index);
    void passwordChangeRequested(QString currentPassword, QString newPassword);
    void schedProcListReceived(MainConnection::SchedProcList procList);

private:
    QScopedPointer<Ui::MainWindow> ui;
    MainConnection* m_mainConnection;
    QTcpServer* m_debugServer;
    QScopedPointer<MenuItemModel> m_menuModel;
    HomePageWidget* m_homePage = nullptr;
    QString m_pendingNewPassword;
};
