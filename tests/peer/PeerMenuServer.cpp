/*
 * Answers a client's menu protocol from scripted data and an in-memory file tree. A payload comes
 * in through receivePayload, which parses and records it and passes its fields to handle; answers
 * go through queue, sendRaw and flush and leave as payloadReady, one per turn of the event loop.
 * Answers to file requests take queueFileAnswer, which can hold them until releaseHeld. m_session
 * follows the order of handshake, log-in, release list and chosen release, and a breach is noted
 * as a violation rather than refused. The tree in use belongs to the user named at the latest
 * log-in and is swapped by enterDirectoryOf.
 */
#include "PeerMenuServer.h"

#include "connection/MainConnection.h"
#include "connection/ProtocolUtil.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTimer>

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString fromWire(const std::string& text)
{
    return Protocol::fromLatin1(text);
}

std::string toWire(const QString& text)
{
    return Protocol::toLatin1(text);
}

// Field numbers of the client's messages.
enum : int
{
    // These must equal the field numbers of Menu::Envelope, since handle switches on the number
    // that reflection reports.
    FHandshake = 1,
    // Used in both directions: an upload from the client, and the answer to a download.
    FFile = 5,
    FAuthenticate = 2001,
    FReleaseDataRequest = 2002,
    FMenuDataRequest = 2004,
    FRemoveSchedProc = 2005,
    FSchedProcDataRequest = 2006,
    FSetRelease = 2008,
    FLaunchItem = 2009,
    FFileInfoDataRequest = 2010,
    FFileRequest = 2011,
    FPrinterDataRequest = 2012,
    FRenameFile = 3001,
    FCopyFile = 3002,
    FDeleteFile = 3003,
    FPrintFile = 3004,
};

} // namespace

PeerMenuServer::PeerMenuServer(QObject* parent)
    : QObject(parent)
{
    // The root has to be there from the start, because addDirectory stops below it and does not
    // insert it.
    m_directories.insert(QStringLiteral("/"));
}

PeerMenuServer::~PeerMenuServer() = default;

// Joins the server to a MainConnection in the same process, with payloads passed by signals. The
// connection is the context of the payloadReady lambda, so deliveries end when it is destroyed.
void PeerMenuServer::attachDirect(MainConnection* connection)
{
    m_direct = connection;
    connect(connection, &MainConnection::messageReady, this, &PeerMenuServer::receivePayload);
    connect(this, &PeerMenuServer::payloadReady, connection, [connection](const QByteArray& payload) {
        connection->processMessage(payload.constData(), payload.size());
    });
    connect(connection, &MainConnection::requestConnectionState, this, [this](bool connect) {
        // The hub answers a request to open or close the menu connection a little later.
        QTimer::singleShot(0, this, [this, connect] {
            if (!m_direct)
                return;
            if (connect) {
                resetSession();
                m_session = Session::Opened;
                m_direct->menuConnected();
            } else {
                m_session = Session::Closed;
                m_direct->menuDisconnected(m_closeReason);
            }
        });
    });
}

// Answers still queued are lost with the link, while held ones, the files and the records stay. A
// flush already scheduled finds the queue empty and does nothing.
void PeerMenuServer::dropConnection(const QString& reason)
{
    m_session = Session::Closed;
    m_outgoing.clear();
    if (m_direct)
        m_direct->menuDisconnected(reason);
}

// Resets the protocol state alone; files, records, scripted failures and held answers carry over
// to the next session.
void PeerMenuServer::resetSession()
{
    m_session = Session::Closed;
}

// Inserts the folder and those above it: "/a/b/c" adds "/a/b/c", "/a/b" and "/a". The loop ends
// because parentOf shortens the path until it is "/".
void PeerMenuServer::addDirectory(const QString& path)
{
    QString dir = normalise(path);
    while (dir != QLatin1String("/")) {
        m_directories.insert(dir);
        dir = parentOf(dir);
    }
}

// Makes the folders above as needed and replaces a file of the same path. Unlike a change asked
// for by the client, this does not emit filesChanged.
void PeerMenuServer::addFile(const QString& path, const QByteArray& contents)
{
    const QString file = normalise(path);
    addDirectory(parentOf(file));
    m_files.insert(file, contents);
}

// The entry shows up in listings with the given type and size, but it has no contents: rename,
// copy, delete and print look in m_files and do not find it there.
void PeerMenuServer::addEntry(const QString& path, Menu::FileInfoData_FileInfo_FileType type, int size)
{
    const QString entry = normalise(path);
    addDirectory(parentOf(entry));
    m_otherEntries.insert(entry, OtherEntry { type, size });
}

