/*
 * Speaks the debug port's framing over a local TCP socket, as an application would. Outgoing
 * messages pass through framed() and sendRaw(), which can also be used alone to send broken input.
 * Incoming bytes gather in m_buffer until readSocket() can cut whole messages from them, which it
 * records and then signals. connectTo() has to succeed before anything is sent.
 */
#include "PeerDebugApp.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

PeerDebugApp::PeerDebugApp(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &PeerDebugApp::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &PeerDebugApp::disconnected);
}

PeerDebugApp::~PeerDebugApp()
{
    // Drops the connection at once along with unsent bytes, whereas close() lets pending writes go
    // out first.
    m_socket->abort();
}

bool PeerDebugApp::connectTo(quint16 port)
{
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    return m_socket->waitForConnected(5000);
}

QByteArray PeerDebugApp::handshakeMessage(int type, const QString& version, bool isMenuOpt)
{
    Pb::UIEnvelope envelope;
    Pb::Handshake* handshake = envelope.mutable_handshake();
    const QByteArray text = version.toLatin1();
    handshake->set_ui_version(text.constData(), static_cast<size_t>(text.size()));
    if (isMenuOpt)
        handshake->set_is_menuopt(true);
    QByteArray bytes = QByteArray::fromStdString(envelope.SerializeAsString());
    if (type >= 0) {
        // Written by hand so that values the schema does not declare go on the wire too:
        // field 100, varint (tag 100 << 3 = 0x320, as a varint 0xa0 0x06), then the value.
        QByteArray field;
        field.append(char(0xa0));
        field.append(char(0x06));
        quint64 v = static_cast<quint64>(type);
        // Seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
        // 0xac 0x02. The loop tests at its end so that type 0 still writes one zero byte.
        do {
            quint8 b = v & 0x7f;
            v >>= 7;
            if (v)
                b |= 0x80;
            field.append(char(b));
        } while (v);
        // Rewrite the envelope's field 1001 (length-delimited) with the longer handshake.
        const QByteArray inner = QByteArray::fromStdString(handshake->SerializeAsString()) + field;
        // Starting over loses nothing, because the handshake is the only thing in the envelope.
        bytes.clear();
        bytes.append(char(0xca)); // 1001 << 3 | 2 = 8010 = 0xca 0x3e
        bytes.append(char(0x3e));
        bytes.append(char(inner.size())); // handshakes here stay below 128 bytes
        bytes += inner;
    }
    return bytes;
}

// A message of 5 bytes gets the prefix 00 00 00 05; an empty one becomes four zero bytes.
QByteArray PeerDebugApp::framed(const QByteArray& message)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(message.size()), bytes.data());
    return bytes + message;
}

void PeerDebugApp::sendMessage(const QByteArray& message)
{
    sendRaw(framed(message));
}

void PeerDebugApp::sendRaw(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

void PeerDebugApp::close()
{
    m_socket->disconnectFromHost();
}

void PeerDebugApp::readSocket()
{
    m_buffer += m_socket->readAll();
    // One read may bring several messages or part of one. With 10 bytes buffered and a length of
    // 5, nine are consumed and the last waits for more data.
    while (m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        // Added in 64 bits, since in 32 bits a length of 0xffffffff plus 4 would wrap round to 3
        // and pass the test.
        if (m_buffer.size() < 4 + static_cast<qint64>(length))
            return;
        const QByteArray message = m_buffer.mid(4, static_cast<int>(length));
        m_buffer.remove(0, 4 + static_cast<int>(length));
        // The message is already out of the buffer and in the list when the signal goes out, so a
        // slot that calls received() finds it there.
        m_received << message;
        emit messageReceived(message);
    }
}
