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
    ~SocketTranceiver() override;

public slots:
    void rawMessageSend(const QByteArray& data) override;

private slots:
    void socketDisconnected();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);

private:
    QPointer<QTcpSocket> m_socket;
    FrameReader m_reader;
    // How many of the socket's signals are being handled by us on the call stack.
    int m_socketSignalDepth = 0;
};