// Kept by path and apart from the files, so it can be set before the file exists and works for
// folders as well.
void PeerMenuServer::setModified(const QString& path, const QString& date, const QString& time)
{
    m_modified.insert(normalise(path), qMakePair(date, time));
}

void PeerMenuServer::removeDirectory(const QString& path)
{
    const QString dir = normalise(path);
    // The slash at the end keeps neighbours apart: removing "/a" takes "/a/x" but leaves "/ab".
    const QString inside = dir + QLatin1Char('/');
    const auto within = [&](const QString& entry) { return entry == dir || entry.startsWith(inside); };
    // erase() returns the next element, so the iterator is advanced by hand just when the entry
    // stays.
    for (auto it = m_directories.begin(); it != m_directories.end();)
        it = within(*it) ? m_directories.erase(it) : std::next(it);
    for (auto it = m_files.begin(); it != m_files.end();)
        it = within(it.key()) ? m_files.erase(it) : std::next(it);
    for (auto it = m_otherEntries.begin(); it != m_otherEntries.end();)
        it = within(it.key()) ? m_otherEntries.erase(it) : std::next(it);
}

// The bytes depend on the size alone, so the same content can be made again to compare with.
QByteArray PeerMenuServer::patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Written through the plain pointer: the array's checked element access costs many
    // times the pattern itself for hundreds of megabytes in a build without optimisation.
    char* out = bytes.data();
    // xorshift must not start from 0, where it would stay. With a size of 0 or more the constant
    // leaves the top bit of the seed set, so the state is nonzero.
    quint32 state = 0x9E3779B9u ^ static_cast<quint32>(size);
    for (int i = 0; i < size; ++i) {
        // xorshift32: cheap, and no run of equal bytes that compression or a zeroed page would hide.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The entry is listed exactly as given, without a stamp, a filter or the test for hidden names,
// and its folder is not created. Its contents serve onDownload.
void PeerMenuServer::addRawEntry(const QString& folder, const Menu::FileInfoData_FileInfo& entry,
                                 const QByteArray& contents)
{
    m_rawEntries.append(RawEntry { normalise(folder), entry, contents });
}

void PeerMenuServer::stamp(Menu::FileInfoData_FileInfo* info, const QString& path) const
{
    // A fixed date and time for paths without their own keeps listings the same from run to run.
    const QPair<QString, QString> modified
        = m_modified.value(path, qMakePair(QStringLiteral("12/31/2023"), QStringLiteral("23:59:59")));
    info->set_date(toWire(modified.first));
    info->set_time(toWire(modified.second));
}

namespace {
// What saveFiles writes: a mark, then each user's folders and files.
constexpr quint32 StoreMark = 0x56555046;
// loadFiles accepts this number alone, so it must change whenever the layout of StoredTree does,
// or older stores would be read wrongly.
constexpr quint32 StoreVersion = 2;
using StoredTree = QPair<QSet<QString>, QMap<QString, QByteArray>>;
} // namespace

// Hands over the tree in use and leaves the five containers empty, even without "/", so putTree
// has to follow before a request is served.
PeerMenuServer::Tree PeerMenuServer::takeTree()
{
    Tree tree { std::move(m_files), std::move(m_directories), std::move(m_otherEntries), std::move(m_modified),
                std::move(m_rawEntries) };
    // A moved-from container has no promised contents, so each is cleared explicitly.
    m_files.clear();
    m_directories.clear();
    m_otherEntries.clear();
    m_modified.clear();
    m_rawEntries.clear();
    return tree;
}

void PeerMenuServer::putTree(Tree tree)
{
    m_files = std::move(tree.files);
    m_directories = std::move(tree.directories);
    // Listings and uploads in the root look for "/" in this set, so it is put in whatever the tree
    // brings along.
    m_directories.insert(QStringLiteral("/"));
    m_otherEntries = std::move(tree.otherEntries);
    m_modified = std::move(tree.modified);
    m_rawEntries = std::move(tree.rawEntries);
}

// Puts the tree in use away and brings out the one for user; nullopt means nobody, whose tree is
// the model for new users. Going from nobody to u1, u2 and back to u1: the model moves to
// m_newUserTree and u1 gets a copy; u1's tree goes into m_userTrees and u2 gets a copy of the
// model; then u1 gets its own tree back, changes included.
void PeerMenuServer::enterDirectoryOf(const std::optional<QString>& user)
{
    if (user == m_treeUser)
        return;
    Tree current = takeTree();
    if (m_treeUser)
        m_userTrees.insert(*m_treeUser, std::move(current));
    else
        m_newUserTree = std::move(current);
    m_treeUser = user;
    // take() removes the kept tree, so a user's files are either in use or in m_userTrees, not in
    // both.
    if (user && m_userTrees.contains(*user))
        putTree(m_userTrees.take(*user));
    else
        putTree(m_newUserTree);
}

// Does not cover the user who is logged in, whose tree is in the members; userFiles tests for that
// first.
PeerMenuServer::Tree PeerMenuServer::treeOf(const QString& user) const
{
    const auto kept = m_userTrees.constFind(user);
    if (kept != m_userTrees.constEnd())
        return kept.value();
    // With someone logged in, the model has been moved here. A user not seen before would start
    // with it.
    if (m_treeUser)
        return m_newUserTree;
    // Before anyone logged in, the tree in use is the one every user starts with.
    return Tree { m_files, m_directories, m_otherEntries, m_modified, m_rawEntries };
}

QMap<QString, QByteArray> PeerMenuServer::userFiles(const QString& user) const
{
    return m_treeUser == user ? m_files : treeOf(user).files;
}

// Makes the user's tree the one in use for a moment. A user seen for the first time gets a copy of
// the model now, so later additions to the model no longer reach that user.
void PeerMenuServer::addUserFile(const QString& user, const QString& path, const QByteArray& contents)
{
    const std::optional<QString> loggedIn = m_treeUser;
    enterDirectoryOf(user);
    addFile(path, contents);
    enterDirectoryOf(loggedIn);
}

// Stores folders and files per user. Other entries, raw entries, dates and the model for new users
// are not written.
bool PeerMenuServer::saveFiles(const QString& storePath) const
{
    QMap<QString, StoredTree> users;
    for (auto it = m_userTrees.constBegin(); it != m_userTrees.constEnd(); ++it)
        users.insert(it.key(), StoredTree(it.value().directories, it.value().files));
    if (m_treeUser)
        users.insert(*m_treeUser, StoredTree(m_directories, m_files));
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed save
    // leaves the previous store as it was.
    QSaveFile file(storePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream << StoreMark << StoreVersion << users;
    return stream.status() == QDataStream::Ok && file.commit();
}

// Nothing in memory changes until the whole file has been read without error, so a false return
// leaves the trees as they were.
bool PeerMenuServer::loadFiles(const QString& storePath)
{
    QFile file(storePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    quint32 mark = 0;
    quint32 version = 0;
    QMap<QString, StoredTree> users;
    // Mark and version come first, so the rest of a foreign file is not parsed. In a file too
    // short to hold them they read as 0 and do not match.
    stream >> mark >> version;
    if (mark != StoreMark || version != StoreVersion)
        return false;
    stream >> users;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Whoever is logged in leaves the tree in use, which is then the one new users start with.
    enterDirectoryOf(std::nullopt);
    // This also drops the tree just put away for the user who was logged in: the loaded users
    // replace all those known before.
    m_userTrees.clear();
    for (auto it = users.constBegin(); it != users.constEnd(); ++it) {
        Tree tree;
        tree.directories = it.value().first;
        tree.directories.insert(QStringLiteral("/"));
        tree.files = it.value().second;
        m_userTrees.insert(it.key(), tree);
    }
    return true;
}

// Failures wait in one list per kind. Each takes one request of that kind, oldest first, before
// the files are looked at, so the tree stays unchanged.
void PeerMenuServer::failNext(Kind kind, const QString& failDesc, SuccessField success)
{
    m_failures[kind].append(Failure { failDesc, success });
}

// With reversed, answers held as 1, 2, 3 leave as 3, 2, 1, so the client has to match them by
// request id. Holding is not switched off here: later answers can be held again.
void PeerMenuServer::releaseHeld(bool reversed)
{
    QList<QByteArray> held;
    held.swap(m_held);
    if (reversed)
        std::reverse(held.begin(), held.end());
    for (const QByteArray& payload : qAsConst(held))
        sendRaw(payload);
}

void PeerMenuServer::sendEnvelope(const Menu::Envelope& envelope)
{
    queue(envelope);
}

// Takes any bytes, so a payload that does not parse can be sent too. Nothing is emitted from here:
// the payload waits for a later turn, so a handler may queue its answer first and change m_session
// afterwards.
void PeerMenuServer::sendRaw(const QByteArray& payload)
{
    m_outgoing.append(payload);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &PeerMenuServer::flush);
    }
}

void PeerMenuServer::sendStatusMessage(Menu::StatusMessage_Type type, const QString& text)
{
    Menu::Envelope envelope;
    envelope.mutable_statusmessage()->set_type(type);
    envelope.mutable_statusmessage()->set_message(toWire(text));
    queue(envelope);
}

void PeerMenuServer::sendSchedProcCount(int count)
{
    Menu::Envelope envelope;
    envelope.mutable_schedproccount()->set_proc_count(count);
    queue(envelope);
}

// Goes out past the hold on file answers and needs no request before it. Absent leaves the success
// field unset, which is not the same as sending false.
void PeerMenuServer::sendFileOperationResponse(quint32 requestId, const QString& failDesc, SuccessField success)
{
    Menu::Envelope envelope;
    Menu::FileOperationResponse* response = envelope.mutable_fileoperationresponse();
    response->set_request_id(requestId);
    if (success != SuccessField::Absent)
        response->set_success(success == SuccessField::True);
    if (!failDesc.isEmpty())
        response->set_fail_desc(toWire(failDesc));
    queue(envelope);
}

// ListFields reports the fields that are set. Envelopes with none or several do not count here;
// receivedFields shows them as -1.
QList<Menu::Envelope> PeerMenuServer::receivedWith(int fieldNumber) const
{
    QList<Menu::Envelope> result;
    for (const Menu::Envelope& envelope : m_received) {
        std::vector<const google::protobuf::FieldDescriptor*> fields;
        envelope.GetReflection()->ListFields(envelope, &fields);
        if (fields.size() == 1 && fields.front()->number() == fieldNumber)
            result.append(envelope);
    }
    return result;
}

QList<int> PeerMenuServer::receivedFields() const
{
    QList<int> result;
    for (const Menu::Envelope& envelope : m_received) {
        std::vector<const google::protobuf::FieldDescriptor*> fields;
        envelope.GetReflection()->ListFields(envelope, &fields);
        result.append(fields.size() == 1 ? fields.front()->number() : -1);
    }
    return result;
}

void PeerMenuServer::violation(const QString& text)
{
    m_violations.append(text);
}

void PeerMenuServer::queue(const Menu::Envelope& envelope)
{
    QByteArray payload;
    if (Protocol::serialize(envelope, payload))
        sendRaw(payload);
}

// The hold covers all kinds alike. The answer is serialized at once, so a later change to the
// files does not alter one that is held.
void PeerMenuServer::queueFileAnswer(Kind, const Menu::Envelope& envelope)
{
    if (!m_holdFileAnswers) {
        queue(envelope);
        return;
    }
    QByteArray payload;
    if (Protocol::serialize(envelope, payload))
        m_held.append(payload);
}

void PeerMenuServer::flush()
{
    // Cleared first, or a payload queued by a slot during the emit below could find the flag set
    // and start no timer.
    m_flushQueued = false;
    // One payload per turn of the event loop, so that a client handler that opens a
    // nested event loop sees the following payloads arrive as they would from a socket.
    if (m_outgoing.isEmpty())
        return;
    const QByteArray payload = m_outgoing.takeFirst();
    // The next turn is arranged before the emit, because a slot may run an event loop of its own
    // and return much later.
    if (!m_outgoing.isEmpty()) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &PeerMenuServer::flush);
    }
    emit payloadReady(payload);
}

