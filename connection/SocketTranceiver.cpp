#include "connection/SocketTranceiver.h"

#include "connection/LifetimeGuard.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

SocketTranceiver::SocketTranceiver(QTcpSocket* socket, QObject* parent)
    : AppTranceiver(parent)
    , m_socket(socket)
{
    if (!m_socket)
        return;
    m_socket->setParent(this);
    m_socket->setReadBufferSize(FrameReader::DeviceBufferLimit);
    connect(m_socket, &QTcpSocket::disconnected, this, &SocketTranceiver::socketDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SocketTranceiver::socketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &SocketTranceiver::socketReadyRead);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &SocketTranceiver::socketReadyRead, Qt::QueuedConnection);
}

SocketTranceiver::~SocketTranceiver()
{
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    // Our slots must not run on a half-destroyed object while the socket says goodbye.
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        LifetimeGuard::release(socket);
        return;
    }
    // Closing waits for the bytes still to be written; a peer that does not take them
    // does not keep the socket for ever.
    connect(socket, &QAbstractSocket::disconnected, socket, [socket] {
        const LifetimeGuard::Frame frame(socket);
        LifetimeGuard::release(socket);
    });
    QTimer::singleShot(FlushLimitMs, socket, [socket] {
        const LifetimeGuard::Frame frame(socket);
        socket->abort();
        LifetimeGuard::release(socket);
    });
}

void SocketTranceiver::rawMessageSend(const QByteArray& data)
{
    if (!m_socket)
        return;
    uchar header[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), header);
    m_socket->write(reinterpret_cast<const char*>(header), 4);
    m_socket->write(data);
}

void SocketTranceiver::socketDisconnected()
{
    const LifetimeGuard::Frame frame(m_socket);
    emit disconnected();
}

void SocketTranceiver::socketReadyRead()
{
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    // A receiver may delete us, and run a modal box meanwhile, under the socket's signal.
    const LifetimeGuard::Frame frame(socket);
    const QPointer<SocketTranceiver> self(this);
    const FrameReader::Outcome outcome = m_reader.readFrames(this, socket, [this, self, socket](QByteArray& body) {
        processIncomingMessage(body.constData(), body.size());
        // The receiver of a message may have deleted us, or closed the socket.
        return self && m_socket == socket && socket->state() != QAbstractSocket::UnconnectedState;
    });
    switch (outcome) {
    case FrameReader::Outcome::HeaderFragment:
        qDebug() << "WARNING: Message header fragmented. (" << m_reader.available() << "/" << 4 << ")";
        break;
    case FrameReader::Outcome::BodyFragment:
        qDebug() << "WARNING: Message fragmented. (" << m_reader.available() << "/" << m_reader.pendingLength() << ")";
        break;
    case FrameReader::Outcome::Oversized:
        // The stream is out of step for good: the channel fails.
        qCritical() << "SocketTranceiver::socketReadyRead() - message length over the limit:"
                    << m_reader.pendingLength();
        if (m_appType == UnknownApp)
            setAppType(InvalidApp);
        if (self && m_socket)
            m_socket->abort();
        break;
    default:
        break;
    }
}

void SocketTranceiver::socketError(QAbstractSocket::SocketError error)
{
    qDebug() << "socketError(" << error << ") :" << (m_socket ? m_socket->errorString() : QString());
}
