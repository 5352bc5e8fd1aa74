#pragma once

#include "connection/HostInfo.h"
#include "connection/MainConnection.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class BuiltInFonts;
class DeferredModals;
class HubConnection;
class LoginDialog;
class MainWindow;
class QDialog;
class QMessageBox;
class QTcpServer;
class UpdateDownload;

// The start-up controller: the one object main() creates before the event loop runs. It
// loads the fonts and the style, owns the hub connection (which owns the menu connection),
// reads the command line, opens the local debug listener, leads the user through log-in,
// password change and release choice, and creates the main window once the menu
// connection is connected. When the hub offers a newer client and the user takes it, it
// downloads the installer into the user's own update folder and starts it as the client
// quits.
class Runner : public QObject
{
    Q_OBJECT
public:
    explicit Runner(QObject* parent = nullptr);
    ~Runner() override;

    // The arguments run() parses; the application's own when none were set before the
    // event loop started.
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    // Every way this road ends the process goes through here (QCoreApplication::quit
    // unless replaced), so that tests can see it without ending their own event loop.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

    HubConnection* hubConnection() const { return m_hub; }
    MainConnection* mainConnection() const;
    LoginDialog* loginDialog() const;
    MainWindow* mainWindow() const;
    QTcpServer* debugServer() const { return m_debugServer; }
    BuiltInFonts* builtInFonts() const { return m_fonts; }
    QString commandLineHost() const { return m_host; }
    quint16 commandLinePort() const { return m_port; }
    const HostInfo& hostInfo() const { return m_hostInfo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void run();
    void promptForCredentials();
    void loginDialogAccepted();
    void loginDialogRejected();
    void authenticationFailed(int errorNumber, QString errorMessage);
    void connectionConnected();
    void connectionConnecting();
    void connectionPasswordNeedsChanged();
    void releaseList(MainConnection::ReleaseList list);
    void receivedStatusMessage(Menu::StatusMessage_Type type, QString text);
    void downloadUpdate(QString installerUrl);

private:
    void instantiateLoginDialog();
    // The session leaves the screen for the log-in dialog: its modal questions end as
    // cancelled, and its windows are hidden until its account logs in again.
    void suspendSession();
    // Says, with the log-in dialog, that the lost link closed the applications.
    void tellApplicationsClosed();
    void placeLostLinkBox();
    // Reads the host list: from the command line when a host was given there, else from
    // the host list file; empty when the file offers no host.
    QList<HostInfo> hostList() const;
    void showInvalidConfiguration();
    // What is wrong with a host that cannot be connected to, for the log.
    QString invalidHostReason(const HostInfo& host) const;
    void passwordChangeResult(bool success, QString message);
    // The menu connection closed for good while the hub link stays up (a fatal status): the
    // user goes back to the log-in, told why.
    void menuConnectionFailed(const QString& errorMessage);
    // True while the menu connection still waits for what a modal box of this road was
    // asking: the hub may have dropped, or the menu connection moved on, while it was open.
    bool menuStillIn(MainConnection::State state) const;
    // Asks the user one question of the log-in road: runs the dialog modally, hands it to
    // takeAnswers while it still lives, and deletes it. False when the log-in it asked for
    // is over: the question was abandoned while open, or the menu connection is no longer
    // in askedIn (the hub dropped, or the connection moved on).
    bool ask(QDialog* dialog, MainConnection::State askedIn, int* result = nullptr,
             const std::function<void(QDialog*)>& takeAnswers = {});
    // Closes the chooser, password dialog or password-result box that waits for the user:
    // the log-in it belonged to is over.
    void abandonOpenChoices();
    // Opens a question of the log-in road from the event loop, unless the log-in it belongs
    // to is over by then.
    void askLater(const QString& what, const std::function<void()>& question);
    // The hub did not answer a password change of the log-in road within the step limit.
    void passwordAnswerTimedOut();
    void quit();

    // The update download: the installer is started as the client quits.
    void installerReady(const QString& path);
    void showDownloadFailure(const QString& details);
    static void startInstaller(const QString& path);

    // The client update's download, a child.
    UpdateDownload* m_download;
    // The client's own font faces, a child.
    BuiltInFonts* m_fonts = nullptr;
    HubConnection* m_hub = nullptr;
    QPointer<MainWindow> m_mainWindow;
    QTcpServer* m_debugServer = nullptr;
    QPointer<LoginDialog> m_loginDialog;
    // The message that the lost link closed the applications; it goes with the log-in
    // dialog, when someone logs in.
    QPointer<QMessageBox> m_lostLinkBox;
    // The log-in dialog the box keeps its place beside.
    QPointer<QObject> m_lostLinkAnchor;
    QString m_host;
    quint16 m_port = 4433;
    // The --port value as given; null when the option was absent.
    QString m_portText;
    HostInfo m_hostInfo;
    QMetaObject::Connection m_installerStart;

    QStringList m_arguments;
    std::function<void()> m_quit;
    // The chooser, password dialog or password-result box that waits for the user.
    QPointer<QDialog> m_waitingDialog;
    // Counts the questions abandoned, so that one can tell it was while it was open.
    quint64 m_abandonedQuestions = 0;
    QMetaObject::Connection m_passwordResultConnection;
    // Bounds the wait for the hub's answer to the password change of the log-in road.
    QTimer m_passwordAnswerTimer;
    // The questions of the log-in road, each opened from the event loop.
    DeferredModals* m_modals = nullptr;
    QString m_pendingNewPassword;
    // From a log-in's start until the log-in dialog asks again.
    bool m_loginUnderWay = false;
};