// Records the envelope before handling it, so slots find it in the list. envelopeReceived follows
// the handling and carries the field number, or -1 when there was not exactly one; a payload that
// does not parse gives a violation and no signal.
void PeerMenuServer::receivePayload(const QByteArray& payload)
{
    Menu::Envelope envelope;
    if (!envelope.ParseFromArray(payload.constData(), payload.size())) {
        violation(QStringLiteral("unparsable envelope of %1 bytes").arg(payload.size()));
        return;
    }
    m_received.append(envelope);

    std::vector<const google::protobuf::FieldDescriptor*> fields;
    envelope.GetReflection()->ListFields(envelope, &fields);
    if (fields.size() != 1) {
        violation(QStringLiteral("envelope with %1 payloads").arg(fields.size()));
        for (const auto* field : fields)
            handle(envelope, field->number());
        emit envelopeReceived(-1);
        return;
    }
    const int field = fields.front()->number();
    handle(envelope, field);
    emit envelopeReceived(field);
}

// A log-in that was answered with a demand for a new password does not count as logged in here.
void PeerMenuServer::requireFilesAllowed(const char* what)
{
    // Answered all the same, so that the client's side can be checked too.
    if (m_session != Session::Authenticated && m_session != Session::ReleasesSent && m_session != Session::ReleaseSet)
        violation(QStringLiteral("%1 before log-in").arg(QLatin1String(what)));
}

