#pragma once

#include "connection/AppTranceiver.h"
#include "connection/MainConnection.h"
#include "shell/MenuItem.h"
#include "shell/MenuItemModel.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>

class ApplicationConnection;
class ChannelTranceiver;
class ClassicApplicationWidget;
class HomePageWidget;
class QCloseEvent;
class QEvent;
class QTcpServer;
class TaskManager;
class TaskPageWidget;

namespace Ui {
class MainWindow;
}

// The client's main window as far as logging in needs it: the start-up controller creates
// it once the menu connection is connected, hides, disables and shows it, and wires the
// hub connection's channel and password signals to it. It holds the task bar, whose
// scheduled-process button asks the menu connection for the list and whose badge follows
// the server's count, and the home page over the menu model, whose chosen programs it
// asks the menu server to launch. Every application channel (a hub channel or a local
// debug connection) becomes a session or a task page of the kind its handshake names;
// the window keeps the hub channels by id and the sessions, and deletes the sessions
// first when it goes.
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

    // A classic application's form page, attached, a child of this window.
    ClassicApplicationWidget* newAppWidget(unsigned int windowId, const QString& appName, bool soloApp);
    // Puts a page on the task bar (nothing for null).
    void formAdd(TaskPageWidget* page);
    // Takes a page off the task bar, at once or after a short delay (nothing for null).
    void formRemove(TaskPageWidget* page, bool delayed);
    QList<ApplicationConnection*> sessions() const;
    ChannelTranceiver* hubChannel(ushort channelId) const;

    // How an accepted close ends the application; QCoreApplication::quit unless the
    // start-up controller routes it through its own way of ending.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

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
    void displayHelpTopic(QString url);
    // Takes over the tree.
    void setRootMenuItem(MenuItem* rootItem);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void menuItemSelected(QModelIndex index);
    void socketNewConnection();
    void socketAcceptError(QAbstractSocket::SocketError socketError);
    void connectionDisconnected();
    void tranceiverAppTypeChanged(AppTranceiver::AppType type);
    void passwordChangeRequested(QString currentPassword, QString newPassword);
    void taskmanagerModal(bool modal);
    void appPageDisconnected();
    void schedProcListReceived(MainConnection::SchedProcList procList);

private:
    // Ends a hub channel: it leaves the table, then its session or page ends with it.
    void endHubChannel(ushort channelId);
    // Wires a new channel's transport to the window until its handshake names its kind.
    void adoptTranceiver(AppTranceiver* tranceiver);
    // Asks whether to quit while classic applications run; true when the user insists.
    bool confirmForceQuit();
    void logFocusChain();

    QScopedPointer<Ui::MainWindow> ui;
    MainConnection* m_mainConnection;
    QTcpServer* m_debugServer;
    QScopedPointer<MenuItemModel> m_menuModel;
    HomePageWidget* m_homePage = nullptr;
    QList<QPointer<ApplicationConnection>> m_sessions;
    QHash<ushort, QPointer<ChannelTranceiver>> m_hubChannels;
    // The terminal and dictionary-editor pages made here, detached ones included.
    QList<QPointer<TaskPageWidget>> m_appPages;
    // The single file browser and settings dialog; neither is made here yet, and both
    // stay null until their windows exist.
    QPointer<QWidget> m_fileBrowser;
    QPointer<QWidget> m_settingsDialog;
    QString m_pendingNewPassword;
    std::function<void()> m_quit;
};
