#include "connection/HubConnection.h"

#include "base/BusyMouse.h"
#include "base/DeferredModals.h"
#include "base/ModalDialog.h"
#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "connection/CertificateInfo.h"
#include "connection/EnvelopeDispatcher.h"
#include "connection/Global.h"
#include "connection/HostInfo.h"
#include "connection/HubFrameCodec.h"
#include "connection/LifetimeGuard.h"
#include "connection/LogFile.h"
#include "connection/MainConnection.h"
#include "connection/ProtocolUtil.h"

#include "ui_SslErrors.h"
#include "ui_UpdatePrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHostAddress>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QSysInfo>
#include <QUuid>
#include <QtEndian>

#include "vuhub.pb.h"

namespace {

const char* const BusyReason = "HubConnection";
constexpr unsigned int BusyLimitMs = 8000;

QString latin1(const std::string& bytes)
{
    return Protocol::fromLatin1(bytes);
}

EnvelopeDispatcher::Policy controlPolicy()
{
    EnvelopeDispatcher::Policy policy;
    policy.lowestFieldNumber = 0;
    policy.passWindowId = false;
    policy.noHandlerLevel = QtDebugMsg;
    policy.noHandlerText = "HubConnection: No message handler found for";
    policy.parseFailureLevel = QtWarningMsg;
    policy.parseFailureText = "HubConnection::processMessage() - Unable to parse envelope";
    return policy;
}

} // namespace

HubConnection::HubConnection(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<HubConnection::HubState>("HubConnection::HubState");

    m_mainConnection = new MainConnection(this);
    connect(m_mainConnection, &MainConnection::requestConnectionState, this, &HubConnection::menuRequestConnection);
    connect(m_mainConnection, &MainConnection::messageReady, this, &HubConnection::menuSendRawMessage);
    connect(this, &HubConnection::menuMessageReceived, m_mainConnection, &MainConnection::processMessage);
    connect(m_mainConnection, &MainConnection::usernameConfirmed, this, &HubConnection::sendUsername);

    // The keep-alive interval is drawn once for the life of the object.
    m_pingTimer.setParent(this);
    m_pingTimer.setObjectName(QStringLiteral("pingTimer"));
    connect(&m_pingTimer, &QTimer::timeout, this, &HubConnection::sendPing);
    m_pingTimer.setInterval(54000 + static_cast<int>(QRandomGenerator::global()->generate() % 12000u));
    m_pingTimer.setSingleShot(false);
    m_pingTimer.start();

    m_menuRetryTimer.setParent(this);
    m_menuRetryTimer.setObjectName(QStringLiteral("menuRetryTimer"));
    m_menuRetryTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the shortest retry delay.
    m_menuRetryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_menuRetryTimer, &QTimer::timeout, this, &HubConnection::menuRetryDue);

    m_stepTimer.setParent(this);
    m_stepTimer.setObjectName(QStringLiteral("stepTimer"));
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { giveUpWaiting(m_stepText); });
    connect(m_mainConnection, &MainConnection::loginStepFailed, this, &HubConnection::giveUpWaiting);

    m_silenceTimer.setParent(this);
    m_silenceTimer.setObjectName(QStringLiteral("silenceTimer"));
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &HubConnection::silenceTimedOut);

    m_modals = new DeferredModals(this);
}

void HubConnection::setSilenceLimit(int msecs)
{
    m_silenceLimitMs = msecs;
    if (m_silenceTimer.isActive())
        m_silenceTimer.start(m_silenceLimitMs);
}

void HubConnection::silenceTimedOut()
{
    if (!m_socket || m_state != Connected)
        return;
    // Bytes that wait while a handler further up holds the reader are no silence.
    if (m_reader.isReading() && m_socket->bytesAvailable() > 0) {
        m_silenceTimer.start(m_silenceLimitMs);
        return;
    }
    qWarning() << "HubConnection::silenceTimedOut() - nothing received from the hub for" << m_silenceLimitMs << "ms";
    m_menuWanted = false;
    // Set before the link goes, so that its end reports this as the reason.
    m_errorText = tr("The connection to the hub was lost: the hub stopped answering.");
    abortLink();
}