void PeerMenuServer::handle(const Menu::Envelope& envelope, int field)
{
    // After a refusal a new handshake is the one message expected; others are noted and still
    // handled.
    if (m_session == Session::AuthFailed && field != FHandshake)
        violation(QStringLiteral("field %1 after a refused log-in").arg(field));

    auto needReleaseSet = [this](const char* what) {
        if (m_session != Session::ReleaseSet)
            violation(QStringLiteral("%1 before a release was set").arg(QLatin1String(what)));
    };

    switch (field) {
    case FHandshake:
        onHandshake(envelope.handshake());
        break;
    case FAuthenticate:
        onAuthenticate(envelope.authenticate());
        break;
    case FReleaseDataRequest: {
        if (m_session != Session::Authenticated && m_session != Session::PasswordMustChange)
            violation(QStringLiteral("release list requested before log-in"));
        // Without an answer the session does not move on, so a release set after this counts as a
        // violation.
        if (!m_answerReleaseRequests)
            break;
        Menu::Envelope answer;
        Menu::ReleaseList* list = answer.mutable_releaselist();
        for (const auto& release : qAsConst(m_releases)) {
            Menu::ReleaseList_Release* entry = list->add_release();
            entry->set_key(toWire(release.first));
            entry->set_title(toWire(release.second));
        }
        queue(answer);
        m_session = Session::ReleasesSent;
        break;
    }
    case FSetRelease:
        if (m_session != Session::ReleasesSent)
            violation(QStringLiteral("release set without a release list"));
        // Moves on even after a violation, so one slip is not reported again by the requests that
        // follow.
        m_session = Session::ReleaseSet;
        break;
    case FMenuDataRequest: {
        needReleaseSet("menu requested");
        if (envelope.menudatarequest().menupath() != "/")
            violation(QStringLiteral("menu requested for a path other than the root"));
        Menu::Envelope answer;
        *answer.mutable_menudata() = m_menu;
        queue(answer);
        break;
    }
    case FPrinterDataRequest: {
        needReleaseSet("printers requested");
        Menu::Envelope answer;
        *answer.mutable_printerdata() = m_printers;
        queue(answer);
        break;
    }
    case FSchedProcDataRequest: {
        needReleaseSet("scheduled processes requested");
        Menu::Envelope answer;
        Menu::SchedProcData* data = answer.mutable_schedprocdata();
        for (const auto& proc : qAsConst(m_schedProcs))
            *data->add_schedproc() = proc;
        queue(answer);
        break;
    }
    case FRemoveSchedProc: {
        needReleaseSet("scheduled process removed");
        const int number = envelope.removeschedprocrequest().proc_number();
        // The first process with that number goes, and an unknown number changes nothing. The
        // client gets no answer in either case.
        for (int i = 0; i < m_schedProcs.size(); ++i) {
            if (m_schedProcs.at(i).proc_number() == number) {
                m_schedProcs.removeAt(i);
                break;
            }
        }
        break;
    }
    case FLaunchItem: {
        needReleaseSet("launch requested");
        const QString path = fromWire(envelope.launchitem().menupath());
        // A path without a scripted answer gets no reply at all.
        if (m_launchAnswers.contains(path)) {
            Menu::Envelope answer;
            *answer.mutable_launchurl() = m_launchAnswers.value(path);
            queue(answer);
        }
        break;
    }
    case FFileInfoDataRequest:
        onListing(envelope.fileinfodatarequest());
        break;
    case FFileRequest:
        onDownload(envelope.filerequest());
        break;
    case FRenameFile:
        onRename(envelope.renamefile());
        break;
    case FCopyFile:
        onCopy(envelope.copyfile());
        break;
    case FDeleteFile:
        onDelete(envelope.deletefile());
        break;
    case FPrintFile:
        onPrint(envelope.printfile());
        break;
    case FFile:
        onUpload(envelope.file());
        break;
    default:
        violation(QStringLiteral("field %1, which the client never sends").arg(field));
        break;
    }
}

