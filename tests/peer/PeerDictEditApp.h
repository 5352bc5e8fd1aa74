#pragma once

#include "PeerChannelApp.h"

#include "dictedit.pb.h"

#include <QList>

// A data-dictionary program on the server side, for tests and the standalone server: it
// sends its handshake, the dictionary to edit and answers to test queries, and records
// what the client's editor sends.
class PeerDictEditApp : public PeerChannelApp
{
    Q_OBJECT
public:
    using PeerChannelApp::PeerChannelApp;

    // The application's first message: a handshake of type DICTEDIT.
    void sendHandshake();
    void sendEnvelope(const dictedit::Envelope& envelope);
    void sendBeginEdit(const dictedit::BeginDictionaryEdit& edit);
    // success < 0 leaves it absent.
    void sendTestResponse(int success, const QString& result, const QString& error);

    // The messages of the client's that parsed, in order.
    QList<dictedit::Envelope> received() const { return m_envelopes; }
    void clearRecord();

    static dictedit::DataSource source(const QString& name, dictedit::DataSource::Type type, bool isMutable,
                                       const QString& definition = QString(), const QString& database = QString());

signals:
    void envelopeReceived(const dictedit::Envelope& envelope);

protected:
    void receive(const QByteArray& message) override;

private:
    QList<dictedit::Envelope> m_envelopes;
};