void HubConnection::setStepTimeLimit(int msecs)
{
    m_stepLimitMs = msecs;
    m_mainConnection->setStepTimeLimit(msecs);
}

void HubConnection::waitForStep(const QString& text)
{
    m_stepText = text;
    m_stepTimer.start(m_stepLimitMs);
}

void HubConnection::giveUpWaiting(const QString& text)
{
    m_stepTimer.stop();
    if (!m_socket)
        return;
    qWarning() << "HubConnection::giveUpWaiting() -" << text;
    m_menuWanted = false;
    // Set before the link goes, so that its end reports this as the reason.
    m_errorText = text;
    if (m_state == Disconnected) {
        // The menu was given up and the link left open: it goes now, reported.
        linkLost();
        return;
    }
    abortLink();
}

HubConnection::~HubConnection()
{
    // None of our slots may run meanwhile. When we are deleted from inside one of the
    // socket's signals (a modal box opened by a handler), it outlives that signal.
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        LifetimeGuard::release(m_socket);
    }
}

// ---- Writers ----

void HubConnection::sendRawMessage(VuHubMessageTypes type, QByteArray data)
{
    writeFrame(type, nullptr, 0, std::move(data));
}

void HubConnection::writeFrame(quint16 type, const char* prefix, int prefixLength, QByteArray data)
{
    if (!m_socket) {
        qWarning() << "Trying to write to hub without a connection";
        return;
    }
    m_codec.write(m_socket, type, prefix, prefixLength, std::move(data));
}

void HubConnection::sendHubMessage(const VuHubProto::Envelope& envelope)
{
    QByteArray bytes;
    if (!Protocol::serialize(envelope, bytes))
        return;
    sendRawMessage(ControlMessage, bytes);
}

void HubConnection::sendMenuMessage(const QByteArray& data)
{
    if (m_state != Connected) {
        qWarning() << "HubConnection::sendMenuMessage() - invalid state:" << int(m_state);
        return;
    }
    sendRawMessage(MenuMessage, data);
}

void HubConnection::menuSendRawMessage(QByteArray data)
{
    if (m_state != Connected) {
        qWarning() << "HubConnection::menuSendRawMessage() - invalid state:" << int(m_state);
        return;
    }
    sendMenuMessage(data);
}

void HubConnection::channelMessageSend(ushort channelId, QByteArray data)
{
    if (m_state != Connected) {
        qWarning() << "HubConnection::channelMessageSend() - invalid state:" << int(m_state);
        return;
    }
    // Per-message lines are only composed when the log keeps them: at the default level
    // composing them would cost more than the framing itself.
    if (logLevel <= 0)
        qDebug() << "sending data on channel" << channelId;
    char id[2];
    qToBigEndian<quint16>(channelId, id);
    writeFrame(ChannelMessage, id, 2, std::move(data));
}

// ---- Reader ----

