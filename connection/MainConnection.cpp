/*
 * Runs the log-in and the menu traffic as a state machine driven by link events and server
 * messages. menuConnected sends handshake and credentials, the authentication answer leads to the
 * release list, and a chosen release leads to Connected, where menu and printers are requested.
 * Incoming bytes are first counted, then parsed and dispatched to the mh_ handlers; outgoing
 * envelopes leave through sendEnvelope. State changes go through setNewState, which also runs the
 * step timer and the wait cursor, so error texts must be stored before it is called. File requests
 * and their answers are passed to m_files.
 */
#include "connection/MainConnection.h"

#include "base/BusyMouse.h"
#include "base/DeferredModals.h"
#include "base/UiHelpers.h"
#include "connection/EnvelopeDispatcher.h"
#include "connection/EnvelopeScan.h"
#include "connection/FileAnswerStream.h"
#include "connection/HostInfo.h"
#include "connection/MenuItem.h"
#include "connection/ProtocolUtil.h"
#include "connection/RemoteFileRequests.h"
#include "platform/Desktop.h"

#include <QDebug>
#include <QMessageBox>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

#include <google/protobuf/unknown_field_set.h>

namespace {

// The log-in steps and the menu request share one busy key, and the scheduled-process list has its
// own, so that the end of one wait does not clear the other.
const QString BusyMainConnection = QStringLiteral("mainConnection");
const QString BusySchedProc = QStringLiteral("fetchScheduledProcesses");
constexpr unsigned int BusyLimit = 8000;

// An address from the server as a box or the log shows it: a data: address may carry a
// whole document.
QString shownAddress(const QString& address)
{
    // An address of 200 characters is returned whole; one of 201 becomes its first 200 characters
    // plus three dots.
    constexpr int MaxShown = 200;
    return address.size() <= MaxShown ? address : address.left(MaxShown) + QStringLiteral("...");
}

// The two overloads convert in opposite directions, and the argument type picks one: protobuf
// bytes become a QString here, a QString becomes protobuf bytes below.
QString latin1(const std::string& bytes)
{
    return Protocol::fromLatin1(bytes);
}

std::string latin1(const QString& text)
{
    return Protocol::toLatin1(text);
}

const EnvelopeDispatcher::Policy& dispatchPolicy()
{
    // Built once, by the lambda, on the first call; later calls return a reference to the same
    // object, which lives until the program ends.
    static const EnvelopeDispatcher::Policy policy = [] {
        EnvelopeDispatcher::Policy p;
        p.lowestFieldNumber = 0;
        p.passWindowId = false;
        p.trace = [](const google::protobuf::FieldDescriptor& field) {
            qDebug() << "MC: Menu message received message type:" << QString::fromStdString(field.name());
        };
        p.noHandlerLevel = QtWarningMsg;
        p.noHandlerText = "MC: No message handler found for";
        p.parseFailureLevel = QtWarningMsg;
        p.parseFailureText = "MainConnection::processMessage() - Unable to parse envelope";
        return p;
    }();
    return policy;
}

// Whether the message held field number on the wire with a value the schema does not
// know (an enum number outside the enumeration).
bool carriesUnknownField(const google::protobuf::Message& message, int number)
{
    // Only the field number is compared: what value was kept aside does not matter to the caller,
    // just that one was there.
    const google::protobuf::UnknownFieldSet& unknown = message.GetReflection()->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i) {
        if (unknown.field(i).number() == number)
            return true;
    }
    return false;
}

// The host a release was chosen on.
QString hostKey(const HostInfo* host)
{
    // Without a host the key is empty, so a release applied with no host set still matches later
    // as long as there is none.
    return host ? defaultReleaseKey(*host) : QString();
}

} // namespace

