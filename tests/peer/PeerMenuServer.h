#pragma once

#include "menu.pb.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class MainConnection;

// The menu server, scripted, for tests. It reads the client's menu envelopes (raw
// payloads, as the hub carries them), checks that they come in the order a menu server
// relies on, and answers: log-in with any status, releases, menu trees, printers,
// scheduled processes, launch addresses, a history-file name, and the seven file
// operations against a small in-memory file tree, one per user name: each log-in works in
// the directory of the user it names. Failures, late answers, answers that never come and
// arbitrary envelopes can be scripted.
//
// Answers leave through payloadReady from the event loop, one payload per envelope and
// in order, as a network would deliver them. Behind the scripted hub connect
// menuPayloadReceived to receivePayload and payloadReady to sendMenuPayload; without a
// hub, attachDirect wires the server to a MainConnection and plays the hub's part of
// opening and closing the menu connection.
class PeerMenuServer : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Listing,
        Download,
        Rename,
        Copy,
        Delete,
        Print,
        Upload
    };
    enum class SuccessField
    {
        Absent,
        False,
        True
    };

    struct AuthAnswer
    {
        Menu::AuthStatus_Status status = Menu::AuthStatus_Status_SUCCESS;
        int pamErrorNumber = 0;
        QString pamErrorMessage;
    };

    struct PrintJob
    {
        QString filename;
        QString printer;
        QString formType;
        bool formTypeSet = false;
    };

    explicit PeerMenuServer(QObject* parent = nullptr);
    ~PeerMenuServer() override;

    // Direct wiring: the client's messageReady comes here, answers go to its
    // processMessage; a request to open the menu connection is answered with
    // menuConnected, a request to close it with menuDisconnected(closeReason).
    void attachDirect(MainConnection* connection);
    void setCloseReason(const QString& reason) { m_closeReason = reason; }
    // Direct mode: the menu connection is lost with this reason (as the hub reports it).
    void dropConnection(const QString& reason);

    // ---- Script ----
    // One answer per authenticate, in order; the last one repeats.
    void setAuthAnswers(const QList<AuthAnswer>& answers) { m_authAnswers = answers; }
    void setReleases(const QList<QPair<QString, QString>>& releases) { m_releases = releases; }
    // A request for the release list is answered (by default), or never.
    void setAnswerReleaseRequests(bool answer) { m_answerReleaseRequests = answer; }
    void setMenu(const Menu::MenuData& menu) { m_menu = menu; }
    void setPrinters(const Menu::PrinterData& printers) { m_printers = printers; }
    void setSchedProcs(const QList<Menu::SchedProcData_SchedProc>& procs) { m_schedProcs = procs; }
    QList<Menu::SchedProcData_SchedProc> schedProcs() const { return m_schedProcs; }
    // Sent right behind every SUCCESS authentication when not empty.
    void setHistoryFileName(const QString& name) { m_historyFileName = name; }
    // Sent in answer to a launch request for menuPath.
    void setLaunchAnswer(const QString& menuPath, const Menu::LaunchUrl& answer) { m_launchAnswers[menuPath] = answer; }
    // The client-port upload carries no request id; the server still answers it (with id 0).
    void setAnswerUploadsWithoutId(bool answer) { m_answerUploadsWithoutId = answer; }

    // ---- File tree: "/"-separated paths from the user's own directory "/" ----
    // The tree below is the one of the user logged in last. Before anyone has logged in it
    // is the tree every user's directory starts as, a copy of it made at the user's first
    // log-in.
    void addDirectory(const QString& path);
    void addFile(const QString& path, const QByteArray& contents);
    // An entry of another kind than folder or file (device, socket, pipe, link,
    // unknown), listed with this size; it has no contents.
    void addEntry(const QString& path, Menu::FileInfoData_FileInfo_FileType type, int size = 0);
    // The date ("MM/dd/yyyy") and time ("hh:mm" or "hh:mm:ss") an entry is listed with;
    // by default "12/31/2023" and "23:59:59".
    void setModified(const QString& path, const QString& date, const QString& time);
    // The folder that a listing of the empty path lists and names (by default "/").
    void setHomeDirectory(const QString& path) { m_homeDirectory = normalise(path); }
    // Removes a folder with everything in it.
    void removeDirectory(const QString& path);
    // An entry listed in the folder exactly as given, whatever its name holds ("..",
    // "a/b", "/tmp/x"), after the tree's own entries. A download of the folder's path
    // joined with the name serves contents.
    void addRawEntry(const QString& folder, const Menu::FileInfoData_FileInfo& entry,
                     const QByteArray& contents = QByteArray());
    // size bytes that depend only on size, for a large file a test or another process
    // can compare with without keeping it.
    static QByteArray patternBytes(int size);
    bool hasFile(const QString& path) const { return m_files.contains(path); }
    bool hasDirectory(const QString& path) const { return m_directories.contains(path); }
    QByteArray fileContents(const QString& path) const { return m_files.value(path); }
    QList<PrintJob> printJobs() const { return m_printJobs; }
    QMap<QString, QByteArray> files() const { return m_files; }
    // The files of a user's own directory, whoever is logged in; a user who never logged
    // in has the tree every user starts with.
    QMap<QString, QByteArray> userFiles(const QString& user) const;
    // Adds a file to a user's own directory, whoever is logged in.
    void addUserFile(const QString& user, const QString& path, const QByteArray& contents);
    // The folders and files of every user's directory in one file, so that a server run
    // by hand keeps what the client wrote across its own restarts. Loading replaces the
    // users' directories; the tree every user starts with is left as it is.
    bool saveFiles(const QString& storePath) const;
    bool loadFiles(const QString& storePath);

    // ---- Failures and timing of file answers ----
    // The next request of that kind fails with this reason and success field.
    void failNext(Kind kind, const QString& failDesc, SuccessField success = SuccessField::False);
    // The next request of that kind is never answered.
    void dropNext(Kind kind) { m_dropNext.insert(kind); }
    // While held, answers to file requests wait in a list instead of leaving.
    void setHoldFileAnswers(bool hold) { m_holdFileAnswers = hold; }
    int heldCount() const { return m_held.size(); }
    // Sends the held answers, last held first when reversed.
    void releaseHeld(bool reversed);

    // ---- Sending ----
    void sendEnvelope(const Menu::Envelope& envelope);
    void sendRaw(const QByteArray& payload);
    void sendStatusMessage(Menu::StatusMessage_Type type, const QString& text);
    void sendSchedProcCount(int count);
    void sendFileOperationResponse(quint32 requestId, const QString& failDesc, SuccessField success);

    // ---- Records ----
    QList<Menu::Envelope> received() const { return m_received; }
    // The received envelopes whose one payload has this field number.
    QList<Menu::Envelope> receivedWith(int fieldNumber) const;
    int countReceived(int fieldNumber) const { return receivedWith(fieldNumber).size(); }
    // Field numbers of the received envelopes, in order.
    QList<int> receivedFields() const;
    void clearReceived() { m_received.clear(); }
    // Every departure from the order and form a menu server relies on.
    QStringList violations() const { return m_violations; }
    int sessionCount() const { return m_sessions; }

