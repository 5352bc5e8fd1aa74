#pragma once

#include "menu.pb.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>

class AbstractRemoteFileWorker;
class DeferredModals;
class MenuItem;
class FileAnswerStream;
class RemoteFileRequests;
struct HostInfo;

namespace google::protobuf {
class Message;
}

// The client's session with the menu server. It has no socket of its own: every
// envelope it writes leaves as the bytes of messageReady, which the hub link sends as a
// menu frame, and every menu frame the hub link receives comes in through
// processMessage. It logs the user in, lets the release be chosen, and then serves the
// rest of the client: the menu tree, printers, scheduled processes, launching, and the
// remote file requests answered through AbstractRemoteFileWorker.
class MainConnection : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Disconnected = 0,
        Connecting = 1,
        Authenticating = 2,
        AuthenticationFailed = 3,
        PasswordMustChange = 4,
        WaitingForReleases = 5,
        ChoosingRelease = 6,
        Connected = 7
    };
    Q_ENUM(State)

    struct ReleaseDescriptor
    {
        QString key;
        QString title;
    };
    using ReleaseList = QList<ReleaseDescriptor>;

    struct SchedProcData
    {
        int procNumber = 0;
        QString title;
        QString datetime;
        QString execLine;
    };
    using SchedProcList = QList<SchedProcData>;

    // One remote file request that waits for its answer.
    struct PendingRequest
    {
        enum RequestType
        {
            InfoData = 0,
            Download = 1,
            Rename = 2,
            Copy = 3,
            Delete = 4,
            Print = 5,
            Upload = 7
        };

        QPointer<QObject> worker;
        RequestType type = InfoData;
        QVariant cookie;
        // The directory of a listing or the file of a download; empty otherwise.
        QString name;
        // The local file a download is saved to as it arrives; empty when the requester
        // gets the bytes.
        QString saveTo;
        // The request shows the wait cursor...
        bool busy = false;
        // ...until this time (milliseconds since the epoch): an answer that never comes
        // must not keep the cursor on every later request.
        qint64 busyUntil = 0;
    };

    explicit MainConnection(QObject* parent = nullptr);
    ~MainConnection() override;

    // Log-in and release choice.
    void setCredentials(const QString& user, const QString& password);
    void setPassword(const QString& newPassword);
    void setIpAddress(const QString& localAddress, const QString& publicAddress);
    // Accepted only while the release is being chosen; the menu link may have dropped
    // while the chooser was open.
    void setRelease(const ReleaseDescriptor& release);
    void startConnection();
    void destroyConnection();
    void sendEnvelope(Menu::Envelope& envelope);
    void setNewState(State state);

    // Written by the hub link before it starts the session.
    void setHostInfo(HostInfo* hostInfo) { m_hostInfo = hostInfo; }
    void setClientPort(quint16 port) { m_clientPort = port; }

    // Menu, printers, scheduled processes.
    void requestMenuData();
    void requestPrinterData();
    void sendSchedProcMsg();
    // The most one menu tree may hold: its entries, and the characters of their own keys
    // (path, or title without one) in all. A college's whole menu has some thousands of
    // entries with short keys; compression lets a frame of a few kilobytes describe
    // millions of entries, which would exhaust memory and hold the GUI thread while built.
    struct MenuTreeBound
    {
        qint64 nodes;
        qint64 keyLength;
    };
    static constexpr MenuTreeBound MaxMenuTree { 100000, 16 * 1024 * 1024 };
    // The most entries a listing, the printer list, the scheduled-process list and the
    // release list may hold. An empty entry is two bytes on the wire and compression lets
    // a frame of a few kilobytes carry millions of them; parsed whole, each would become
    // an object and then a row of a table or list: gigabytes, and a frozen GUI thread. A
    // real folder holds tens of thousands of files at most, a server a few hundred
    // printers or scheduled processes and a handful of releases.
    static constexpr qint64 MaxListing = 250000;
    static constexpr qint64 MaxPrinters = 10000;
    static constexpr qint64 MaxSchedProcs = 10000;
    static constexpr qint64 MaxReleases = 10000;

    // Builds the node for one menu entry and, below it, its whole subtree; the caller
    // owns the result. The node is created under parent (null for the root) but not
    // appended to it. A tree past MaxMenuTree is refused with a warning: null.
    static MenuItem* newMenuItem(const Menu::MenuData& data, MenuItem* parent);
    // A menu caption without its "main menu", "master menu" or "menu" ending and
    // without trailing colons.
    static QString menuTitle(const QString& shortDesc);

    // Remote file requests; the answer goes to worker's matching callback.
    void fileReqInfoData(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& directory,
                         bool includeHidden, const QString& filter);
    void fileReqDownload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename);
    // A download written into the local file localPath (checked and atomic, as
    // LocalFileWrite does) while it arrives; the answer comes through fileRespSave.
    void fileReqSave(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                     const QString& localPath);
    void fileReqRename(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& currentName,
                       const QString& newName);
    void fileReqCopy(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& sourceName,
                     const QString& destName);
    void fileReqDelete(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename);
    void fileReqPrint(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                      const QString& printer, const QString& formType);
    void fileReqUpload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                       const QByteArray& data, bool allowOverwrite, bool allowHidden);
    // How long the menu server may take to answer the connection request, the
    // authentication and the request for the release list: 30 s unless set (the hub link
    // sets it with its own).
    void setStepTimeLimit(int msecs) { m_stepLimitMs = msecs; }
    // How long the session waits, after a fatal status, for the hub to confirm the closed
    // menu connection before it ends without: 3 s unless set.
    void setCloseConfirmLimit(int msecs) { m_closeConfirmLimitMs = msecs; }
    // How long a file request shows the wait cursor (8000 ms).
    void setFileBusyLimit(int msecs);
    int fileBusyLimit() const;

    State state() const { return m_state; }
    QString username() const { return m_username; }
    // Whose session this is: the user name and the host and port it logs in to. The same
    // name on another hub is another account; each account's session is its own.
    QStringList account() const;
    QString password() const { return m_password; }
    ReleaseDescriptor currentRelease() const { return m_currentRelease; }
    int errorNumber() const { return m_errorNumber; }
    QString errorText() const { return m_errorText; }
    QString historyFile() const { return m_historyFile; }
    const QHash<quint32, PendingRequest>& pendingRequests() const;
    QList<QStringList> printers() const { return m_printers; }
    QString defaultPrinter() const { return m_defaultPrinter; }
    bool schedProcListWanted() const { return m_schedProcListWanted; }
    int schedProcCount() const { return m_schedProcCount; }
    QTimer* schedProcTimer() const { return m_schedProcTimer; }
    HostInfo* hostInfo() const { return m_hostInfo; }
    quint16 clientPort() const { return m_clientPort; }
    QString localAddress() const { return m_localAddress; }
    QString publicAddress() const { return m_publicAddress; }