void HubConnection::socketReadyRead()
{
    const LifetimeGuard::Frame frame(sender());
    QSslSocket* socket = m_socket;
    if (!socket || sender() != socket)
        return;
    // Anything at all from the hub shows it is still there.
    if (m_silenceTimer.isActive())
        m_silenceTimer.start(m_silenceLimitMs);
    const QPointer<HubConnection> self(this);
    // A menu message is offered to the menu session while it arrives (a file saved to a
    // local name is written as it comes); the rest of such a frame is all its handler gets.
    const auto tap = [this](const QByteArray& held, quint32 length, qint64 taken) -> int {
        if (!m_mainConnection)
            return -1;
        if (taken > 0)
            return m_mainConnection->offerArriving(held.constData(), held.size(), qint64(length) - 2, taken - 2);
        if (held.size() < 2)
            return 0;
        // The type's flag marks a compressed payload, which is read whole.
        if (qFromBigEndian<quint16>(held.constData()) != MenuMessage)
            return -1;
        const int took = m_mainConnection->offerArriving(held.constData() + 2, held.size() - 2, qint64(length) - 2, 0);
        return took > 0 ? took + 2 : took;
    };
    const FrameReader::Outcome outcome = m_reader.readFrames(
        this, socket,
        [this, self, socket](QByteArray& body) {
            if (m_reader.tapped()) {
                if (m_mainConnection)
                    m_mainConnection->finishArrived(body.constData(), body.size());
            } else if (!handleFrame(body)) {
                return false;
            }
            // A handler's modal box may have deleted us, or a handler or a socket error may
            // have ended or replaced the link.
            return self && m_socket == socket;
        },
        tap);
    switch (outcome) {
    case FrameReader::Outcome::OwnerGone:
        return;
    case FrameReader::Outcome::Oversized:
        qWarning() << "HubConnection::socketReadyRead() - frame length over the limit:" << m_reader.pendingLength();
        abortLink();
        break;
    case FrameReader::Outcome::Stopped:
        // A new link may have started while a handler ran; its bytes wait for us.
        if (m_socket && m_socket != socket && m_socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(m_socket, "readyRead", Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void HubConnection::resetReader()
{
    m_reader.reset();
    if (m_mainConnection)
        m_mainConnection->abandonArriving();
}

bool HubConnection::handleFrame(QByteArray& body)
{
    if (m_channelCheck) {
        quint16 type = 0;
        char id[2];
        if (HubFrameCodec::compressedHead(body, &type, id, 2) && type == ChannelMessage) {
            const ushort channelId = qFromBigEndian<quint16>(id);
            if (!m_channelCheck(channelId)) {
                if (logLevel <= 0)
                    qDebug() << "dropping compressed data for closed channel" << channelId;
                return true;
            }
        }
    }
    QByteArray inflated;
    quint16 type = 0;
    const char* payload = nullptr;
    int length = 0;
    bool compressed = false;
    quint32 statedSize = 0;
    switch (HubFrameCodec::decode(body, inflated, &type, &payload, &length, &compressed, &statedSize)) {
    case HubFrameCodec::Decoded::Ok:
        break;
    case HubFrameCodec::Decoded::TooShort:
        qWarning() << "HubConnection::socketReadyRead() - frame too short for its type, length:" << body.size();
        abortLink();
        return false;
    case HubFrameCodec::Decoded::TooLarge:
        qWarning() << "HubConnection::socketReadyRead() - compressed payload would inflate past the limit:"
                   << statedSize;
        abortLink();
        return false;
    case HubFrameCodec::Decoded::Corrupt:
        qWarning() << "HubConnection::socketReadyRead() - compressed payload does not inflate, length:" << body.size();
        abortLink();
        return false;
    }
    if (compressed) {
        qDebug() << "Rcvd compressed message. orig:" << inflated.size() << " comp:" << body.size();
        // The payload is in inflated now: the compressed bytes are freed before the
        // receivers parse the payload into a copy of their own.
        body = QByteArray();
    }
    processRawMessage(type, payload, length);
    return true;
}

void HubConnection::processRawMessage(ushort type, const char* data, int dataLength)
{
    switch (type) {
    case ChannelMessage: {
        if (dataLength < 2) {
            qWarning() << "HubConnection::processRawMessage() - channel message too short for its channel id, length:"
                       << dataLength;
            abortLink();
            return;
        }
        const ushort channelId = qFromBigEndian<quint16>(data);
        if (logLevel <= 0)
            qDebug() << "receiving data on channel" << channelId;
        emit channelMessageRcvd(channelId, data + 2, dataLength - 2);
        break;
    }
    case MenuMessage:
        emit menuMessageReceived(data, dataLength);
        break;
    case ControlMessage: {
        VuHubProto::Envelope envelope;
        if (!EnvelopeDispatcher::parse(envelope, data, dataLength, controlPolicy())) {
            abortLink();
            return;
        }
        processControlMessage(envelope);
        break;
    }
    default:
        break;
    }
}

void HubConnection::processControlMessage(const VuHubProto::Envelope& envelope)
{
    EnvelopeDispatcher::dispatch(this, envelope, controlPolicy());
}

void HubConnection::abortLink()
{
    if (!m_socket)
        return;
    // Our own abort is no socket failure: the text that says why (a refusal, a forced
    // disconnect) is ours to set, not the socket's.
    m_abortedSocket = m_socket;
    m_socket->abort();
}

bool HubConnection::socketErrorIsTheReason(QSslSocket* socket) const
{
    return socket && socket->error() != QAbstractSocket::UnknownSocketError && socket != m_sslCanceledSocket
        && socket != m_abortedSocket;
}

// ---- Session ----

void HubConnection::startConnection(bool connectMenu)
{
    if (m_state != Disconnected) {
        qWarning() << "HubConnection::startConnection() - invalid state:" << int(m_state);
        return;
    }
    if (!m_hostInfo) {
        qWarning() << "HubConnection::startConnection() - no host to connect to";
        setErrorText(QStringLiteral("No host to connect to."));
        return;
    }
    if (m_socket) {
        // Left open by a silent disconnect; whatever ran on it ends with it.
        QSslSocket* old = m_socket;
        m_socket = nullptr;
        const bool wasOpen = old->state() != QAbstractSocket::UnconnectedState;
        retireSocket(old);
        if (wasOpen)
            emit channelCloseAll();
    }

    m_socket = new QSslSocket(this);
    m_socket->setProtocol(QSsl::SecureProtocols);
    // What the hub sends while a frame's handler still runs waits in the network, not here.
    m_socket->setReadBufferSize(FrameReader::DeviceBufferLimit);
    connect(m_socket, &QSslSocket::stateChanged, this, &HubConnection::socketStateChanged);
    connect(m_socket, &QSslSocket::encrypted, this, &HubConnection::socketEncrypted);
    connect(m_socket, &QSslSocket::errorOccurred, this, &HubConnection::socketError);
    connect(m_socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
            &HubConnection::socketSslErrors);
    connect(m_socket, &QSslSocket::readyRead, this, &HubConnection::socketReadyRead);
    resetReader();

    qDebug() << "HUB: Supports SSL?" << QSslSocket::supportsSsl();
    m_menuWanted = connectMenu;
    m_menuGivenUp = false;
    m_menuRetryTimer.stop();
    // The state is entered first, so that a failure reported at once leads back to 0.
    setNewState(Connecting);
    waitForStep(tr("The hub did not accept the connection in time."));
    m_socket->connectToHostEncrypted(m_hostInfo->host, m_hostInfo->port);
}

void HubConnection::socketStateChanged(QAbstractSocket::SocketState state)
{
    const LifetimeGuard::Frame frame(sender());
    if (!m_socket || sender() != m_socket)
        return;
    qDebug() << "HUB: socket state:" << state;
    if (state == QAbstractSocket::ConnectedState && m_state == Connecting)
        waitForStep(tr("The hub did not complete the secure connection in time."));
    if (state != QAbstractSocket::UnconnectedState)
        return;
    if (socketErrorIsTheReason(m_socket)) {
        m_errorText = m_socket->errorString();
    } else if (m_socket != m_abortedSocket) {
        // A connection attempt that fails (refused, unreachable) reports its end before its
        // error, in the same call chain. The loss is reported once the error is in, so that
        // the log-in dialog comes back with the reason rather than a blank status.
        const QPointer<QSslSocket> socket = m_socket;
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                if (socket && socket == m_socket)
                    linkLost();
            },
            Qt::QueuedConnection);
        return;
    }
    linkLost();
}

void HubConnection::socketError(QAbstractSocket::SocketError error)
{
    const LifetimeGuard::Frame frame(sender());
    if (!m_socket || sender() != m_socket)
        return;
    qDebug() << "HUB: SocketError:" << error << m_socket->errorString();
    // Shown with the disconnect that follows; but a handshake the user called off keeps the
    // text that says so.
    if (socketErrorIsTheReason(m_socket))
        m_errorText = m_socket->errorString();
    linkLost();
}

void HubConnection::retiredSocketError(QAbstractSocket::SocketError error)
{
    const LifetimeGuard::Frame frame(sender());
    auto* socket = qobject_cast<QSslSocket*>(sender());
    if (!socket)
        return;
    qDebug() << "HUB: SocketError:" << error << socket->errorString();
    // The link was already reported lost; a reason that comes only now still reaches the
    // log-in dialog, unless a new link has begun since.
    if (!m_socket && socket == m_lastRetired && socketErrorIsTheReason(socket))
        setErrorText(socket->errorString());
}

void HubConnection::linkLost()
{
    QSslSocket* socket = m_socket;
    m_socket = nullptr;
    if (socket)
        retireSocket(socket);
    resetReader();
    m_stepTimer.stop();
    m_menuRetryTimer.stop();
    m_menuGivenUp = false;
    // A question about this link is void now. It closes as refused, innermost first, before
    // the log-in dialog comes back: a modal question left open would block that dialog.
    const QList<QPointer<QDialog>> questions = m_openQuestions;
    for (int i = questions.size() - 1; i >= 0; --i) {
        if (questions.at(i))
            questions.at(i)->reject();
    }
    if (m_state == Disconnected && socket) {
        // The menu was given up silently and the link left open: its loss is still news.
        reportDisconnected();
    } else {
        setNewState(Disconnected);
    }
    emit channelCloseAll();
}

void HubConnection::retireSocket(QSslSocket* socket)
{
    disconnect(socket, nullptr, this, nullptr);
    connect(socket, &QSslSocket::errorOccurred, this, &HubConnection::retiredSocketError);
    m_lastRetired = socket;
    LifetimeGuard::release(socket);
}

void HubConnection::socketEncrypted()
{
    const LifetimeGuard::Frame frame(sender());
    if (!m_socket || sender() != m_socket)
        return;
    if (m_state != Connecting) {
        qWarning() << "HubConnection::socketEncrypted() - invalid state:" << int(m_state);
        return;
    }
    qInfo() << "HUB: Socket Encrypted" << m_socket->peerAddress().toString();
    m_state = HelloSent;
    waitForStep(tr("The hub did not answer the hello in time."));

    VuHubProto::Envelope envelope;
    VuHubProto::Hello* hello = envelope.mutable_hello();
    if (VuHubProto::Platform_IsValid(VuHubProto::OTHER))
        hello->set_platform(VuHubProto::OTHER);
    hello->set_version(Protocol::ClientVersion);
    hello->set_supports_compression(true);
    hello->set_cpu(Protocol::toLatin1(QSysInfo::currentCpuArchitecture()));
    hello->set_kernel_type(Protocol::toLatin1(QSysInfo::kernelType()));
    hello->set_kernel_version(Protocol::toLatin1(QSysInfo::kernelVersion()));
    const QUuid systemUuid = Global::g_global_struct ? Global::g_global_struct->systemUuid : QUuid();
    const QUuid userUuid = Global::g_global_struct ? Global::g_global_struct->userUuid : QUuid();
    hello->set_uuid_system(Protocol::toLatin1(systemUuid.toString()));
    hello->set_uuid_user(Protocol::toLatin1(userUuid.toString()));
    sendHubMessage(envelope);
}

void HubConnection::setNewState(HubConnection::HubState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Only a connected hub is expected to answer: it gets pings.
    if (state == Connected)
        m_silenceTimer.start(m_silenceLimitMs);
    else
        m_silenceTimer.stop();
    switch (state) {
    case Disconnected:
        reportDisconnected();
        break;
    case Connecting:
        BusyMouse::instance()->p_setBusy(QString::fromLatin1(BusyReason), BusyLimitMs);
        emit connecting();
        break;
    case HelloSent:
        break;
    case DownloadingUpdate:
        BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));
        setErrorText(QStringLiteral("Downloading Update"));
        break;
    case Connected:
        BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));
        setErrorText(QString());
        break;
    }
}

