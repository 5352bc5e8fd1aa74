#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class PeerDebugApp;
class PeerHub;

// The transport of one scripted server application, for tests and the standalone
// server: its messages travel on the client's debug port (through a PeerDebugApp) or on a
// hub channel (through a PeerHub). Every message the client sends is recorded; the
// protocol of the application is its subclass's business.
class PeerChannelApp : public QObject
{
    Q_OBJECT
public:
    // On the debug port: the connection is not owned and must be connected.
    explicit PeerChannelApp(PeerDebugApp* debugApp, QObject* parent = nullptr);
    // On a hub channel, which this opens on the hub at once.
    PeerChannelApp(PeerHub* hub, quint16 channelId, QObject* parent = nullptr);

    // Any bytes as one channel message (malformed ones included).
    void sendMessage(const QByteArray& message);
    // Ends the channel: the hub closes it, or the debug connection is closed.
    void close();
    bool isClosed() const { return m_closed; }

    // Every message the client sent on this channel, as received.
    QList<QByteArray> receivedMessages() const { return m_messages; }
    void clearMessages() { m_messages.clear(); }

signals:
    // One message of the client's, already recorded.
    void messageReceived(const QByteArray& message);
    void closed();

protected:
    // Called for each message after it is recorded, before messageReceived.
    virtual void receive(const QByteArray& message);

private:
    void take(const QByteArray& message);

    QPointer<PeerDebugApp> m_debugApp;
    QPointer<PeerHub> m_hub;
    quint16 m_channelId = 0;
    bool m_closed = false;
    QList<QByteArray> m_messages;
};
