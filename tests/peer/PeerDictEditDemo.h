#pragma once

#include <QObject>
#include <QPointer>

#include "dictedit.pb.h"

class PeerDictEditApp;

// The standalone server's dictionary demo behind a PeerDictEditApp: a small dictionary
// of a string, two queries with placeholders on one of two databases, a command and a
// read-only query. A test query is answered with its text, the values filled in; a query
// run on no database fails.
class PeerDictEditDemo : public QObject
{
    Q_OBJECT
public:
    // The application is not owned; start() sends the dictionary.
    explicit PeerDictEditDemo(PeerDictEditApp* app, QObject* parent = nullptr);

    void start();

    static dictedit::BeginDictionaryEdit dictionary();
    // The answer to a test query.
    static dictedit::TestQueryResponse answer(const dictedit::TestQuery& query);

private:
    void received(const dictedit::Envelope& envelope);

    QPointer<PeerDictEditApp> m_app;
};