void HubConnection::reportDisconnected()
{
    m_stepTimer.stop();
    m_mainConnection->menuDisconnected(m_errorText);
    BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));
    emit errorTextChanged(m_errorText);
    emit disconnected();
}

void HubConnection::setErrorText(const QString& errorText)
{
    if (errorText == m_errorText)
        return;
    m_errorText = errorText;
    emit errorTextChanged(errorText);
}

// ---- Control handlers ----

void HubConnection::mh_hello_ack(const google::protobuf::Message& message)
{
    VuHubProto::HelloAck ack;
    ack.CopyFrom(message);
    m_stepTimer.stop();

    m_codec.setCompression(ack.supports_compression());
    qInfo() << "HUB: Supports message compression:" << m_codec.compression();

    const bool menuWanted = m_menuWanted;
    m_menuWanted = false;
    const QPointer<QSslSocket> socket = m_socket;
    if (ack.has_client_version() || ack.client_incompatible()) {
        // The update prompt or the box opens from the event loop, so that the link is still
        // read (and its loss seen) while the user decides.
        m_modals->post(QStringLiteral("update prompt"),
                       [this, ack, socket, menuWanted] { answerHelloAck(ack, socket, menuWanted); });
        return;
    }
    answerHelloAck(ack, socket, menuWanted);
}