public slots:
    void menuConnected();
    void menuDisconnected(QString errorMessage);
    void processMessage(const char* data, int dataLength);

    // A message offered while it arrives (see FrameReader::BodyTap): the bytes held,
    // its length and how many bytes were taken before. A file saved to a local name is
    // written as it comes. Returns how many held bytes were taken, or -1 when the message
    // is to be read whole.
    int offerArriving(const char* data, int size, qint64 length, qint64 taken);
    // The message whose bytes were taken while it arrived is complete; rest is what was
    // not taken.
    void finishArrived(const char* rest, int size);
    // The link went while such a message arrived: nothing of it is kept.
    void abandonArriving();

    void sendLaunchItem(QString menuPath);
    void requestSchedProcData();
    void refreshSchedProcIndicator();
    void removeScheduledProcess(int procId);

signals:
    void stateChanged(MainConnection::State state);
    void usernameConfirmed(QString username);
    void errorTextChanged(QString errorText);
    void disconnected();
    void connecting();
    void authenticating();
    void authenticationFailed(int errorNumber, QString errorMessage);
    void connectionFailed(QString errorMessage);
    void passwordNeedsChanged();
    void releaseListRcvd(MainConnection::ReleaseList releases);
    void connected();
    void statusMessage(Menu::StatusMessage_Type type, QString text);
    void schedProcListReceived(MainConnection::SchedProcList procList);
    void menuReceived(MenuItem* rootMenuItem);
    // The server asks for a web page inside the client: the program's menu path, the page's
    // title and its address.
    void launchWeb(QString menuPath, QString pageTitle, QUrl url);
    void scheduledProcessCountChanged(int processCount);
    void requestConnectionState(bool connect);
    void messageReady(QByteArray data);
    // A step of the log-in got no answer in time, or an answer that had to be refused;
    // text says which. The hub link closes.
    void loginStepFailed(QString text);

