/*
 * Plays the server end of a framed TLS link and answers the client from a script kept in member
 * variables. A connection enters at incomingConnection and becomes the current one. Its decrypted
 * bytes pass through readClient, which cuts them into frames, handleFrame, which records them by
 * type, and handleControl, which sends the scripted answers. Outgoing frames end in sendRaw, the
 * one place that writes to the socket and that drops bytes while the hub is silent. Settings are
 * read when they are needed, so those about the handshake must be made before the client connects.
 */
#include "PeerHub.h"

#include <QTimer>

#include <QSslSocket>
#include <QtEndian>

#include <google/protobuf/descriptor.h>

namespace {

std::string latin1(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString fromLatin1(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

PeerHub::PeerHub(PeerCertificates::Kind certificate, QObject* parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
{
    m_helloAck.set_accepted(true);
    m_helloAck.set_supports_compression(true);
    m_helloAck.set_classic_listen_port(33333);
    // An address from a block reserved for documentation, so it belongs to no real host.
    m_helloAck.set_client_public_address("203.0.113.7");
}

PeerHub::~PeerHub()
{
    if (m_connection)
        m_connection->abort();
}

bool PeerHub::start()
{
    if (!PeerCertificates::ensure())
        return false;
    return listen(QHostAddress::LocalHost, 0);
}

void PeerHub::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    if (m_connection) {
        // The client opened a new link; the old one is no longer ours to script.
        disconnect(m_connection, nullptr, this, nullptr);
    }
    m_connection = socket;
    ++m_connectionCount;
    if (m_dropBeforeEncryption) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Half a frame left from the previous link would otherwise be taken as the start of the new
    // stream and shift the lengths after it.
    m_buffer.clear();
    m_raw.clear();
    socket->setLocalCertificateChain(PeerCertificates::presentedChain(m_certificate));
    socket->setPrivateKey(PeerCertificates::privateKey(m_certificate));
    connect(socket, &QSslSocket::encrypted, this, &PeerHub::clientEncrypted);
    connect(socket, &QSslSocket::readyRead, this, &PeerHub::readClient);
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        if (socket == m_connection)
            emit clientDisconnected();
        socket->deleteLater();
    });
    if (!m_silentBeforeEncryption)
        socket->startServerEncryption();
}

void PeerHub::setMenuConnectAnswer(bool accept, const QString& errorMessage)
{
    m_menuAccept = accept;
    m_menuError = errorMessage;
}

void PeerHub::setPasswordChangeAnswer(bool success, const QString& message)
{
    m_passwordSuccess = success;
    m_passwordMessage = message;
}

// The layout is a 4-byte big-endian length, a 2-byte big-endian type, then the payload. The length
// counts the type but not itself: a 3-byte payload gives length 5 and 9 bytes in all.
QByteArray PeerHub::frameBytes(quint16 wireType, const QByteArray& payload)
{
    QByteArray bytes(6, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size() + 2), bytes.data());
    qToBigEndian<quint16>(wireType, bytes.data() + 4);
    bytes += payload;
    return bytes;
}

// The flag is the top bit of the type, so Menu (1) goes out as 0x8001. qCompress puts the
// uncompressed size in front of the zlib data, and qUncompress needs it there.
QByteArray PeerHub::compressedFrameBytes(quint16 type, const QByteArray& payload)
{
    return frameBytes(type | CompressedFlag, qCompress(payload));
}

void PeerHub::setSilent(bool silent)
{
    m_silent = silent;
    // A limit of 1 keeps Qt from taking in more from the network; 0 means no limit.
    if (m_connection) {
        // Bytes already taken in stay unread too.
        m_connection->setReadBufferSize(silent ? 1 : 0);
        // Bytes that came in during the silence may already have had their readyRead, so
        // readClient is run once from here to pick them up.
        if (!silent)
            QTimer::singleShot(0, this, &PeerHub::readClient);
    }
}

void PeerHub::sendRaw(const QByteArray& bytes)
{
    if (!m_connection || m_silent)
        return;
    m_connection->write(bytes);
    m_connection->flush();
}

QByteArray PeerHub::outgoingFrame(quint16 type, const QByteArray& payload, bool compress) const
{
    // The size before compression decides. With a threshold of 100, a payload of 99 bytes goes
    // plain and one of 100 compressed.
    const bool shrink = compress || (m_compressAtLeast > 0 && payload.size() >= m_compressAtLeast);
    return shrink ? compressedFrameBytes(type, payload) : frameBytes(type, payload);
}