// m_arriving is built on *m_files, so m_files must stay declared before it in the class: members
// are constructed in declaration order and destroyed in reverse, which keeps the requests alive as
// long as the stream that refers to them.
MainConnection::MainConnection(QObject* parent)
    : QObject(parent)
    , m_files(std::make_unique<RemoteFileRequests>([this](Menu::Envelope& envelope) { sendEnvelope(envelope); }))
    , m_arriving(std::make_unique<FileAnswerStream>(*m_files))
{
    // Qt looks these types up by name when a signal carrying them crosses a queued connection, so
    // the registered names must match the spelling in the signal declarations.
    qRegisterMetaType<MainConnection::State>("MainConnection::State");
    qRegisterMetaType<MainConnection::ReleaseList>("MainConnection::ReleaseList");
    qRegisterMetaType<MainConnection::SchedProcList>("MainConnection::SchedProcList");
    qRegisterMetaType<Menu::StatusMessage_Type>("Menu::StatusMessage_Type");
    qRegisterMetaType<MenuItem*>("MenuItem*");

    m_schedProcTimer = new QTimer(this);
    // The interval is between 54000 and 65999 ms, drawn once per session object, so that many
    // clients do not all poll at the same moment. A random 25000, for example, leaves 1000 after
    // the modulo and gives 55000. The modulo is taken while the number is still unsigned, so the
    // part added cannot be negative.
    m_schedProcTimer->setInterval(54000 + static_cast<int>(QRandomGenerator::global()->generate() % 12000));
    connect(m_schedProcTimer.data(), &QTimer::timeout, this, &MainConnection::schedProcPollDue);
    // The timer runs from construction on, whatever the state; schedProcPollDue decides at each
    // tick whether a request is sent.
    m_schedProcTimer->start();

    m_stepTimer = new QTimer(this);
    m_stepTimer->setObjectName(QStringLiteral("menuStepTimer"));
    m_stepTimer->setSingleShot(true);
    // The text follows the state at the moment the timer fires. setNewState lets it run in three
    // states only, so the default case stands for WaitingForReleases. The state itself is not
    // changed here; that follows when the link closes and menuDisconnected is called.
    connect(m_stepTimer, &QTimer::timeout, this, [this] {
        QString text;
        switch (m_state) {
        case Connecting:
            text = tr("The menu server did not answer the connection request in time.");
            break;
        case Authenticating:
            text = tr("The menu server did not answer the authentication in time.");
            break;
        default:
            text = tr("The menu server did not send the release list in time.");
            break;
        }
        qWarning() << "MainConnection::stepTimedOut() -" << text;
        emit loginStepFailed(text);
    });

    m_modals = new DeferredModals(this);

    m_closeConfirmTimer = new QTimer(this);
    m_closeConfirmTimer->setObjectName(QStringLiteral("closeConfirmTimer"));
    m_closeConfirmTimer->setSingleShot(true);
    connect(m_closeConfirmTimer, &QTimer::timeout, this, [this] {
        // The hub never confirmed the close a fatal status asked for: the session ends
        // anyway, with the status's own text.
        qWarning() << "MainConnection - the hub did not confirm the closed menu connection; the session ends";
        // The empty reason makes menuDisconnected fall back on m_fatalText.
        menuDisconnected(QString());
    });
}

// Defaulted here and not in the header, because the unique_ptr members need the complete
// RemoteFileRequests and FileAnswerStream types to delete them, and the header only declares
// those.
MainConnection::~MainConnection() = default;

// The list has one entry without a host and three with one, so a reader must check its size before
// taking host or port from it.
QStringList MainConnection::account() const
{
    if (!m_hostInfo)
        return { m_username };
    return { m_username, m_hostInfo->host, QString::number(m_hostInfo->port) };
}

// The comparison must come before m_username is overwritten. For the same user the history file
// and the release survive, which lets a log-in after a lost link send the file name again and skip
// the release chooser; for another user the emptied release key brings the chooser back.
void MainConnection::setCredentials(const QString& user, const QString& password)
{
    // The history file and the release belong to the user who was told or chose them.
    if (user != m_username) {
        m_historyFile.clear();
        m_currentRelease = ReleaseDescriptor();
    }
    m_username = user;
    m_password = password;
}

// The password is stored in any state, but only a session halted in PasswordMustChange goes on
// from here, with the same release request that a successful authentication sends. The new
// password itself is not sent to the server by this method.
void MainConnection::setPassword(const QString& newPassword)
{
    m_password = newPassword;
    if (m_state != PasswordMustChange)
        return;
    Menu::Envelope envelope;
    envelope.mutable_releasedatarequest();
    sendEnvelope(envelope);
    setNewState(WaitingForReleases);
}

void MainConnection::setIpAddress(const QString& localAddress, const QString& publicAddress)
{
    m_localAddress = localAddress;
    m_publicAddress = publicAddress;
}

void MainConnection::setRelease(const ReleaseDescriptor& release)
{
    // mh_releaselist goes round this check by calling applyRelease directly, since it sets a
    // remembered release again while the state is still WaitingForReleases.
    if (m_state != ChoosingRelease) {
        qWarning() << "MainConnection::setRelease() - invalid state:" << static_cast<int>(m_state);
        return;
    }
    applyRelease(release);
}

// The order matters. The release goes out before the menu and printer requests that follow it.
// Connected is entered before requestMenuData because entering it clears the busy key that
// requestMenuData then sets; the other way round the wait cursor would vanish while the menu is
// still awaited.
void MainConnection::applyRelease(const ReleaseDescriptor& release)
{
    m_currentRelease = release;
    // Kept beside the release so that mh_releaselist can tell a return to the same host from a
    // log-in to another one.
    m_releaseHost = hostKey(m_hostInfo);
    Menu::Envelope envelope;
    envelope.mutable_setrelease()->set_release(latin1(release.key));
    sendEnvelope(envelope);
    setNewState(Connected);
    requestMenuData();
    requestPrinterData();
}

