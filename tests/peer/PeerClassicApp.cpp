/*
 * Plays a classic application towards the client: envelopes leave as serialized protobuf messages,
 * and receive() parses what comes back, records it and offers it to the condition of the current
 * step. An accepted response moves m_step on, and runStep() then sends until it meets a step that
 * waits.
 */
#include "PeerClassicApp.h"

#include <QSignalSpy>

void PeerClassicApp::sendHandshake(bool isMenuOpt, const QString& version)
{
    Pb::UIEnvelope envelope;
    Pb::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version(version.toLatin1().toStdString());
    handshake->set_is_menuopt(isMenuOpt);
    handshake->set_type(Pb::Handshake::CLASSIC);
    sendEnvelope(envelope);
}

void PeerClassicApp::sendEnvelope(const Pb::UIEnvelope& envelope)
{
    sendMessage(bytes(envelope));
}

QByteArray PeerClassicApp::bytes(const Pb::UIEnvelope& envelope)
{
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

void PeerClassicApp::runScript(const QList<Step>& steps)
{
    m_script = steps;
    m_step = 0;
    runStep();
}

void PeerClassicApp::runStep()
{
    // Steps without a condition run one after the other.
    while (m_step >= 0 && m_step < m_script.size()) {
        const int step = m_step;
        emit scriptStepStarted(step);
        for (const QByteArray& message : m_script.at(step).messages)
            sendMessage(message);
        // If a response is handled while the messages are still being sent, receive() has already
        // moved m_step and run the next steps; this outer call must then stop, or it would advance
        // the script again.
        if (m_step != step)
            return;
        if (m_script.at(step).until)
            return;
        ++m_step;
    }
    if (m_step >= m_script.size() && !m_script.isEmpty()) {
        // With three steps and a loop to 1, reaching 3 goes back to 1, so steps 1 and 2 repeat and
        // scriptFinished() is not emitted.
        if (m_loopTo >= 0 && m_loopTo < m_script.size()) {
            m_step = m_loopTo;
            runStep();
            return;
        }
        // Reset before the signal, so that a slot may start another script.
        m_step = -1;
        emit scriptFinished();
    }
}

QList<Pb::GenericResponse> PeerClassicApp::genericResponses() const
{
    QList<Pb::GenericResponse> responses;
    for (const Pb::UIEnvelope& envelope : m_envelopes) {
        if (envelope.has_generic_response())
            responses.append(envelope.generic_response());
    }
    return responses;
}

void PeerClassicApp::clearRecord()
{
    m_envelopes.clear();
    m_unparsed = 0;
    clearMessages();
}

bool PeerClassicApp::staysSilent(int ms)
{
    // The wait runs the event loop and ends early at the first message, even one that does not
    // parse; messages from before the call do not count.
    QSignalSpy spy(this, &PeerChannelApp::messageReceived);
    return !spy.wait(ms);
}

Pb::FieldId PeerClassicApp::fieldId(int screenId, const QString& name)
{
    Pb::FieldId id;
    id.set_screen_id(screenId);
    id.set_field_name(name.toLatin1().toStdString());
    return id;
}

Pb::ScreenMenu::MenuItem PeerClassicApp::menuItem(int level, const QString& label, int key, const QString& comment)
{
    Pb::ScreenMenu::MenuItem item;
    item.set_level(level);
    item.set_label(label.toLatin1().toStdString());
    item.set_shortcut_key(key);
    // A null comment leaves the field out, while an empty one is sent as a present, empty field.
    if (!comment.isNull())
        item.set_comment(comment.toLatin1().toStdString());
    return item;
}

PeerClassicApp::Condition PeerClassicApp::generic(Pb::GenericResponse::Commands command, int key)
{
    return [command, key](const Pb::UIEnvelope& envelope) {
        if (!envelope.has_generic_response())
            return false;
        const Pb::GenericResponse& response = envelope.generic_response();
        return response.command() == command && (key < 0 || response.key_code() == key);
    };
}

PeerClassicApp::Condition PeerClassicApp::anyResponse()
{
    return [](const Pb::UIEnvelope& envelope) { return !envelope.has_handshake(); };
}

void PeerClassicApp::receive(const QByteArray& message)
{
    Pb::UIEnvelope envelope;
    // Such a message is only counted and cannot advance the script, but its raw bytes are already
    // in receivedMessages().
    if (!envelope.ParseFromArray(message.constData(), message.size())) {
        ++m_unparsed;
        return;
    }
    m_envelopes.append(envelope);
    emit envelopeReceived(envelope);
    if (scriptRunning() && m_script.at(m_step).until && m_script.at(m_step).until(envelope)) {
        ++m_step;
        runStep();
    }
}