void PeerHub::sendFrame(quint16 type, const QByteArray& payload, bool compress)
{
    sendRaw(outgoingFrame(type, payload, compress));
}

void PeerHub::sendControl(const VuHubProto::Envelope& envelope, bool compress)
{
    sendFrame(Control, QByteArray::fromStdString(envelope.SerializeAsString()), compress);
}

void PeerHub::sendMenuPayload(const QByteArray& payload)
{
    QByteArray frame = outgoingFrame(Menu, payload, false);
    // The limit counts the 6 header bytes too: 10 leaves the header and 4 bytes of payload. The
    // first longer frame uses it up; shorter ones pass and leave it set.
    if (m_cutMenuFrameAt >= 0 && frame.size() > m_cutMenuFrameAt) {
        frame.truncate(m_cutMenuFrameAt);
        m_cutMenuFrameAt = -1;
        sendRaw(frame);
        // An orderly close: what was written still arrives, then the link ends.
        if (m_connection)
            m_connection->disconnectFromHost();
        return;
    }
    if (m_paceBytes <= 0) {
        sendRaw(frame);
        return;
    }
    // A payload that finds the queue empty starts the sending; later ones join its end, so a
    // single chain of timers runs and menu frames keep their order.
    const bool idle = m_paced.isEmpty();
    m_paced.append(frame);
    if (idle)
        sendNextPiece();
}

void PeerHub::sendNextPiece()
{
    if (m_paced.isEmpty() || !m_connection) {
        m_paced.clear();
        return;
    }
    // With pieces of 1000 bytes, a frame of 2500 leaves as 1000, 1000 and 500, the first at once
    // and the others on later passes of the event loop.
    sendRaw(m_paced.left(m_paceBytes));
    m_paced.remove(0, m_paceBytes);
    if (!m_paced.isEmpty())
        QTimer::singleShot(0, this, &PeerHub::sendNextPiece);
}

void PeerHub::sendChannelPayload(quint16 channelId, const QByteArray& payload, bool compress)
{
    // The channel id is the first two bytes of the payload, so compression covers it as well and
    // it can be read after inflating only.
    QByteArray body(2, '\0');
    qToBigEndian<quint16>(channelId, body.data());
    sendFrame(Channel, body + payload, compress);
}

void PeerHub::openChannel(quint32 channelId)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_classic_connection_status()->set_channel_id(channelId);
    envelope.mutable_classic_connection_status()->set_is_connected(true);
    sendControl(envelope);
}

void PeerHub::closeChannel(quint32 channelId)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_classic_connection_status()->set_channel_id(channelId);
    envelope.mutable_classic_connection_status()->set_is_connected(false);
    sendControl(envelope);
}

void PeerHub::sendMenuStatus(bool connected, const QString& errorMessage)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_menu_connection_status()->set_is_connected(connected);
    if (!errorMessage.isEmpty())
        envelope.mutable_menu_connection_status()->set_error_message(latin1(errorMessage));
    sendControl(envelope);
}

void PeerHub::sendPasswordChangeResult(bool success, const QString& message)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_password_change_result()->set_success(success);
    envelope.mutable_password_change_result()->set_result_message(latin1(message));
    sendControl(envelope);
}

void PeerHub::sendForceDisconnect(const QString& message, bool hasMessage)
{
    VuHubProto::Envelope envelope;
    // This call alone marks the field as present, so the client is told to disconnect even when no
    // text is set.
    VuHubProto::ForceDisconnect* force = envelope.mutable_force_disconnect();
    if (hasMessage)
        force->set_message(latin1(message));
    sendControl(envelope);
}

void PeerHub::sendNotify(const QString& message)
{
    VuHubProto::Envelope envelope;
    envelope.mutable_notify()->set_message(latin1(message));
    sendControl(envelope);
}

void PeerHub::dropConnection()
{
    if (m_connection)
        m_connection->abort();
}

void PeerHub::closeConnection()
{
    if (m_connection)
        m_connection->disconnectFromHost();
}

QList<VuHubProto::Envelope> PeerHub::controlsWith(int fieldNumber) const
{
    QList<VuHubProto::Envelope> out;
    const google::protobuf::FieldDescriptor* field = VuHubProto::Envelope::descriptor()->FindFieldByNumber(fieldNumber);
    if (!field)
        return out;
    for (const VuHubProto::Envelope& envelope : m_controls)
        if (envelope.GetReflection()->HasField(envelope, field))
            out << envelope;
    return out;
}

