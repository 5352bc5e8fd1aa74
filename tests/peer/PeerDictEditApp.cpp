/*
 * Turns dictionary-editor messages into channel messages and back. Each send method fills one kind
 * of envelope and passes it to sendEnvelope(), which serializes it for the channel. In the other
 * direction receive() parses, records and announces what the client sent.
 */
#include "PeerDictEditApp.h"

void PeerDictEditApp::sendHandshake()
{
    dictedit::Envelope envelope;
    dictedit::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version("3.1.0");
    handshake->set_type(dictedit::Handshake::DICTEDIT);
    sendEnvelope(envelope);
}

void PeerDictEditApp::sendEnvelope(const dictedit::Envelope& envelope)
{
    sendMessage(QByteArray::fromStdString(envelope.SerializeAsString()));
}

void PeerDictEditApp::sendBeginEdit(const dictedit::BeginDictionaryEdit& edit)
{
    dictedit::Envelope envelope;
    *envelope.mutable_begin_edit() = edit;
    sendEnvelope(envelope);
}

// Lets a test leave fields out. A success of -1 leaves the flag unset, 0 sends false and 1 sends
// true. A null string leaves its field unset, while an empty string that is not null sets the
// field to empty text.
void PeerDictEditApp::sendTestResponse(int success, const QString& result, const QString& error)
{
    dictedit::Envelope envelope;
    dictedit::TestQueryResponse* response = envelope.mutable_test_query_response();
    if (success >= 0)
        response->set_success(success != 0);
    if (!result.isNull())
        response->set_result(result.toLatin1().toStdString());
    if (!error.isNull())
        response->set_error(error.toLatin1().toStdString());
    sendEnvelope(envelope);
}

// There are two records, the parsed envelopes here and the raw messages of the base class;
// clearing one alone would leave them out of step.
void PeerDictEditApp::clearRecord()
{
    m_envelopes.clear();
    clearMessages();
}

dictedit::DataSource PeerDictEditApp::source(const QString& name, dictedit::DataSource::Type type, bool isMutable,
                                             const QString& definition, const QString& database)
{
    dictedit::DataSource source;
    source.set_name(name.toLatin1().toStdString());
    source.set_type(type);
    source.set_is_mutable(isMutable);
    source.set_description(QStringLiteral("About %1").arg(name).toLatin1().toStdString());
    // As in sendTestResponse(), null means absent and empty means present but empty.
    if (!definition.isNull())
        source.set_source_string(definition.toLatin1().toStdString());
    if (!database.isNull())
        source.set_database(database.toLatin1().toStdString());
    return source;
}

void PeerDictEditApp::receive(const QByteArray& message)
{
    dictedit::Envelope envelope;
    // A message that does not parse is dropped without a signal.
    if (!envelope.ParseFromArray(message.constData(), message.size()))
        return;
    // Recorded before the signal, so a slot that calls received() finds this envelope in the list.
    m_envelopes.append(envelope);
    emit envelopeReceived(envelope);
}