void MainConnection::startConnection()
{
    // A timer left over from a fatal status in the session before would otherwise fire into the
    // new one and end it, and the old texts could be shown as its reason.
    m_closeConfirmTimer->stop();
    m_fatalText.clear();
    m_errorText.clear();
    m_errorNumber = 0;
    emit requestConnectionState(true);
    setNewState(Connecting);
}

void MainConnection::destroyConnection()
{
    // Only asks for the link to be closed: the state stays as it is until menuDisconnected is
    // called.
    emit requestConnectionState(false);
}

void MainConnection::sendEnvelope(Menu::Envelope& envelope)
{
    QByteArray data;
    // An envelope that does not serialize is not sent, and the caller gets no result to test.
    if (!Protocol::serialize(envelope, data))
        return;
    emit messageReady(data);
}

void MainConnection::setNewState(State state)
{
    // Entering the current state again does nothing at all: no signal is sent and a running step
    // timer is not restarted.
    if (state == m_state)
        return;
    // Stored before any signal goes out, so that a receiver calling state() sees the new value.
    m_state = state;
    // Starting a running timer restarts it, so each waiting step gets the full limit: a connection
    // that took 20 s still leaves 30 s for the authentication by default. In the states that wait
    // for the user, or for nothing, the timer is stopped.
    if (state == Connecting || state == Authenticating || state == WaitingForReleases)
        m_stepTimer->start(m_stepLimitMs);
    else
        m_stepTimer->stop();
    emit stateChanged(state);

    switch (state) {
    case Disconnected:
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        emit disconnected();
        break;
    case Connecting:
        BusyMouse::instance()->p_setBusy(BusyMainConnection, BusyLimit);
        emit connecting();
        break;
    case Authenticating:
        BusyMouse::instance()->p_setBusy(BusyMainConnection, BusyLimit);
        emit authenticating();
        break;
    case AuthenticationFailed:
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        emit authenticationFailed(m_errorNumber, m_errorText);
        break;
    case PasswordMustChange:
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        emit passwordNeedsChanged();
        break;
    // These two states have no signal of their own beyond stateChanged; the release list is
    // announced by releaseListRcvd.
    case WaitingForReleases:
    case ChoosingRelease:
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        break;
    case Connected:
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        emit connected();
        break;
    }
}

// Handshake and credentials go out one after the other, without waiting for the server's
// handshake. The step timer restarts with the change to Authenticating, after both have been sent.
void MainConnection::menuConnected()
{
    qDebug() << "MC: vumenu connected";

    Menu::Envelope envelope;
    Menu::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_version(Protocol::ClientVersion);
    handshake->set_port(m_clientPort);
    handshake->set_local_address(latin1(m_localAddress));
    handshake->set_public_address(latin1(m_publicAddress));
    sendEnvelope(envelope);

    // The envelope is used twice; without clearing it the second message would carry the handshake
    // again.
    envelope.Clear();
    Menu::Authenticate* authenticate = envelope.mutable_authenticate();
    authenticate->set_username(latin1(m_username));
    authenticate->set_password(latin1(m_password));
    // The field stays absent when no name is known. A name comes from mh_historyfile and is kept
    // across a lost link for the same user.
    if (!m_historyFile.isEmpty())
        authenticate->set_history_file(latin1(m_historyFile));
    sendEnvelope(envelope);

    setNewState(Authenticating);
}

// Ends the session for a link loss, a close that was asked for, or an unconfirmed fatal status.
// With a stored fatal text "X", an empty reason gives "X" as the error text, while the reason "Y"
// gives "Y".
void MainConnection::menuDisconnected(QString errorMessage)
{
    qDebug() << "MC: menuDisconnected:" << errorMessage;
    m_closeConfirmTimer->stop();
    // The refusal's own text stays for the log-in dialog.
    if (m_state == AuthenticationFailed)
        return;
    m_errorNumber = 0;
    // After a fatal status the hub's reason says why, else the status's own text.
    m_errorText = errorMessage.isEmpty() ? m_fatalText : errorMessage;
    m_fatalText.clear();
    emit errorTextChanged(m_errorText);
    setNewState(Disconnected);
    // Sent even when the state was Disconnected already, in which case setNewState returns early
    // and disconnected is not repeated.
    emit connectionFailed(m_errorText);
}