void PeerMenuServer::onHandshake(const Menu::Handshake& handshake)
{
    // A handshake is accepted in any state and starts the order over, so this counts handshakes,
    // not connections.
    ++m_sessions;
    m_session = Session::Handshaken;
    if (!handshake.has_version() || handshake.version() != Protocol::ClientVersion)
        violation(QStringLiteral("handshake without the client version"));
    if (!handshake.has_port() || !handshake.has_local_address() || !handshake.has_public_address())
        violation(QStringLiteral("handshake without port or addresses"));
}

void PeerMenuServer::onAuthenticate(const Menu::Authenticate& authenticate)
{
    if (m_session != Session::Handshaken)
        violation(QStringLiteral("authenticate without a handshake before it"));
    if (!authenticate.has_username() || !authenticate.has_password())
        violation(QStringLiteral("authenticate without user name or password"));
    if (authenticate.has_changing_password())
        violation(QStringLiteral("authenticate with changing_password"));

    // What follows works in the directory of the user named.
    enterDirectoryOf(fromWire(authenticate.username()));

    // Attempts walk through the list and the last answer repeats: with two answers, attempts 1, 2
    // and 3 get the first, the second and the second again. An empty list gives a default
    // AuthAnswer. A new handshake does not start the list over.
    const AuthAnswer answer
        = m_authAnswers.isEmpty() ? AuthAnswer() : m_authAnswers.value(qMin(m_authCount, m_authAnswers.size() - 1));
    ++m_authCount;
    Menu::Envelope envelope;
    Menu::AuthStatus* status = envelope.mutable_authstatus();
    status->set_status(answer.status);
    // Zero stands for no error number and leaves the field unset.
    if (answer.pamErrorNumber)
        status->set_pam_error_number(answer.pamErrorNumber);
    if (!answer.pamErrorMessage.isEmpty())
        status->set_pam_error_message(toWire(answer.pamErrorMessage));
    queue(envelope);

    switch (answer.status) {
    case Menu::AuthStatus_Status_SUCCESS:
        m_session = Session::Authenticated;
        // Queued after the status, so the client learns of the log-in first and of the history
        // file on a later turn.
        if (!m_historyFileName.isEmpty()) {
            Menu::Envelope history;
            history.mutable_historyfile()->set_name(toWire(m_historyFileName));
            queue(history);
        }
        break;
    case Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE:
        m_session = Session::PasswordMustChange;
        break;
    // Any other status counts as refused, and handle then notes whatever comes before the next
    // handshake.
    default:
        m_session = Session::AuthFailed;
        break;
    }
}

