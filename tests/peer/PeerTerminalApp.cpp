#include "PeerTerminalApp.h"

#include "PeerDebugApp.h"
#include "PeerHub.h"

PeerTerminalApp::PeerTerminalApp(PeerDebugApp* debugApp, QObject* parent)
    : QObject(parent)
    , m_debugApp(debugApp)
{
    connect(debugApp, &PeerDebugApp::messageReceived, this, &PeerTerminalApp::receive);
    connect(debugApp, &PeerDebugApp::disconnected, this, [this] {
        m_closed = true;
        emit closed();
    });
}

PeerTerminalApp::PeerTerminalApp(PeerHub* hub, quint16 channelId, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_channelId(channelId)
{
    connect(hub, &PeerHub::channelPayloadReceived, this, [this](quint16 id, const QByteArray& payload) {
        if (id == m_channelId && !m_closed)
            receive(payload);
    });
    hub->openChannel(channelId);
}

void PeerTerminalApp::sendHandshake()
{
    dorave::Envelope envelope;
    dorave::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version("4.0.2");
    handshake->set_type(dorave::Handshake::TERMINAL);
    sendEnvelope(envelope);
}

void PeerTerminalApp::sendData(const QByteArray& bytes)
{
    dorave::Envelope envelope;
    dorave::DataPacket* packet = envelope.mutable_data_packet();
    if (!bytes.isEmpty())
        packet->set_data(bytes.constData(), size_t(bytes.size()));
    sendEnvelope(envelope);
}

void PeerTerminalApp::sendScript(const QList<QByteArray>& packets)
{
    for (const QByteArray& packet : packets)
        sendData(packet);
}

void PeerTerminalApp::sendConfig(bool withEcho, bool echo)
{
    dorave::Envelope envelope;
    dorave::Config* config = envelope.mutable_config();
    if (withEcho)
        config->set_echo(echo);
    sendEnvelope(envelope);
}

void PeerTerminalApp::sendEnvelope(const dorave::Envelope& envelope)
{
    sendMessage(QByteArray::fromStdString(envelope.SerializeAsString()));
}

void PeerTerminalApp::sendMessage(const QByteArray& message)
{
    if (m_closed)
        return;
    if (m_debugApp)
        m_debugApp->sendMessage(message);
    else if (m_hub)
        m_hub->sendChannelPayload(m_channelId, message);
}

void PeerTerminalApp::close()
{
    if (m_closed)
        return;
    if (m_debugApp) {
        // The debug connection reports its own end through closed().
        m_debugApp->close();
        return;
    }
    m_closed = true;
    if (m_hub)
        m_hub->closeChannel(m_channelId);
    emit closed();
}

void PeerTerminalApp::clearRecord()
{
    m_messages.clear();
    m_envelopes.clear();
    m_data.clear();
}

void PeerTerminalApp::receive(const QByteArray& message)
{
    m_messages.append(message);
    dorave::Envelope envelope;
    if (!envelope.ParseFromArray(message.constData(), message.size())) {
        emit envelopeReceived();
        return;
    }
    {
        m_envelopes.append(envelope);
        if (envelope.has_data_packet()) {
            const std::string& data = envelope.data_packet().data();
            m_data.append(data.data(), int(data.size()));
        }
    }
    emit envelopeReceived();
    if (envelope.has_data_packet())
        emit dataReceived(QByteArray::fromStdString(envelope.data_packet().data()));
    if (envelope.has_kill_process()) {
        emit killReceived();
        if (m_closeOnKill)
            close();
    }
}