public slots:
    void receivePayload(const QByteArray& payload);
    // Forgets the session (not the script, the file tree or the records).
    void resetSession();

signals:
    void payloadReady(const QByteArray& payload);
    void envelopeReceived(int fieldNumber);
    // The client renamed, copied, deleted or uploaded a file.
    void filesChanged();

private:
    enum class Session
    {
        Closed,
        Opened,
        Handshaken,
        AuthFailed,
        PasswordMustChange,
        Authenticated,
        ReleasesSent,
        ReleaseSet
    };

    void violation(const QString& text);
    void queue(const Menu::Envelope& envelope);
    void queueFileAnswer(Kind kind, const Menu::Envelope& envelope);
    void flush();
    bool takeScriptedFailure(Kind kind, quint32 requestId);
    void answerOk(Kind kind, quint32 requestId);
    void answerFail(Kind kind, quint32 requestId, const QString& failDesc);
    void requireFilesAllowed(const char* what);
    // Why a rename or copy from one file to another is refused; empty when it is not.
    QString moveProblem(const QString& from, const QString& to) const;
    static QString normalise(const QString& path);
    static QString parentOf(const QString& path);
    static QString nameOf(const QString& path);
    void stamp(Menu::FileInfoData_FileInfo* info, const QString& path) const;

    // What one user's directory holds.
    struct OtherEntry
    {
        Menu::FileInfoData_FileInfo_FileType type;
        int size;
    };
    struct RawEntry
    {
        QString folder;
        Menu::FileInfoData_FileInfo entry;
        QByteArray contents;
    };
    struct Tree
    {
        QMap<QString, QByteArray> files;
        QSet<QString> directories;
        QMap<QString, OtherEntry> otherEntries;
        QMap<QString, QPair<QString, QString>> modified;
        QList<RawEntry> rawEntries;
    };
    Tree takeTree();
    void putTree(Tree tree);
    // Makes the user's directory the tree in use; a user seen for the first time starts
    // with a copy of the tree set up before anyone logged in. No user: that tree itself.
    void enterDirectoryOf(const std::optional<QString>& user);
    // The tree of a user other than the one logged in, as enterDirectoryOf would make it.
    Tree treeOf(const QString& user) const;

    void handle(const Menu::Envelope& envelope, int field);
    void onHandshake(const Menu::Handshake& handshake);
    void onAuthenticate(const Menu::Authenticate& authenticate);
    void onListing(const Menu::FileInfoDataRequest& request);
    void onDownload(const Menu::FileRequest& request);
    void onRename(const Menu::RenameFile& request);
    void onCopy(const Menu::CopyFile& request);
    void onDelete(const Menu::DeleteFile& request);
    void onPrint(const Menu::PrintFile& request);
    void onUpload(const Menu::File& file);

    QPointer<MainConnection> m_direct;
    QString m_closeReason = QStringLiteral("Menu connection closed");
    Session m_session = Session::Opened;
    int m_sessions = 0;
    int m_authCount = 0;

    QList<AuthAnswer> m_authAnswers;
    QList<QPair<QString, QString>> m_releases;
    bool m_answerReleaseRequests = true;
    Menu::MenuData m_menu;
    Menu::PrinterData m_printers;
    QList<Menu::SchedProcData_SchedProc> m_schedProcs;
    QString m_historyFileName;
    QMap<QString, Menu::LaunchUrl> m_launchAnswers;
    bool m_answerUploadsWithoutId = true;

    // The tree in use: the directory of m_treeUser.
    QMap<QString, QByteArray> m_files;
    QSet<QString> m_directories;
    QMap<QString, OtherEntry> m_otherEntries;
    QMap<QString, QPair<QString, QString>> m_modified;
    QList<RawEntry> m_rawEntries;
    // Whose directory the tree in use is; none before anyone logged in.
    std::optional<QString> m_treeUser;
    // The directories of the other users, and the tree every user starts with.
    QMap<QString, Tree> m_userTrees;
    Tree m_newUserTree;
    QString m_homeDirectory = QStringLiteral("/");
    QList<PrintJob> m_printJobs;

    struct Failure
    {
        QString failDesc;
        SuccessField success;
    };
    QMap<Kind, QList<Failure>> m_failures;
    QSet<Kind> m_dropNext;
    bool m_holdFileAnswers = false;
    QList<QByteArray> m_held;

    QList<QByteArray> m_outgoing;
    bool m_flushQueued = false;

    QList<Menu::Envelope> m_received;
    QStringList m_violations;
};

inline uint qHash(PeerMenuServer::Kind kind, uint seed = 0)
{
    return ::qHash(static_cast<int>(kind), seed);
}