// Returns true when the request is dealt with and the caller must stop: it was either dropped
// without an answer or given the next scripted failure. A drop is tested first, is used up by one
// request and leaves the list of failures alone.
bool PeerMenuServer::takeScriptedFailure(Kind kind, quint32 requestId)
{
    if (m_dropNext.remove(kind))
        return true;
    QList<Failure>& failures = m_failures[kind];
    if (failures.isEmpty())
        return false;
    const Failure failure = failures.takeFirst();
    Menu::Envelope envelope;
    Menu::FileOperationResponse* response = envelope.mutable_fileoperationresponse();
    response->set_request_id(requestId);
    if (failure.success != SuccessField::Absent)
        response->set_success(failure.success == SuccessField::True);
    if (!failure.failDesc.isEmpty())
        response->set_fail_desc(toWire(failure.failDesc));
    queueFileAnswer(kind, envelope);
    return true;
}

void PeerMenuServer::answerOk(Kind kind, quint32 requestId)
{
    Menu::Envelope envelope;
    envelope.mutable_fileoperationresponse()->set_request_id(requestId);
    envelope.mutable_fileoperationresponse()->set_success(true);
    queueFileAnswer(kind, envelope);
}

void PeerMenuServer::answerFail(Kind kind, quint32 requestId, const QString& failDesc)
{
    Menu::Envelope envelope;
    envelope.mutable_fileoperationresponse()->set_request_id(requestId);
    envelope.mutable_fileoperationresponse()->set_success(false);
    envelope.mutable_fileoperationresponse()->set_fail_desc(toWire(failDesc));
    queueFileAnswer(kind, envelope);
}