// A refusal drops the whole message, including other fields its envelope may hold. The parsed
// envelope lives only for this call, so handlers must copy whatever they want to keep.
void MainConnection::processMessage(const char* data, int dataLength)
{
    if (refuseOversized(data, dataLength))
        return;
    Menu::Envelope envelope;
    EnvelopeDispatcher::parseAndDispatch(this, envelope, data, dataLength, dispatchPolicy());
}

int MainConnection::offerArriving(const char* data, int size, qint64 length, qint64 taken)
{
    return m_arriving->offer(data, size, length, taken);
}

void MainConnection::finishArrived(const char* rest, int size)
{
    // The envelope's own fields after the file, if any, are read as a message of their own.
    const QByteArray after = m_arriving->finish(rest, size);
    if (!after.isEmpty())
        processMessage(after.constData(), after.size());
}

void MainConnection::abandonArriving()
{
    m_arriving->abandon();
}

// Each bound is checked in turn on the raw bytes, and the first one passed decides which answer
// the refusal gets. False means that every list is within its bound and the message may be parsed.
bool MainConnection::refuseOversized(const char* data, int dataLength)
{
    // Counted before parsing: the parser alone would make an object of every entry.
    const auto tooMany = [data, dataLength](const EnvelopeScan::RepeatedField& field, qint64 max) {
        // A negative result is the sign that max was passed, so the warnings can name the bound
        // but not the real number of entries.
        return EnvelopeScan::countEntries(data, dataLength, field, max) < 0;
    };
    // Menu entries nest inside one another, so the entry field is given apart from the path that
    // leads to it; the flat lists below need one path only.
    if (tooMany({ { Menu::Envelope::kMenudataFieldNumber }, Menu::MenuData::kMenudataFieldNumber },
                MaxMenuTree.nodes)) {
        qWarning() << "MainConnection::processMessage() - menu tree refused: more than" << MaxMenuTree.nodes
                   << "entries";
        // The user keeps the menu they have.
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        return true;
    }
    if (tooMany({ { Menu::Envelope::kFileinfodataFieldNumber, Menu::FileInfoData::kFileinfoFieldNumber } },
                MaxListing)) {
        qWarning() << "MainConnection::processMessage() - listing refused: more than" << MaxListing << "entries";
        // The requester learns that its listing failed, and why.
        const std::optional<quint64> id = EnvelopeScan::lastVarint(
            data, dataLength, { Menu::Envelope::kFileinfodataFieldNumber, Menu::FileInfoData::kRequestIdFieldNumber });
        m_files->refuseInfoData(
            static_cast<quint32>(id.value_or(0)),
            tr("The listing holds more than %1 entries, more than the client shows.").arg(MaxListing));
        return true;
    }
    if (tooMany({ { Menu::Envelope::kPrinterdataFieldNumber, Menu::PrinterData::kPrinterFieldNumber } }, MaxPrinters)) {
        // The printers known before stay.
        qWarning() << "MainConnection::processMessage() - printer list refused: more than" << MaxPrinters << "printers";
        return true;
    }
    if (tooMany({ { Menu::Envelope::kSchedprocdataFieldNumber, Menu::SchedProcData::kSchedprocFieldNumber } },
                MaxSchedProcs)) {
        // The count shown before stays; a list that was asked for is not coming.
        qWarning() << "MainConnection::processMessage() - scheduled-process list refused: more than" << MaxSchedProcs
                   << "processes";
        // Were the flag left set, the answer to a later indicator refresh would be delivered as
        // the list asked for now.
        m_schedProcListWanted = false;
        BusyMouse::instance()->p_clearBusy(BusySchedProc);
        return true;
    }
    // In any state other than WaitingForReleases the list is dropped with the warning alone.
    if (tooMany({ { Menu::Envelope::kReleaselistFieldNumber, Menu::ReleaseList::kReleaseFieldNumber } }, MaxReleases)) {
        qWarning() << "MainConnection::processMessage() - release list refused: more than" << MaxReleases << "releases";
        // Without a release the log-in cannot go on: it ends, saying why.
        if (m_state == WaitingForReleases)
            emit loginStepFailed(
                tr("The server offered more than %1 releases; the log-in cannot go on.").arg(MaxReleases));
        return true;
    }
    return false;
}

void MainConnection::mh_handshake(const google::protobuf::Message&)
{
    // The server's handshake tells the client nothing it acts on.
}