void HubConnection::answerHelloAck(const VuHubProto::HelloAck& ack, const QPointer<QSslSocket>& socket, bool menuWanted)
{
    if (ack.has_client_version()) {
        if (!socket || socket != m_socket) {
            // The link went before the update could be offered; the log-in starts over.
            qInfo() << "HubConnection::mh_hello_ack() - link lost before the update could be offered";
            return;
        }
        const QPointer<HubConnection> self(this);
        const bool download = promptForUpdate(latin1(ack.client_version()), ack.client_incompatible());
        if (!self)
            return;
        if (download) {
            if (!m_socket || m_socket != socket) {
                // The link dropped while the user decided; the log-in starts over.
                qInfo() << "HubConnection::mh_hello_ack() - link lost before the update could start";
                return;
            }
            setNewState(DownloadingUpdate);
            emit downloadUpdate(latin1(ack.installer_url()));
            return;
        }
        qInfo() << "User declined to install update";
        if (ack.client_incompatible()) {
            setErrorText(QStringLiteral("Client Incompatible"));
            setNewState(Disconnected);
            emit quitRequested();
            return;
        }
    } else if (ack.client_incompatible()) {
        setErrorText(QStringLiteral("Client Incompatible"));
        setNewState(Disconnected);
        qInfo() << "The client is incompatible but backend did not provide update.";
        ModalDialog<QMessageBox> box(this);
        box->setStyleSheet(StyleManager::unthemedStylesheet());
        box->setIcon(QMessageBox::Critical);
        box->setText(tr("Incompatible Client Version"));
        box->setInformativeText(tr("Please contact your system administrator"));
        box->setStandardButtons(QMessageBox::Ok);
        box.exec();
        if (box.ownerAlive())
            emit quitRequested();
        return;
    }

    if (ack.accepted()) {
        // The link this acknowledgement came on may have dropped while the update was
        // offered, and a new one may have begun that has not said hello yet.
        if (!m_socket || m_socket != socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        setNewState(Connected);
        if (!menuWanted)
            return;
        m_menuWanted = true;
        m_mainConnection->setHostInfo(m_hostInfo);
        m_mainConnection->setClientPort(static_cast<quint16>(ack.classic_listen_port()));
        m_mainConnection->setIpAddress(m_socket->localAddress().toString(), latin1(ack.client_public_address()));
        m_mainConnection->startConnection();
    } else {
        // A refusal that comes for a link already gone says nothing about the new one.
        if (socket != m_socket)
            return;
        setErrorText(latin1(ack.reject_reason()));
        abortLink();
    }
}

void HubConnection::sendPing()
{
    if (m_state != Connected)
        return;
    VuHubProto::Envelope envelope;
    envelope.mutable_ping()->set_timestamp(m_timer.elapsed());
    sendHubMessage(envelope);
}

void HubConnection::mh_ping(const google::protobuf::Message& message)
{
    VuHubProto::Ping ping;
    ping.CopyFrom(message);
    const qint64 roundTrip = static_cast<qint64>(m_timer.elapsed() - ping.timestamp());
    qDebug() << "-> pong:" << roundTrip << "us";
}

void HubConnection::menuRequestConnection(bool connect)
{
    m_menuWanted = connect;
    if (m_state == Connected) {
        VuHubProto::Envelope envelope;
        envelope.mutable_menu_connection_control()->set_connect_state(connect);
        sendHubMessage(envelope);
    }
    if (!connect) {
        // Deliberately silent: whoever gave the menu up shows the log-in, or (a fatal status)
        // hears of it through the menu connection once the hub confirms. The link stays
        // open; its loss is still reported.
        m_menuGivenUp = m_socket != nullptr;
        m_menuRetryTimer.stop();
        m_stepTimer.stop();
        m_silenceTimer.stop();
        m_state = Disconnected;
        BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));
    }
}

