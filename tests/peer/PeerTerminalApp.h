#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include "dorave.pb.h"

class PeerDebugApp;
class PeerHub;

// A terminal application on the server side, for tests and the standalone server. It
// speaks the terminal-session protocol on the client's debug port (through a PeerDebugApp)
// or on a hub channel (through a PeerHub): sends its handshake, data packets and config,
// records every envelope the client sends, and closes its channel on kill_process (unless
// told not to) or on command.
class PeerTerminalApp : public QObject
{
    Q_OBJECT
public:
    // On the debug port: the connection is not owned and must be connected.
    explicit PeerTerminalApp(PeerDebugApp* debugApp, QObject* parent = nullptr);
    // On a hub channel, which this opens on the hub at once.
    PeerTerminalApp(PeerHub* hub, quint16 channelId, QObject* parent = nullptr);

    // The application's first message: a handshake of type TERMINAL.
    void sendHandshake();
    // One data packet holding exactly these bytes (an empty array leaves data unset).
    void sendData(const QByteArray& bytes);
    // One data packet per entry, in order.
    void sendScript(const QList<QByteArray>& packets);
    // A config with echo set to the value, or without echo.
    void sendConfig(bool withEcho, bool echo = false);
    void sendEnvelope(const dorave::Envelope& envelope);
    // Any bytes as one channel message (malformed envelopes included).
    void sendMessage(const QByteArray& message);
    // Ends the channel: the hub closes it, or the debug connection is closed.
    void close();

    void setCloseOnKill(bool close) { m_closeOnKill = close; }
    bool isClosed() const { return m_closed; }

    // Every message the client sent on this channel, as received.
    QList<QByteArray> receivedMessages() const { return m_messages; }
    // The ones that parsed, in order.
    QList<dorave::Envelope> received() const { return m_envelopes; }
    // The bytes of every data packet received, in order.
    QByteArray receivedData() const { return m_data; }
    void clearRecord();

signals:
    // One message of the client's, already recorded.
    void envelopeReceived();
    void dataReceived(const QByteArray& data);
    void killReceived();
    void closed();

private:
    void receive(const QByteArray& message);

    QPointer<PeerDebugApp> m_debugApp;
    QPointer<PeerHub> m_hub;
    quint16 m_channelId = 0;
    bool m_closeOnKill = true;
    bool m_closed = false;
    QList<QByteArray> m_messages;
    QList<dorave::Envelope> m_envelopes;
    QByteArray m_data;
};