void MainConnection::mh_statusmessage(const google::protobuf::Message& message)
{
    const Menu::StatusMessage status(dynamic_cast<const Menu::StatusMessage&>(message));
    // A receiver of the signal may delete this object. The guard then reads null, and no member
    // may be touched any more; the other handlers that emit and then go on use the same pattern.
    QPointer<MainConnection> guard(this);
    emit statusMessage(status.type(), latin1(status.message()));
    if (!guard)
        return;
    if (status.type() == Menu::StatusMessage_Type_FATAL) {
        qWarning() << "Status message indicates FATAL. Destroying the connection";
        // Stored before the close is asked for, because the confirmation may come back within the
        // emit and menuDisconnected reads this text. In that case the state is Disconnected
        // afterwards and the timer below is not started.
        m_fatalText = latin1(status.message());
        emit requestConnectionState(false);
        // The hub's confirmation of the close normally ends the session with its reason; a
        // hub that never sends it must not leave the session open for good.
        if (guard && m_state != Disconnected)
            m_closeConfirmTimer->start(m_closeConfirmLimitMs);
    }
}

void MainConnection::mh_authstatus(const google::protobuf::Message& message)
{
    const Menu::AuthStatus auth(dynamic_cast<const Menu::AuthStatus&>(message));
    // A status number this client does not know is kept aside by the parser and the
    // field reads as absent, that is as SUCCESS; an unknown outcome must not let the
    // user in, so it counts as a refusal. A status that is really absent is SUCCESS.
    const int status
        = auth.has_status() || !carriesUnknownField(auth, Menu::AuthStatus::kStatusFieldNumber) ? auth.status() : -1;
    switch (status) {
    case Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE:
        emit usernameConfirmed(m_username);
        // The log-in rests here until setPassword is called.
        setNewState(PasswordMustChange);
        break;
    case Menu::AuthStatus_Status_SUCCESS: {
        emit usernameConfirmed(m_username);
        Menu::Envelope envelope;
        envelope.mutable_releasedatarequest();
        sendEnvelope(envelope);
        setNewState(WaitingForReleases);
        break;
    }
    default: {
        // Both must be set before the state changes, since setNewState passes them on in
        // authenticationFailed.
        m_errorNumber = auth.pam_error_number();
        m_errorText = latin1(auth.pam_error_message());
        QPointer<MainConnection> guard(this);
        setNewState(AuthenticationFailed);
        if (!guard)
            return;
        qWarning() << "MC: Auth failed. PAM error:" << m_errorNumber << m_errorText;
        // Asked for only after the state is AuthenticationFailed: menuDisconnected then returns
        // early, and the refusal's number and text are not replaced by the reason for the close.
        emit requestConnectionState(false);
        break;
    }
    }
}

void MainConnection::mh_releaselist(const google::protobuf::Message& message)
{
    const Menu::ReleaseList releases(dynamic_cast<const Menu::ReleaseList&>(message));
    // The chooser is skipped and releaseListRcvd is not sent when both tests hold. A first log-in
    // or a change of user fails on the empty key, and a change of host fails on m_releaseHost.
    if (!m_currentRelease.key.isEmpty() && m_releaseHost == hostKey(m_hostInfo)) {
        // The same user's session came back after a loss on the same host: the release
        // chosen before is set again.
        applyRelease(m_currentRelease);
        return;
    }
    ReleaseList list;
    list.reserve(releases.release_size());
    for (const Menu::ReleaseList_Release& release : releases.release())
        list.append(ReleaseDescriptor { latin1(release.key()), latin1(release.title()) });
    // The state changes first, so that a receiver which answers releaseListRcvd at once with
    // setRelease passes the state check there.
    setNewState(ChoosingRelease);
    emit releaseListRcvd(list);
}

// ---- Menu tree, printers, scheduled processes and launching ----

void MainConnection::requestMenuData()
{
    // The wait ends in mh_menudata, or in refuseOversized when the tree is too large.
    BusyMouse::instance()->p_setBusy(BusyMainConnection, BusyLimit);
    Menu::Envelope envelope;
    envelope.mutable_menudatarequest()->set_menupath("/");
    sendEnvelope(envelope);
}

void MainConnection::requestPrinterData()
{
    Menu::Envelope envelope;
    envelope.mutable_printerdatarequest();
    sendEnvelope(envelope);
}

void MainConnection::sendLaunchItem(QString menuPath)
{
    qDebug() << "MC: User trying to launch:" << menuPath;
    Menu::Envelope envelope;
    envelope.mutable_launchitem()->set_menupath(latin1(menuPath));
    sendEnvelope(envelope);
}

// The list and the indicator get the same kind of answer from the server. m_schedProcListWanted is
// what makes mh_schedprocdata deliver the entries and not only their number.
void MainConnection::requestSchedProcData()
{
    BusyMouse::instance()->p_setBusy(BusySchedProc, BusyLimit);
    m_schedProcListWanted = true;
    sendSchedProcMsg();
}