void HubConnection::mh_menu_connection_status(const google::protobuf::Message& message)
{
    VuHubProto::MenuConnectionStatus status;
    status.CopyFrom(message);
    qDebug() << "HubConnection::mh_menu_connection_status() - rcvd:"
             << QString::fromStdString(status.ShortDebugString());
    if (status.is_connected()) {
        m_mainConnection->menuConnected();
        return;
    }
    if (m_menuGivenUp) {
        // The hub confirms the close we asked for. What the log-in shows (a refusal, a
        // cancelled choice) stays; the menu connection hears the hub's reason.
        m_mainConnection->menuDisconnected(latin1(status.error_message()));
        return;
    }
    setErrorText(latin1(status.error_message()));
    m_mainConnection->menuDisconnected(m_errorText);
    if (m_menuWanted)
        m_menuRetryTimer.start(900 + static_cast<int>(QRandomGenerator::global()->generate() % 200u));
}

void HubConnection::menuRetryDue()
{
    // The wish may have been withdrawn while the delay ran; a lost link stopped the timer.
    if (m_menuWanted && m_state == Connected)
        m_mainConnection->startConnection();
}

void HubConnection::mh_classic_connection_status(const google::protobuf::Message& message)
{
    VuHubProto::ClassicConnectionStatus status;
    status.CopyFrom(message);
    emit channelState(static_cast<ushort>(status.channel_id() & 0xffffu), status.is_connected());
}

