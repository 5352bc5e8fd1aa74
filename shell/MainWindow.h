#pragma once

#include "base/BoundedImageReader.h"
#include "classic/PageHost.h"
#include "connection/AppTranceiver.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "files/WebPagesLoader.h"
#include "shell/MenuItemModel.h"
#include "shell/SessionWindows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QPrinter>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

class ApplicationConnection;
class BrowserWidget;
class ChannelTranceiver;
class ClassicApplicationWidget;
class DeferredModals;
class FileBrowser;
class HomePageWidget;
class QCloseEvent;
class QEvent;
class QPrintDialog;
class QWebEngineProfile;
class SettingsDialog;
class QTcpServer;
class TaskManager;
class TaskPageWidget;
class WebContext;

namespace Ui {
class MainWindow;
}

// The client's main window as far as logging in needs it: the start-up controller creates
// it once the menu connection is connected, hides, disables and shows it, and wires the
// hub connection's channel and password signals to it. It holds the task bar, whose
// scheduled-process button asks the menu connection for the list and whose badge follows
// the server's count, and the home page over the menu model, whose chosen programs it
// asks the menu server to launch. Every application channel (a hub channel or a local
// debug connection) becomes a session or a task page of the kind its handshake names; the
// window keeps the hub channels by id and the sessions, and deletes the sessions first
// when it goes; it is the host of the sessions' form pages. It opens the menu server's
// web pages as browser pages, keeps the single file browser, chooses the viewer for data
// sent for viewing, prints plain texts through one queue and opens the help.
//
// It is one user's session: made for the account that logged in, it holds everything
// that account opened, and goes whole when another account logs in. While the link is
// down its windows are hidden; the same account gets them back.
class MainWindow : public QMainWindow, public AbstractRemoteFileWorker, public PageHost
{
    Q_OBJECT
public:
    // The most application channels open at once on the hub link. A user works in a few
    // applications at a time, each on a channel of its own; every channel may become a
    // session with its page, so a hub that opens channels without end would hold the
    // client's memory without bound. A channel past this is refused (and logged): nothing
    // is made for it and what arrives on it is dropped.
    static constexpr int MaxHubChannels = 100;

    // Neither the menu connection nor the debug listener (which may be null) is owned.
    MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent = nullptr);
    ~MainWindow() override;

    TaskManager* taskManager() const;
    HomePageWidget* homePage() const { return m_homePage; }
    // The account whose session this is (MainConnection::account), as it logged in.
    QStringList account() const { return m_account; }

    // The link is down: every window of the session leaves the screen (this one, its
    // viewers, pages, file browser and settings dialog), and what it was about to show
    // waits. Its modal questions are the caller's to end.
    void suspendSession();
    // The same account is back: what suspendSession took off the screen comes back.
    void resumeSession();
    bool isSessionSuspended() const { return m_windows.isHidden(); }
    // The viewers shown and not closed yet.
    QList<QWidget*> viewers() const { return m_windows.viewers(); }
    // The menu the server sent, for look-ups of titles by path.
    MenuItemModel* menuModel() const { return m_menuModel.data(); }

    // A classic application's form page, attached, a child of this window, whose help
    // requests open the help.
    ClassicApplicationWidget* newAppWidget(unsigned int windowId, const QString& appName, bool soloApp) override;
    // Puts a page on the task bar (nothing for null).
    void formAdd(TaskPageWidget* page) override;
    // Takes a page off the task bar, at once or after a short delay (nothing for null).
    void formRemove(TaskPageWidget* page, bool delayed) override;
    void reattachForm(TaskPageWidget* page) override;
    // The title of the menu entry of a path; null when the menu has none.
    QString menuTitle(const QString& menuPath) const override;
    QList<ApplicationConnection*> sessions() const;
    ChannelTranceiver* hubChannel(ushort channelId) const;

    // The single file browser, made (hidden) on first use.
    FileBrowser* fileBrowser();
    // Plain texts are printed on this printer.
    QPrinter* printer() { return &m_printer; }
    // The web profile once the first web page has made it, else null.
    QWebEngineProfile* webProfile() const;
    // What the user's web pages share, made with the first web page or here; null where
    // the web pages' library cannot be loaded. Making it starts no web engine.
    QSharedPointer<WebContext> webContext();

    // The address help opens when a help request names none.
    static const char* const defaultHelpUrl;
    // How many web pages that the server asked for may be open at a time. Each is a task
    // page with a web page of its own, and a user opens reports one at a time, on purpose;
    // a server that sends address after address is refused beyond this. Pages that pages
    // open have a bound of their own.
    static constexpr int MaxServerWebPages = 30;

    void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error) override;

    // How an accepted close ends the application; QCoreApplication::quit unless the
    // start-up controller routes it through its own way of ending.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

