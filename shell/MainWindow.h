#pragma once

#include "connection/AbstractRemoteFileWorker.h"
#include "connection/MainConnection.h"
#include "shell/MenuItem.h"

#include <QByteArray>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QPrinter>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class BrowserWidget;
class FileBrowser;
class HomePageWidget;
class QWebEngineProfile;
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
// asks the menu server to launch. It opens the menu server's web pages as browser pages,
// keeps the single file browser, chooses the viewer for data sent for viewing, prints
// plain texts through one queue and opens the help. The application channels are not
// here yet; the channel slots accept and drop what they receive until then.
class MainWindow : public QMainWindow, public AbstractRemoteFileWorker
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

    // The single file browser, made (hidden) on first use.
    FileBrowser* fileBrowser();
    // Plain texts are printed on this printer.
    QPrinter* printer() { return &m_printer; }
    QWebEngineProfile* webProfile() const { return m_webProfile; }

    // The address help opens when a help request names none.
    static const char* const defaultHelpUrl;

    void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error) override;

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
    void filebrowserBatchPrint(bool batchInProgress);
    // Shows data in the viewer that fits them: PDF, image, or text (internal or the
    // user's external viewer).
    void viewData(QString title, QByteArray data);
    // Queues the text and, unless a print run is under way, prints the queue.
    void printDocument(QString text);
    // An empty address opens the default help address.
    void displayHelpTopic(QString url);
    void displayHelpTopic();

private slots:
    void menuItemSelected(QModelIndex index);
    void passwordChangeRequested(QString currentPassword, QString newPassword);
    void schedProcListReceived(MainConnection::SchedProcList procList);
    BrowserWidget* launchInternalBrowser(QString menuTitle);
    void menuHistoryRequested();
    void filesActivated();

private:
    void viewImage(const QString& fileName, const QByteArray& data);
    void viewText(const QString& fileName, const QByteArray& data);
    void showUnableToView(const QString& text);
    void printQueue();

    QScopedPointer<Ui::MainWindow> ui;
    MainConnection* m_mainConnection;
    QTcpServer* m_debugServer;
    QScopedPointer<MenuItemModel> m_menuModel;
    HomePageWidget* m_homePage = nullptr;
    QString m_pendingNewPassword;
    QPointer<FileBrowser> m_fileBrowser;
    QPrinter m_printer { QPrinter::ScreenResolution };
    bool m_batchPrintRunning = false;
    bool m_batchPrintDialogAccepted = false;
    QStringList m_printQueue;
    QWebEngineProfile* m_webProfile = nullptr;
};