void HubConnection::changePassword(const QString& username, const QString& oldPassword, const QString& newPassword)
{
    if (m_state != Connected) {
        qWarning() << "HubConnection::changePassword() - invalid state:" << int(m_state);
        return;
    }
    VuHubProto::Envelope envelope;
    VuHubProto::PasswordChange* change = envelope.mutable_password_change();
    change->set_username(Protocol::toLatin1(username));
    change->set_old_password(Protocol::toLatin1(oldPassword));
    change->set_new_password(Protocol::toLatin1(newPassword));
    sendHubMessage(envelope);
}

void HubConnection::mh_password_change_result(const google::protobuf::Message& message)
{
    VuHubProto::PasswordChangeResult result;
    result.CopyFrom(message);
    emit changePasswordResult(result.success(), latin1(result.result_message()));
}

void HubConnection::sendUsername(QString username)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_username_update()->set_username(Protocol::toLatin1(username));
    sendHubMessage(envelope);
}

void HubConnection::mh_force_disconnect(const google::protobuf::Message& message)
{
    VuHubProto::ForceDisconnect force;
    force.CopyFrom(message);
    const QString text = latin1(force.message());
    abortLink();
    // Set after the disconnect so that it reaches the log-in dialog as a change.
    if (text.isEmpty())
        setErrorText(QStringLiteral("Vu system disconnected."));
    else
        setErrorText(QStringLiteral("Disconnected: %1").arg(text));
    qInfo() << "The hub has disconnected with message:" << text;
}

