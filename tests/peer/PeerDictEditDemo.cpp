/*
 * Plays the server's part of a dictionary edit over a PeerDictEditApp. start() sends the kept
 * dictionary, and from then on received() reacts to the application's envelopes: a test query gets
 * the reply made by answer(), and the end of the edit goes through store() if it is a save and
 * then closes the channel. The dictionary sits behind a shared pointer, so a save is seen by
 * whoever else holds it.
 */
#include "PeerDictEditDemo.h"

#include "PeerDictEditApp.h"

PeerDictEditDemo::PeerDictEditDemo(PeerDictEditApp* app, Dictionary kept, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_dictionary(kept ? std::move(kept) : std::make_shared<dictedit::BeginDictionaryEdit>(dictionary()))
{
    connect(app, &PeerDictEditApp::envelopeReceived, this, &PeerDictEditDemo::received);
}

// m_app is a QPointer and turns null when the application is destroyed, so a late call does
// nothing.
void PeerDictEditDemo::start()
{
    if (m_app)
        m_app->sendBeginEdit(*m_dictionary);
}

// AuditLog is the one source that is not mutable, so it is the one store() carries over from this
// dictionary. @@CollegeName names another source, while @@Term and @@Dept name none here and need
// values from the client.
dictedit::BeginDictionaryEdit PeerDictEditDemo::dictionary()
{
    using Source = dictedit::DataSource;
    dictedit::BeginDictionaryEdit edit;
    edit.set_dict_name("ENROLMENT");
    edit.set_dict_desc("Figures used by the enrolment reports.");
    edit.add_databases("registrar");
    edit.add_databases("catalog");
    edit.set_default_database("registrar");
    *edit.add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("CollegeName"), Source::STRING, true,
                                                             QStringLiteral("Quenmark Community College"));
    *edit.add_dictionary_sources() = PeerDictEditApp::source(
        QStringLiteral("Enrolled"), Source::QUERY, true,
        QStringLiteral("select count(*) from students\nwhere term = @@Term"), QStringLiteral("registrar"));
    *edit.add_dictionary_sources() = PeerDictEditApp::source(
        QStringLiteral("Courses"), Source::QUERY, true,
        QStringLiteral("select title from courses\nwhere dept = @@Dept and term = @@Term\n-- shown on @@CollegeName"),
        QStringLiteral("catalog"));
    *edit.add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("Export"), Source::COMMAND, true,
                                                             QStringLiteral("export_students --term @@Term"));
    *edit.add_dictionary_sources()
        = PeerDictEditApp::source(QStringLiteral("AuditLog"), Source::QUERY, false,
                                  QStringLiteral("select * from audit"), QStringLiteral("registrar"));
    return edit;
}

dictedit::TestQueryResponse PeerDictEditDemo::answer(const dictedit::TestQuery& query)
{
    dictedit::TestQueryResponse response;
    // A protobuf string that was never set reads as empty, so a missing database and an empty one
    // both end here.
    if (query.database().empty()) {
        response.set_success(false);
        response.set_error("No database was chosen for the query.");
        return response;
    }
    QString text = QString::fromLatin1(query.query().c_str());
    // Plain text replacement, one pair after another, with the value put in single quotes: the key
    // Term with the value FA26 turns "where term = @@Term" into "where term = 'FA26'". A
    // placeholder without a pair stays as it is, and one inside an SQL comment is filled in too.
    for (const auto& pair : query.values())
        text.replace(QStringLiteral("@@") + QString::fromLatin1(pair.key().c_str()),
                     QLatin1Char('\'') + QString::fromLatin1(pair.val().c_str()) + QLatin1Char('\''));
    response.set_success(true);
    // Both arguments go into a single arg() call, so a "%1" or "%2" inside the query text is not
    // taken for a place marker.
    response.set_result(QStringLiteral("Ran on %1:\n%2")
                            .arg(QString::fromLatin1(query.database().c_str()), text)
                            .toLatin1()
                            .toStdString());
    return response;
}

// The result holds the read-only sources first, then the sent ones in their order: saving two
// sources into the dictionary() above gives AuditLog followed by those two. An editable source
// that was not sent is thereby deleted. The description is replaced even by an empty one; the name
// and the databases stay.
void PeerDictEditDemo::store(dictedit::BeginDictionaryEdit& dictionary, const dictedit::EditComplete& save)
{
    google::protobuf::RepeatedPtrField<dictedit::DataSource> kept;
    for (const dictedit::DataSource& source : dictionary.dictionary_sources()) {
        if (!source.is_mutable())
            *kept.Add() = source;
    }
    for (const dictedit::DataSource& source : save.mutable_sources())
        *kept.Add() = source;
    dictionary.mutable_dictionary_sources()->Swap(&kept);
    dictionary.set_dict_desc(save.dict_desc());
}

void PeerDictEditDemo::received(const dictedit::Envelope& envelope)
{
    if (!m_app)
        return;
    if (envelope.has_test_query()) {
        dictedit::Envelope reply;
        *reply.mutable_test_query_response() = answer(envelope.test_query());
        m_app->sendEnvelope(reply);
    }
    if (envelope.has_edit_complete()) {
        // Stored before the channel closes, so the shared dictionary is up to date by the time a
        // next launch reads it. Another mode skips the store but still closes.
        if (envelope.edit_complete().mode() == dictedit::EditComplete::SAVE)
            store(*m_dictionary, envelope.edit_complete());
        m_app->close();
    }
}