// Gives a path one spelling so it can serve as a key: "a/b//" becomes "/a/b" and an empty path
// "/". Doubled slashes inside and ".." are left as they are.
QString PeerMenuServer::normalise(const QString& path)
{
    QString result = path;
    if (!result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// In "/a/b" the last slash is at 2, which gives "/a"; in "/a" it is at 0, which gives "/" and not
// an empty string. The parent of "/" is "/" itself.
QString PeerMenuServer::parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// "/a/b" gives "b", and "/" gives an empty name.
QString PeerMenuServer::nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void PeerMenuServer::onListing(const Menu::FileInfoDataRequest& request)
{
    requireFilesAllowed("listing");
    if (!request.has_directory() || !request.has_include_hidden() || !request.has_request_id() || !request.has_filter())
        violation(QStringLiteral("listing request without all four fields"));
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Listing, id))
        return;
    // An empty directory means the home directory; the answer names the folder, so the client
    // learns which one it got.
    const QString dir = request.directory().empty() ? m_homeDirectory : normalise(fromWire(request.directory()));
    if (!m_directories.contains(dir)) {
        answerFail(Kind::Listing, id, QStringLiteral("No such directory: %1").arg(dir));
        return;
    }
    const QString filter = fromWire(request.filter());
    // The star is the one wildcard. The filter is escaped and its escaped stars turned into ".*",
    // so "*.txt" becomes ".*\.txt". Anchoring makes the whole name count, which leaves out
    // "a.txt.bak".
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(filter).replace(QLatin1String("\\*"), QLatin1String(".*"))));
    // Applies to folders as well as files. The test for hidden names comes first, so a filter
    // cannot bring a dot name back.
    auto listed = [&](const QString& name) {
        if (!request.include_hidden() && name.startsWith(QLatin1Char('.')))
            return false;
        return filter.isEmpty() || pattern.match(name).hasMatch();
    };

    Menu::Envelope envelope;
    Menu::FileInfoData* data = envelope.mutable_fileinfodata();
    data->set_pathname(toWire(dir));
    data->set_request_id(id);
    for (const QString& sub : qAsConst(m_directories)) {
        // The root is its own parent, so without the first test it would be listed inside itself.
        if (sub == QLatin1String("/") || parentOf(sub) != dir || !listed(nameOf(sub)))
            continue;
        Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
        info->set_type(Menu::FileInfoData_FileInfo_FileType_DIR);
        info->set_name(toWire(nameOf(sub)));
        stamp(info, sub);
    }
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        if (parentOf(it.key()) != dir || !listed(nameOf(it.key())))
            continue;
        Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
        info->set_type(Menu::FileInfoData_FileInfo_FileType_FILE);
        info->set_name(toWire(nameOf(it.key())));
        stamp(info, it.key());
        info->set_size(it.value().size());
    }
    for (auto it = m_otherEntries.constBegin(); it != m_otherEntries.constEnd(); ++it) {
        if (parentOf(it.key()) != dir || !listed(nameOf(it.key())))
            continue;
        Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
        info->set_type(it.value().type);
        info->set_name(toWire(nameOf(it.key())));
        stamp(info, it.key());
        info->set_size(it.value().size);
    }
    // Raw entries come last and skip the tests above; their folder alone decides.
    for (const RawEntry& raw : qAsConst(m_rawEntries)) {
        if (raw.folder == dir)
            *data->add_fileinfo() = raw.entry;
    }
    queueFileAnswer(Kind::Listing, envelope);
}

void PeerMenuServer::onDownload(const Menu::FileRequest& request)
{
    requireFilesAllowed("download");
    if (!request.has_filename() || !request.has_request_id() || request.has_for_display())
        violation(QStringLiteral("download request with missing or unexpected fields"));
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Download, id))
        return;
    const QString requested = fromWire(request.filename());
    const QString name = normalise(requested);
    // Raw entries are compared with the path as requested, before normalise, so a name ending in a
    // slash can still be found. The root already ends in a slash and gets no second one.
    const auto raw = std::find_if(m_rawEntries.cbegin(), m_rawEntries.cend(), [&](const RawEntry& entry) {
        const QString prefix = entry.folder.endsWith(QLatin1Char('/')) ? entry.folder : entry.folder + QLatin1Char('/');
        return prefix + fromWire(entry.entry.name()) == requested;
    });
    if (!m_files.contains(name) && raw == m_rawEntries.cend()) {
        answerFail(Kind::Download, id, QStringLiteral("No such file: %1").arg(name));
        return;
    }
    Menu::Envelope envelope;
    Menu::File* file = envelope.mutable_file();
    file->set_filename(toWire(name));
    // A file in the tree wins over a raw entry. raw is followed just when the path is not in
    // m_files, and the test above has then made sure it points at an entry.
    const QByteArray contents = m_files.contains(name) ? m_files.value(name) : raw->contents;
    file->set_file(contents.constData(), static_cast<size_t>(contents.size()));
    file->set_request_id(id);
    queueFileAnswer(Kind::Download, envelope);
}

// Returns the reason as text for the client, or an empty string when the move is allowed. The
// first problem found counts, so moving a file onto itself reports "File exists".
QString PeerMenuServer::moveProblem(const QString& from, const QString& to) const
{
    // Rename and copy refuse the same targets: nothing is overwritten and no hidden
    // name is made by them.
    if (!m_files.contains(from))
        return QStringLiteral("No such file: %1").arg(from);
    if (m_files.contains(to) || m_directories.contains(to))
        return QStringLiteral("File exists: %1").arg(to);
    if (nameOf(to).startsWith(QLatin1Char('.')))
        return QStringLiteral("Hidden names are not allowed");
    // The target folder has to exist; it is not created on the way, as addFile would do.
    if (!m_directories.contains(parentOf(to)))
        return QStringLiteral("No such directory: %1").arg(parentOf(to));
    return QString();
}