void HubConnection::mh_notify(const google::protobuf::Message& message)
{
    VuHubProto::Notify notify;
    notify.CopyFrom(message);
    // Shown from the event loop: the link goes on being read while the user reads.
    m_modals->postMessage(QMessageBox::Warning, QString(), tr("The Vu system sent the following notification:"),
                          latin1(notify.message()), nullptr, StyleManager::unthemedStylesheet());
}

// ---- Certificate errors and update prompt ----

void HubConnection::socketSslErrors(QList<QSslError> errors)
{
    const LifetimeGuard::Frame frame(sender());
    const QPointer<QSslSocket> socket = qobject_cast<QSslSocket*>(sender());
    if (!socket || socket != m_socket)
        return;

    ModalDialog<QDialog> dialog(this);
    Ui::SslErrors ui;
    ui.setupUi(dialog.get());
    dialog->setStyleSheet(StyleManager::unthemedStylesheet());
    connect(ui.certificateChainButton, &QPushButton::clicked, this, &HubConnection::displayCertificateInfo);

    qDebug() << "HUB: SSL Errors:";
    setErrorText(QStringLiteral("SSL Errors..."));
    for (const QSslError& error : qAsConst(errors)) {
        qDebug() << "  " << error;
        ui.sslErrorList->addItem(error.errorString());
    }
    BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));
    // The user's time to decide does not count against the handshake.
    m_stepTimer.stop();

    const int result = askWhileLinked(dialog);
    if (!dialog.ownerAlive())
        return;
    if (!socket || socket != m_socket) {
        // The link dropped while the user decided: there is nothing left to ignore.
        qDebug() << "HUB: link lost while the certificate errors were shown";
        return;
    }
    if (result == QDialog::Accepted) {
        qDebug() << "** SSL errors ignored **";
        socket->ignoreSslErrors(errors);
        setErrorText(QString());
        waitForStep(tr("The hub did not complete the secure connection in time."));
    } else {
        m_menuWanted = false;
        m_sslCanceledSocket = socket;
        setErrorText(QStringLiteral("SSL Errors: Canceled"));
    }
}

void HubConnection::displayCertificateInfo()
{
    if (!m_socket)
        return;
    ModalDialog<CertificateInfo> info(this);
    info->setCertificateChain(m_socket->peerCertificateChain());
    askWhileLinked(info);
}

template<class Dialog> int HubConnection::askWhileLinked(ModalDialog<Dialog>& dialog)
{
    const QPointer<QDialog> question(dialog.get());
    m_openQuestions.append(question);
    const int result = dialog.exec();
    if (dialog.ownerAlive())
        m_openQuestions.removeAll(question);
    return result;
}

bool HubConnection::promptForUpdate(const QString& version, bool required)
{
    qInfo() << "Prompting user for update to" << version << " Is required:" << required;

    ModalDialog<QDialog> dialog(this);
    Ui::UpdatePrompt ui;
    ui.setupUi(dialog.get());
    dialog->setStyleSheet(StyleManager::unthemedStylesheet());
    dialog->setWindowTitle(QStringLiteral("Ze Durezar Update"));
    ui.buttonBox->clear();
    ui.buttonBox->addButton(QStringLiteral("Download"), QDialogButtonBox::AcceptRole);
    if (required) {
        ui.buttonBox->addButton(QStringLiteral("Quit"), QDialogButtonBox::RejectRole);
        ui.label1->setText(QStringLiteral("An update is required."));
    } else {
        ui.buttonBox->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
        ui.label1->setText(QStringLiteral("An update is available."));
    }
    ServerText::setPlain(ui.label2, QStringLiteral("Do you want to install client version %1 now?").arg(version));
    BusyMouse::instance()->p_clearBusy(QString::fromLatin1(BusyReason));

    // A link that drops while the question is open closes it as refused.
    if (!m_socket)
        return false;
    return askWhileLinked(dialog) == QDialog::Accepted;
}
