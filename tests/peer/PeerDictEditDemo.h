#pragma once

#include <QObject>
#include <QPointer>

#include "dictedit.pb.h"

#include <memory>

class PeerDictEditApp;

// The standalone server's dictionary demo behind a PeerDictEditApp: a small dictionary
// of a string, two queries with placeholders on one of two databases, a command and a
// read-only query. A test query is answered with its text, the values filled in; a query
// run on no database fails. As a server's editor program does, it ends the edit when the
// client's answer comes: a save is stored first (the read-only sources kept, the editable
// ones replaced by those sent), a cancellation, also the one the page's close button
// sends, leaves the dictionary as it was; then the channel closes.
class PeerDictEditDemo : public QObject
{
    Q_OBJECT
public:
    // The dictionary as the server keeps it: demos launched one after another share one,
    // so a later launch shows what an earlier one saved.
    using Dictionary = std::shared_ptr<dictedit::BeginDictionaryEdit>;

    // The application is not owned; start() sends the dictionary. Without a dictionary
    // the demo keeps one of its own, made from dictionary().
    explicit PeerDictEditDemo(PeerDictEditApp* app, Dictionary kept = nullptr, QObject* parent = nullptr);

    void start();

    static dictedit::BeginDictionaryEdit dictionary();
    // The answer to a test query.
    static dictedit::TestQueryResponse answer(const dictedit::TestQuery& query);
    // Stores a save into the dictionary.
    static void store(dictedit::BeginDictionaryEdit& dictionary, const dictedit::EditComplete& save);

private:
    void received(const dictedit::Envelope& envelope);

    QPointer<PeerDictEditApp> m_app;
    Dictionary m_dictionary;
};