void PeerMenuServer::onRename(const Menu::RenameFile& request)
{
    requireFilesAllowed("rename");
    if (request.has_allow_hidden() || request.has_allow_overwrite())
        violation(QStringLiteral("rename with an allow flag"));
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Rename, id))
        return;
    const QString from = normalise(fromWire(request.currentname()));
    const QString to = normalise(fromWire(request.newname()));
    const QString failure = moveProblem(from, to);
    if (!failure.isEmpty()) {
        answerFail(Kind::Rename, id, failure);
        return;
    }
    // take() removes the source before insert() stores its contents under the new path. Listeners
    // are told before the answer is queued, so they see the new tree first.
    m_files.insert(to, m_files.take(from));
    emit filesChanged();
    answerOk(Kind::Rename, id);
}

void PeerMenuServer::onCopy(const Menu::CopyFile& request)
{
    requireFilesAllowed("copy");
    if (request.has_allow_hidden() || request.has_allow_overwrite())
        violation(QStringLiteral("copy with an allow flag"));
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Copy, id))
        return;
    const QString from = normalise(fromWire(request.sourcename()));
    const QString to = normalise(fromWire(request.destname()));
    const QString failure = moveProblem(from, to);
    if (!failure.isEmpty()) {
        answerFail(Kind::Copy, id, failure);
        return;
    }
    // The copy shares its data with the source until one of them is changed, so even a large file
    // costs little here.
    m_files.insert(to, m_files.value(from));
    emit filesChanged();
    answerOk(Kind::Copy, id);
}

void PeerMenuServer::onDelete(const Menu::DeleteFile& request)
{
    requireFilesAllowed("delete");
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Delete, id))
        return;
    const QString name = normalise(fromWire(request.filename()));
    // Looks at files alone: a folder or another kind of entry gets the same answer as a missing
    // file.
    if (m_files.remove(name) == 0) {
        answerFail(Kind::Delete, id, QStringLiteral("No such file: %1").arg(name));
    } else {
        emit filesChanged();
        answerOk(Kind::Delete, id);
    }
}

void PeerMenuServer::onPrint(const Menu::PrintFile& request)
{
    requireFilesAllowed("print");
    if (request.has_formtype() && request.formtype().empty())
        violation(QStringLiteral("print with an empty form type"));
    const quint32 id = request.request_id();
    if (takeScriptedFailure(Kind::Print, id))
        return;
    const QString name = normalise(fromWire(request.filename()));
    if (!m_files.contains(name)) {
        answerFail(Kind::Print, id, QStringLiteral("No such file: %1").arg(name));
        return;
    }
    // The last member tells a form type that was not sent from an empty one, as both read as an
    // empty string.
    m_printJobs.append(
        PrintJob { name, fromWire(request.printer()), fromWire(request.formtype()), request.has_formtype() });
    answerOk(Kind::Print, id);
}

void PeerMenuServer::onUpload(const Menu::File& file)
{
    requireFilesAllowed("upload");
    if (!file.has_filename() || !file.has_file())
        violation(QStringLiteral("upload without a name or contents"));
    // The flags may be true or absent; a false that is sent out counts as a breach.
    if ((file.has_allow_hidden() && !file.allow_hidden()) || (file.has_allow_overwrite() && !file.allow_overwrite()))
        violation(QStringLiteral("upload with an allow flag sent as false"));
    const bool withId = file.has_request_id();
    const quint32 id = file.request_id();
    // An upload without an id leaves scripted drops and failures waiting for the next one that has
    // an id.
    if (withId && takeScriptedFailure(Kind::Upload, id))
        return;

    const QString name = normalise(fromWire(file.filename()));
    QString failure;
    // The first reason found counts. The upload's own flags can permit a hidden name or the
    // replacing of a file, which moveProblem does not allow for rename and copy.
    if (nameOf(name).startsWith(QLatin1Char('.')) && !file.allow_hidden())
        failure = QStringLiteral("Hidden names are not allowed");
    else if (m_files.contains(name) && !file.allow_overwrite())
        failure = QStringLiteral("File exists: %1").arg(name);
    else if (!m_directories.contains(parentOf(name)))
        failure = QStringLiteral("No such directory: %1").arg(parentOf(name));
    if (failure.isEmpty()) {
        m_files.insert(name, QByteArray(file.file().data(), static_cast<int>(file.file().size())));
        emit filesChanged();
    }

    // The file has been stored or refused by now; the id decides just whether the client is told.
    // If an upload without an id is answered, request_id stays unset.
    if (!withId && !m_answerUploadsWithoutId)
        return;
    Menu::Envelope envelope;
    Menu::FileOperationResponse* response = envelope.mutable_fileoperationresponse();
    if (withId)
        response->set_request_id(id);
    response->set_success(failure.isEmpty());
    if (!failure.isEmpty())
        response->set_fail_desc(toWire(failure));
    queueFileAnswer(Kind::Upload, envelope);
}