void PeerHub::clearRecord()
{
    m_frames.clear();
    m_controls.clear();
    m_menuPayloads.clear();
    m_channelPayloads.clear();
    m_raw.clear();
}

// Runs on readyRead and, after a silence, from a timer. A signal from a socket other than the
// current one is ignored.
void PeerHub::readClient()
{
    QSslSocket* socket = m_connection;
    if (!socket || m_silent || (sender() && sender() != socket))
        return;
    const QByteArray bytes = socket->readAll();
    m_raw += bytes;
    m_buffer += bytes;
    while (m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        // An incomplete frame stays in m_buffer until more bytes arrive. The sum is made in 64
        // bits because a length near the top of quint32 would wrap.
        if (m_buffer.size() < 4 + static_cast<qint64>(length))
            return;
        const QByteArray body = m_buffer.mid(4, static_cast<int>(length));
        m_buffer.remove(0, 4 + static_cast<int>(length));
        // The bytes are already removed, so a length of 0 or 1 costs one warning and the loop goes
        // on with the next frame.
        if (body.size() < 2) {
            qWarning("PeerHub: frame without a type from the client");
            continue;
        }
        const quint16 wireType = qFromBigEndian<quint16>(body.constData());
        // 0x8001 becomes type 1 with compressed set. lengthField keeps the length from the wire,
        // which includes the type and is taken before inflating.
        Frame frame { static_cast<quint16>(wireType & 0x7fff), (wireType & CompressedFlag) != 0, length, body.mid(2) };
        if (frame.compressed)
            frame.payload = qUncompress(frame.payload);
        m_frames << frame;
        handleFrame(frame);
        // A slot may have let a new link take over; m_buffer then no longer belongs to this
        // socket.
        if (socket != m_connection)
            return;
    }
}

// The frame is signalled before it is decoded, so unknown types and unparsable control frames are
// seen by listeners too.
void PeerHub::handleFrame(const Frame& frame)
{
    emit frameReceived(frame.type, frame.payload);
    switch (frame.type) {
    case Control: {
        VuHubProto::Envelope envelope;
        if (!envelope.ParseFromArray(frame.payload.constData(), frame.payload.size())) {
            qWarning("PeerHub: unparsable control frame from the client");
            return;
        }
        m_controls << envelope;
        handleControl(envelope);
        break;
    }
    case Menu:
        m_menuPayloads << frame.payload;
        emit menuPayloadReceived(frame.payload);
        break;
    case Channel:
        if (frame.payload.size() >= 2) {
            const quint16 id = qFromBigEndian<quint16>(frame.payload.constData());
            m_channelPayloads << qMakePair(id, frame.payload.mid(2));
            emit channelPayloadReceived(id, frame.payload.mid(2));
        }
        break;
    default:
        break;
    }
}

// The fields are tested one by one, not as alternatives, so an envelope with several of them gets
// each one handled. A signal goes out before its answer: a slot can still change the scripted
// answer or end the link, which is why m_connection is tested after the emit.
void PeerHub::handleControl(const VuHubProto::Envelope& envelope)
{
    emit controlReceived();
    if (envelope.has_ping()) {
        emit pingReceived(envelope.ping().timestamp());
        if (m_echoPings) {
            VuHubProto::Envelope echo;
            echo.mutable_ping()->set_timestamp(envelope.ping().timestamp());
            sendControl(echo);
        }
    }
    if (envelope.has_hello()) {
        emit helloReceived();
        if (m_answerHello && m_connection) {
            VuHubProto::Envelope answer;
            *answer.mutable_hello_ack() = m_helloAck;
            sendControl(answer);
        }
    }
    if (envelope.has_menu_connection_control()) {
        const bool connect = envelope.menu_connection_control().connect_state();
        emit menuControlReceived(connect);
        if (connect && m_answerMenuControl && m_connection)
            sendMenuStatus(m_menuAccept, m_menuAccept ? QString() : m_menuError);
        else if (!connect && m_connection && m_confirmMenuClose)
            sendMenuStatus(false, m_menuCloseReason);
    }
    if (envelope.has_password_change()) {
        const VuHubProto::PasswordChange& change = envelope.password_change();
        emit passwordChangeReceived(fromLatin1(change.username()), fromLatin1(change.old_password()),
                                    fromLatin1(change.new_password()));
        if (m_connection && m_answerPasswordChange)
            sendPasswordChangeResult(m_passwordSuccess, m_passwordMessage);
    }
    if (envelope.has_username_update())
        emit usernameUpdateReceived(fromLatin1(envelope.username_update().username()));
}
