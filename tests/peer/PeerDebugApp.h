#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include "uidlg.pb.h"

class QTcpSocket;

// A server application on the client's local debug port, for tests: connects to the
// debug listener and speaks its framing (a 4-byte big-endian length before each
// message). It can send handshakes, any bytes, fragments and malformed lengths, and
// records every message the client sends back.
class PeerDebugApp : public QObject
{
    Q_OBJECT
public:
    explicit PeerDebugApp(QObject* parent = nullptr);
    ~PeerDebugApp() override;

    // Connects to 127.0.0.1:port; true once connected (waits at most 5 s).
    bool connectTo(quint16 port);
    QTcpSocket* socket() const { return m_socket; }

    // The first message of an application: an envelope with a handshake. A negative type
    // leaves the field absent (which means classic).
    static QByteArray handshakeMessage(int type, const QString& version = QStringLiteral("7.2.1"),
                                       bool isMenuOpt = false);
    // A message with its length field.
    static QByteArray framed(const QByteArray& message);

    void sendMessage(const QByteArray& message);
    // Exactly these bytes, then a flush.
    void sendRaw(const QByteArray& bytes);
    void close();

    QList<QByteArray> received() const { return m_received; }

signals:
    void messageReceived(const QByteArray& message);
    void disconnected();

private:
    void readSocket();

    QTcpSocket* m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_received;
};