void MainConnection::refreshSchedProcIndicator()
{
    // Neither the flag nor the wait cursor is touched, so a list requested earlier is still
    // delivered.
    sendSchedProcMsg();
}

// Nothing changes locally: the count follows with the next count or list the server sends.
void MainConnection::removeScheduledProcess(int procId)
{
    Menu::Envelope envelope;
    envelope.mutable_removeschedprocrequest()->set_proc_number(procId);
    sendEnvelope(envelope);
}

void MainConnection::sendSchedProcMsg()
{
    qDebug() << "MC: Requesting scheduled process data";
    Menu::Envelope envelope;
    envelope.mutable_schedprocdatarequest();
    sendEnvelope(envelope);
}

void MainConnection::schedProcPollDue()
{
    // Without a session the request would only be dropped by the hub link.
    if (m_state == Connected)
        sendSchedProcMsg();
}

// Traced: "Accounts: Main Menu" loses its ending and the blank before it, giving "Accounts:"; the
// colon scan then cuts at 8 and leaves "Accounts". A caption of just "Menu" becomes empty.
QString MainConnection::menuTitle(const QString& shortDesc)
{
    QString title = shortDesc;
    // The longer endings come first and the loop stops at the first match; with "menu" in front,
    // "Student Main Menu" would end up as "Student Main".
    static const QString endings[]
        = { QStringLiteral("main menu"), QStringLiteral("master menu"), QStringLiteral("menu") };
    for (const QString& ending : endings) {
        if (title.endsWith(ending, Qt::CaseInsensitive)) {
            title = title.left(title.size() - ending.size()).trimmed();
            break;
        }
    }
    // Every colon at the end goes, with the blanks around it, and the rest is trimmed:
    // found in one scan back, so a title of a million colons costs one pass, not one
    // copy per colon.
    if (!title.endsWith(QLatin1Char(':')))
        return title;
    // For "A : :" the scan starts at 5 and passes colon, blank, colon and blank down to 1, leaving
    // "A". A title of colons only reaches 0 and becomes empty.
    int cut = title.size();
    while (cut > 0 && (title.at(cut - 1) == QLatin1Char(':') || title.at(cut - 1).isSpace()))
        --cut;
    title.truncate(cut);
    return title.trimmed();
}

namespace {

// What is left of MainConnection::MaxMenuTree while one tree is built.
struct MenuBudget
{
    // One budget is passed by reference through the whole recursion, so it bounds the tree in
    // total and not each level. After a refusal, the member that went below zero tells which bound
    // was hit.
    qint64 nodes;
    qint64 keyLength;
};

MenuItem* buildMenuItem(const Menu::MenuData& data, MenuItem* parent, MenuBudget& budget)
{
    // Taken before the node is created: with a budget of 1 the root brings it to 0 and is built,
    // while its first child brings it to -1 and is refused. Null then travels up through every
    // level, so no partial tree is returned.
    if (--budget.nodes < 0)
        return nullptr;
    // Owns the node until it is complete, so that each early return destroys it.
    std::unique_ptr<MenuItem> item(new MenuItem(parent));
    item->title = MainConnection::menuTitle(latin1(data.shortdesc()));
    item->path = latin1(data.menupath());
    // Must follow the title and the path, from which the node's own key is taken.
    budget.keyLength -= item->ownKey().size();
    if (budget.keyLength < 0)
        return nullptr;
    item->longDesc = latin1(data.longdesc());
    item->passwordHash = latin1(data.password());
    for (const Menu::MenuData& childData : data.menudata()) {
        MenuItem* child = buildMenuItem(childData, item.get(), budget);
        if (!child)
            return nullptr;
        // A child is appended only once its own subtree is complete.
        item->appendChild(child);
    }
    return item.release();
}

} // namespace

MenuItem* MainConnection::newMenuItem(const Menu::MenuData& data, MenuItem* parent)
{
    // Each call starts with the full bound, so the limits hold per tree and not per session.
    MenuBudget budget { MaxMenuTree.nodes, MaxMenuTree.keyLength };
    MenuItem* item = buildMenuItem(data, parent, budget);
    if (!item) {
        if (budget.nodes < 0)
            qWarning() << "MainConnection::newMenuItem() - menu tree refused: more than" << MaxMenuTree.nodes
                       << "entries";
        else
            qWarning() << "MainConnection::newMenuItem() - menu tree refused: keys longer than" << MaxMenuTree.keyLength
                       << "characters in all";
    }
    return item;
}