signals:
    // The hub link was lost while applications ran; they are closed now.
    void applicationsClosed();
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
    // The same, once the message that brought the data has been handled.
    void viewDataLater(QString title, QByteArray data);
    // Queues the text and, unless a print run is under way, prints the queue.
    void printDocument(QString text);
    // An empty address opens the default help address.
    void displayHelpTopic(QString url);
    void displayHelpTopic();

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
    BrowserWidget* launchInternalBrowser(QString menuPath);
    // A web page the server asked for, on a new browser page.
    void showWebPage(const QString& menuPath, const QString& pageTitle, const QUrl& url);
    void menuHistoryRequested();
    void filesActivated();
    void launchUserSettings();
    void schedProcListReceived(MainConnection::SchedProcList procList);

private:
    // Ends a hub channel: it leaves the table, then its session or page ends with it.
    void endHubChannel(ushort channelId);
    void viewImage(const QString& fileName, const QByteArray& data, const BoundedImageReader::Result& read);
    void viewText(const QString& fileName, const QByteArray& data);
    void showUnableToView(const QString& text);
    // Says, once while it is shown, that no more web pages from the server may open.
    void tellWebPageLimit();
    void printQueue();
    // Wires a new channel's transport to the window until its handshake names its kind.
    void adoptTranceiver(AppTranceiver* tranceiver);
    // Asks whether to quit while classic applications run; true when the user insists.
    bool confirmForceQuit();
    void logFocusChain();

    QScopedPointer<Ui::MainWindow> ui;
    MainConnection* m_mainConnection;
    QStringList m_account;
    // The user's name as logged in; the menu connection's may change while the link is
    // down and the log-in dialog asks.
    QString m_userName;
    QTcpServer* m_debugServer;
    QScopedPointer<MenuItemModel> m_menuModel;
    HomePageWidget* m_homePage = nullptr;
    QList<QPointer<ApplicationConnection>> m_sessions;
    QHash<ushort, QPointer<ChannelTranceiver>> m_hubChannels;
    // The terminal and dictionary-editor pages made here, detached ones included.
    QList<QPointer<TaskPageWidget>> m_appPages;
    // The single file browser and settings dialog, made on first use.
    QPointer<FileBrowser> m_fileBrowser;
    QPointer<SettingsDialog> m_settingsDialog;
    QString m_pendingNewPassword;
    // Boxes asked for while a network message is handled, shown from the event loop.
    DeferredModals* m_modals = nullptr;
    std::function<void()> m_quit;
    QPrinter m_printer { QPrinter::ScreenResolution };
    // The print dialog while it waits. It sets up m_printer, so it goes before the window.
    QPointer<QPrintDialog> m_printDialog;
    bool m_batchPrintRunning = false;
    bool m_batchPrintDialogAccepted = false;
    QStringList m_printQueue;
    // The web pages' library, loaded when the first web page opens.
    WebPagesLoader m_webPages;
    // Made with the first web page and shared with every web page, so the web profile goes
    // after the last of them.
    QSharedPointer<WebContext> m_webContext;
    // The web pages that the server asked for, each with the pages it opened, while any of
    // them is open (MaxServerWebPages): their family anchors (BrowserWidget::familyAnchor).
    QList<QPointer<QObject>> m_serverWebPages;
    // Whether the box that says so waits or is open: refusals meanwhile are only logged.
    bool m_webPageLimitTold = false;
    // The viewers, and the windows hidden while the link is down.
    SessionWindows m_windows;
};
