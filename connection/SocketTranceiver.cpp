#include "connection/SocketTranceiver.h"

#include <QDebug>
#include <QTcpSocket>
#include <QtEndian>

SocketTranceiver::SocketTranceiver(QTcpSocket* socket, QObject* parent)
    : AppTranceiver(parent)
    , m_socket(socket)
{
    if (!m_socket)
        return;
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::disconnected, this, &SocketTranceiver::socketDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SocketTranceiver::socketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &SocketTranceiver::socketReadyRead);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &SocketTranceiver::socketReadyRead, Qt::QueuedConnection);
}

SocketTranceiver::~SocketTranceiver()
{
    if (!m_socket)
        return;
    // Our slots must not run on a half-destroyed object while the socket says goodbye.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->disconnectFromHost();
    if (m_socketSignalDepth > 0) {
        // A receiver of ours deleted us from inside one of the socket's own signals: the
        // socket still runs code of its own after the emission, so it goes later.
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
    }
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
    const QPointer<SocketTranceiver> self(this);
    ++m_socketSignalDepth;
    emit disconnected();
    if (self)
        --m_socketSignalDepth;
}

void SocketTranceiver::socketReadyRead()
{
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    const QPointer<SocketTranceiver> self(this);
    ++m_socketSignalDepth;
    const FrameReader::Outcome outcome = m_reader.readFrames(this, socket, [this, self, socket](QByteArray& body) {
        processIncomingMessage(body.constData(), body.size());
        // The receiver of a message may have deleted us, or closed the socket.
        return self && m_socket == socket && socket->state() != QAbstractSocket::UnconnectedState;
    });
    if (outcome == FrameReader::Outcome::OwnerGone)
        return;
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
    if (self)
        --m_socketSignalDepth;
}

void SocketTranceiver::socketError(QAbstractSocket::SocketError error)
{
    qDebug() << "socketError(" << error << ") :" << (m_socket ? m_socket->errorString() : QString());
}
