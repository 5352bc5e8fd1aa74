/*
 * Wraps outgoing bytes and settings in protobuf envelopes and unwraps what the client sends.
 * Everything outgoing passes through sendEnvelope, which serializes it for the channel. Incoming
 * messages are recorded first and announced by signals afterwards, so a slot already finds them in
 * the record.
 */
#include "PeerTerminalApp.h"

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

// Empties the base class's message record together with the two kept here, so that they go on
// describing the same span of traffic.
void PeerTerminalApp::clearRecord()
{
    clearMessages();
    m_envelopes.clear();
    m_data.clear();
}

void PeerTerminalApp::receive(const QByteArray& message)
{
    dorave::Envelope envelope;
    // A message that does not parse is dropped here without a record or a signal.
    if (!envelope.ParseFromArray(message.constData(), message.size()))
        return;
    m_envelopes.append(envelope);
    if (envelope.has_data_packet()) {
        const std::string& data = envelope.data_packet().data();
        m_data.append(data.data(), int(data.size()));
        emit dataReceived(QByteArray(data.data(), int(data.size())));
    }
    // Handled after any data in the same envelope, and announced before the channel closes, so
    // listeners hear of the kill while it is still open.
    if (envelope.has_kill_process()) {
        emit killReceived();
        if (m_closeOnKill)
            close();
    }
}
