#pragma once

#include "connection/AppTranceiver.h"
#include "connection/FrameReader.h"

#include <QAbstractSocket>
#include <QPointer>

class QTcpSocket;

// An application channel on a local TCP connection (the debug listener): each message is
// a 4-byte big-endian length followed by the message.
class SocketTranceiver : public AppTranceiver
{
    Q_OBJECT
public:
    // Takes ownership of the socket. Bytes already waiting on it are read from the event
    // loop, so that a handshake that came before the caller connected to appTypeChanged
    // is still reported to it.
    SocketTranceiver(QTcpSocket* socket, QObject* parent = nullptr);
    // Bytes already written still go out: the socket lingers until they are sent, at most
    // FlushLimitMs, and is then closed.
    ~SocketTranceiver() override;

    static constexpr int FlushLimitMs = 5000;

public slots:
    void rawMessageSend(const QByteArray& data) override;

private slots:
    void socketDisconnected();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);

private:
    QPointer<QTcpSocket> m_socket;
    FrameReader m_reader;
};
