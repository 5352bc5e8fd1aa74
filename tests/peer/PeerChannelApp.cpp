/*
 * Puts one message interface over two transports: the constructor sets either the debug connection
 * or the hub, and sending and closing follow the one that is set. Messages from both meet in
 * take(), which records them, calls receive() and then emits the signal. m_closed is set before
 * closed() is emitted, so the end is reported at most once.
 */
#include "PeerChannelApp.h"

#include "PeerDebugApp.h"
#include "PeerHub.h"

PeerChannelApp::PeerChannelApp(PeerDebugApp* debugApp, QObject* parent)
    : QObject(parent)
    , m_debugApp(debugApp)
{
    connect(debugApp, &PeerDebugApp::messageReceived, this, &PeerChannelApp::take);
    connect(debugApp, &PeerDebugApp::disconnected, this, [this] {
        if (m_closed)
            return;
        m_closed = true;
        emit closed();
    });
}

PeerChannelApp::PeerChannelApp(PeerHub* hub, quint16 channelId, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_channelId(channelId)
{
    // The hub reports payloads for its channels through one signal, so those of other channels are
    // dropped here.
    connect(hub, &PeerHub::channelPayloadReceived, this, [this](quint16 id, const QByteArray& payload) {
        if (id == m_channelId && !m_closed)
            take(payload);
    });
    hub->openChannel(channelId);
}

void PeerChannelApp::sendMessage(const QByteArray& message)
{
    if (m_closed)
        return;
    if (m_debugApp)
        m_debugApp->sendMessage(message);
    else if (m_hub)
        m_hub->sendChannelPayload(m_channelId, message);
}

void PeerChannelApp::close()
{
    if (m_closed)
        return;
    // m_closed stays false on this path: the disconnected handler sets it and emits closed(), and
    // would stay silent if it were already set.
    if (m_debugApp) {
        // The debug connection reports its own end.
        m_debugApp->close();
        return;
    }
    m_closed = true;
    if (m_hub)
        m_hub->closeChannel(m_channelId);
    emit closed();
}

void PeerChannelApp::receive(const QByteArray&) { }

void PeerChannelApp::take(const QByteArray& message)
{
    m_messages.append(message);
    receive(message);
    emit messageReceived(message);
}