void MainConnection::mh_menudata(const google::protobuf::Message& message)
{
    // Built completely before anything is announced, so a refused tree never reaches a receiver. A
    // receiver of menuReceived takes over ownership of the root.
    MenuItem* root = newMenuItem(dynamic_cast<const Menu::MenuData&>(message), nullptr);
    if (!root) {
        // Refused, and said so: the user keeps the menu they have.
        BusyMouse::instance()->p_clearBusy(BusyMainConnection);
        return;
    }
    QPointer<MainConnection> guard(this);
    if (isSignalConnected(QMetaMethod::fromSignal(&MainConnection::menuReceived)))
        emit menuReceived(root);
    else
        delete root; // nobody to take the tree over
    if (!guard)
        return;
    BusyMouse::instance()->p_clearBusy(BusyMainConnection);
    // Sent after each accepted tree, so the file on the server is rewritten whenever the menu is
    // loaded again.
    sendClientPort();
}

void MainConnection::sendClientPort()
{
    // Programs on the server find this client's classic-application port in this file.
    // No request id: the answer, if any, is not wanted.
    Menu::Envelope envelope;
    Menu::File* file = envelope.mutable_file();
    file->set_filename("/.clientport");
    // Written as plain decimal text without a line end: port 5000 becomes the four characters
    // "5000".
    file->set_file(QByteArray::number(m_clientPort).toStdString());
    // The name begins with a dot and the file may remain from an earlier session, so both
    // permissions are needed for the write.
    file->set_allow_hidden(true);
    file->set_allow_overwrite(true);
    sendEnvelope(envelope);
}

void MainConnection::mh_printerdata(const google::protobuf::Message& message)
{
    // The cast is to a reference: a message of another type would throw std::bad_cast and not give
    // null.
    const auto& data = dynamic_cast<const Menu::PrinterData&>(message);
    // The new list replaces the old one entirely. No signal tells of it; readers call printers()
    // and find the name first and the description second in each row.
    m_printers.clear();
    m_defaultPrinter = latin1(data.def_printer());
    for (const Menu::PrinterData_Printer& printer : data.printer())
        m_printers.append(QStringList { latin1(printer.name()), latin1(printer.description()) });
}

void MainConnection::setSchedProcCount(int count)
{
    // Only a change is announced. The count starts at 0, so a first answer of 0 sends no signal.
    if (count == m_schedProcCount)
        return;
    m_schedProcCount = count;
    emit scheduledProcessCountChanged(count);
}

void MainConnection::mh_schedproccount(const google::protobuf::Message& message)
{
    const auto& data = dynamic_cast<const Menu::SchedProcCount&>(message);
    qDebug() << "Received SchedProcCount message.";
    // Restarts the interval, so the next poll is due a full interval after the latest news. Counts
    // that arrive more often than that keep the poll from being sent.
    m_schedProcTimer->start();
    setSchedProcCount(data.proc_count());
}

void MainConnection::mh_schedprocdata(const google::protobuf::Message& message)
{
    const auto& data = dynamic_cast<const Menu::SchedProcData&>(message);
    m_schedProcTimer->start();
    QPointer<MainConnection> guard(this);
    // The count is updated for every answer, wanted as a list or not, and before the list is
    // delivered, so a receiver of the list already finds the matching schedProcCount().
    setSchedProcCount(data.schedproc_size());
    if (!guard || !m_schedProcListWanted)
        return;
    // Cleared before the signal, so that a receiver asking for a fresh list from its slot does not
    // have its request wiped out.
    m_schedProcListWanted = false;
    SchedProcList list;
    list.reserve(data.schedproc_size());
    for (const Menu::SchedProcData_SchedProc& proc : data.schedproc())
        list.append(SchedProcData { proc.proc_number(), latin1(proc.title()), latin1(proc.datetime()),
                                    latin1(proc.exec_line()) });
    emit schedProcListReceived(list);
    if (!guard)
        return;
    BusyMouse::instance()->p_clearBusy(BusySchedProc);
}