private slots:
    void mh_handshake(const google::protobuf::Message& message);
    void mh_statusmessage(const google::protobuf::Message& message);
    void mh_file(const google::protobuf::Message& message);
    void mh_releaselist(const google::protobuf::Message& message);
    void mh_authstatus(const google::protobuf::Message& message);
    void mh_menudata(const google::protobuf::Message& message);
    void mh_schedprocdata(const google::protobuf::Message& message);
    void mh_fileinfodata(const google::protobuf::Message& message);
    void mh_printerdata(const google::protobuf::Message& message);
    void mh_fileoperationresponse(const google::protobuf::Message& message);
    void mh_historyfile(const google::protobuf::Message& message);
    void mh_launchurl(const google::protobuf::Message& message);
    void mh_schedproccount(const google::protobuf::Message& message);

    void schedProcPollDue();

private:
    // Refuses, before it is parsed, a message with more entries than its bound (the menu
    // tree, a listing, the printers, the scheduled processes, the releases), with a warning
    // and the answer a refusal gets; true when it was refused.
    bool refuseOversized(const char* data, int dataLength);
    void applyRelease(const ReleaseDescriptor& release);
    void sendClientPort();
    void setSchedProcCount(int count);

    State m_state = Disconnected;
    QString m_username;
    QString m_password;
    ReleaseDescriptor m_currentRelease;
    int m_errorNumber = 0;
    QString m_errorText;
    QString m_historyFile;
    QList<QStringList> m_printers;
    QString m_defaultPrinter;
    bool m_schedProcListWanted = false;
    int m_schedProcCount = 0;
    QPointer<QTimer> m_schedProcTimer;
    HostInfo* m_hostInfo = nullptr;
    quint16 m_clientPort = 0;
    QString m_localAddress;
    QString m_publicAddress;
    // The remote-file requests and their answers.
    std::unique_ptr<RemoteFileRequests> m_files;
    // A message with a file being saved while it arrives.
    std::unique_ptr<FileAnswerStream> m_arriving;
    // The text of a fatal status until the hub confirms the menu connection closed.
    QString m_fatalText;
    // host:port of the host the current release was chosen on.
    QString m_releaseHost;
    QTimer* m_stepTimer = nullptr;
    int m_stepLimitMs = 30000;
    // Boxes asked for by menu messages, shown from the event loop.
    DeferredModals* m_modals = nullptr;
    QTimer* m_closeConfirmTimer = nullptr;
    int m_closeConfirmLimitMs = 3000;
};

Q_DECLARE_METATYPE(MainConnection::ReleaseDescriptor)
Q_DECLARE_METATYPE(MainConnection::ReleaseList)
Q_DECLARE_METATYPE(MainConnection::SchedProcData)
Q_DECLARE_METATYPE(MainConnection::SchedProcList)
Q_DECLARE_METATYPE(Menu::StatusMessage_Type)