// An address takes one of three ways: an invalid one ends in a box, one for outside the client
// goes to Desktop, and one for inside must be a web address before launchWeb carries it to a
// browser page.
void MainConnection::mh_launchurl(const google::protobuf::Message& message)
{
    const auto& launch = dynamic_cast<const Menu::LaunchUrl&>(message);
    printMessage(launch);
    const QString address = latin1(launch.url());
    // Tolerant mode lets Qt correct common slips, such as a blank or a stray percent sign, so only
    // an address it cannot mend counts as invalid.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid()) {
        qCritical() << "Invalid URL:" << address;
        qCritical() << url.errorString();
        // Shown from the event loop: the menu connection goes on being read meanwhile.
        m_modals->post(tr("Invalid URL"), [details = url.errorString()] {
            QMessageBox box;
            box.setIcon(QMessageBox::Critical);
            box.setText(tr("Invalid URL"));
            box.setInformativeText(
                tr("VU attempted to launch an invalid URL.\nPlease contact your system administrator."));
            box.setDetailedText(details);
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
        });
        return;
    }
    // The web-address rule below concerns pages shown inside the client; other addresses are
    // handed to Desktop::openNetworkUrl.
    if (!launch.internal()) {
        Desktop::openNetworkUrl(url);
        return;
    }
    // A page inside the client shows web pages only: a local file, the server's bytes as a
    // page of no site, or a scheme of the engine's own would put the user's machine within
    // the server's reach.
    if (!Desktop::isWebAddress(url)) {
        qWarning() << "MainConnection::mh_launchurl() - refused to show an address that is not a web page's "
                      "inside the client:"
                   << shownAddress(address);
        m_modals->postMessage(QMessageBox::Warning, tr("Address not shown"),
                              tr("The server asked to show an address that cannot be shown inside the client: only "
                                 "web addresses (http and https) are shown there."),
                              shownAddress(address));
        return;
    }
    // With no receiver the signal would vanish without a trace; the test leaves a warning in the
    // log.
    if (!isSignalConnected(QMetaMethod::fromSignal(&MainConnection::launchWeb))) {
        qWarning() << "MainConnection::mh_launchurl() - no browser page to show" << url.toString();
        return;
    }
    emit launchWeb(latin1(launch.menupath()),
                   launch.type() == Menu::LaunchUrl_Type_reporting ? tr("Reporting") : tr("Web Browser"), url);
}

void MainConnection::mh_historyfile(const google::protobuf::Message& message)
{
    const auto& history = dynamic_cast<const Menu::HistoryFile&>(message);
    // A message without a name keeps the one known before, while a name that is present but empty
    // clears it. menuConnected sends the name with the next log-in.
    if (history.has_name())
        m_historyFile = latin1(history.name());
    qInfo() << "History file:" << m_historyFile;
}

// ---- Remote file requests ----

void MainConnection::fileReqInfoData(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& directory,
                                     bool includeHidden, const QString& filter)
{
    // The file methods only pass on their arguments. m_files keeps the pending request and sends
    // its envelope through the function given to it in the constructor; answers return through the
    // last three handlers below.
    m_files->fileReqInfoData(worker, cookie, directory, includeHidden, filter);
}

void MainConnection::fileReqDownload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename)
{
    m_files->fileReqDownload(worker, cookie, filename);
}

void MainConnection::fileReqSave(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                                 const QString& localPath)
{
    // The answer to a save may be taken in pieces through offerArriving, which works on the same
    // m_files, and need not come through mh_file.
    m_files->fileReqSave(worker, cookie, filename, localPath);
}

void MainConnection::fileReqRename(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& currentName,
                                   const QString& newName)
{
    m_files->fileReqRename(worker, cookie, currentName, newName);
}

void MainConnection::fileReqCopy(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& sourceName,
                                 const QString& destName)
{
    m_files->fileReqCopy(worker, cookie, sourceName, destName);
}

void MainConnection::fileReqDelete(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename)
{
    m_files->fileReqDelete(worker, cookie, filename);
}

void MainConnection::fileReqPrint(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                                  const QString& printer, const QString& formType)
{
    m_files->fileReqPrint(worker, cookie, filename, printer, formType);
}

void MainConnection::fileReqUpload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                                   const QByteArray& data, bool allowOverwrite, bool allowHidden)
{
    m_files->fileReqUpload(worker, cookie, filename, data, allowOverwrite, allowHidden);
}

void MainConnection::setFileBusyLimit(int msecs)
{
    m_files->setBusyLimit(msecs);
}

int MainConnection::fileBusyLimit() const
{
    return m_files->busyLimit();
}

const QHash<quint32, MainConnection::PendingRequest>& MainConnection::pendingRequests() const
{
    // A reference to the live table, not a snapshot: a new request or an arriving answer changes
    // it, so iterators must not be kept across either.
    return m_files->pending();
}

void MainConnection::mh_fileinfodata(const google::protobuf::Message& message)
{
    m_files->answerInfoData(dynamic_cast<const Menu::FileInfoData&>(message));
}

void MainConnection::mh_file(const google::protobuf::Message& message)
{
    // Reached for a file message that was read whole. One taken while it arrived ends in
    // finishArrived, which sends only the bytes left after the file back through processMessage.
    m_files->answerFile(dynamic_cast<const Menu::File&>(message));
}

void MainConnection::mh_fileoperationresponse(const google::protobuf::Message& message)
{
    // Matching the answer to its request is left to m_files, so no request state has to be kept in
    // step here.
    m_files->answerOperation(dynamic_cast<const Menu::FileOperationResponse&>(message));
}
