#pragma once

#include "PeerChannelApp.h"

#include "uidlg.pb.h"

#include <QList>
#include <QString>

#include <functional>

// A classic application on the server side, for tests and the standalone server. It
// sends its handshake and scripted screen envelopes (anything the schema allows, several
// payloads in one envelope, pid left out, garbage), and decodes every response of the
// client's, so that a test sees which fields were present as well as their values.
//
// A script is a list of steps: each sends its envelopes and then waits for a response
// that its condition accepts before the next step runs; a step without a condition goes
// straight on. Each application runs its own script, so two can run at once.
class PeerClassicApp : public PeerChannelApp
{
    Q_OBJECT
public:
    using Condition = std::function<bool(const Pb::UIEnvelope& response)>;

    struct Step
    {
        QList<QByteArray> messages;
        Condition until;
    };

    using PeerChannelApp::PeerChannelApp;

    // The application's first message: a classic handshake.
    void sendHandshake(bool isMenuOpt = false, const QString& version = QStringLiteral("4.2.0"));
    void sendEnvelope(const Pb::UIEnvelope& envelope);

    // ---- Script ----
    // Starts the steps from the first; a running script is replaced.
    void runScript(const QList<Step>& steps);
    bool scriptRunning() const { return m_step >= 0 && m_step < m_script.size(); }
    int scriptStep() const { return m_step; }
    // The step after the last one runs again from this step; -1 (the default) ends.
    void setScriptLoop(int step) { m_loopTo = step; }

    // ---- Records ----
    // The client's messages that parsed as envelopes, in order (the handshake included).
    QList<Pb::UIEnvelope> received() const { return m_envelopes; }
    // The generic responses only.
    QList<Pb::GenericResponse> genericResponses() const;
    int unparsedCount() const { return m_unparsed; }
    void clearRecord();
    // True when the client sends nothing for ms milliseconds.
    bool staysSilent(int ms);

    // ---- Envelopes and conditions ----
    static QByteArray bytes(const Pb::UIEnvelope& envelope);
    static Pb::FieldId fieldId(int screenId, const QString& name);
    static Pb::ScreenMenu::MenuItem menuItem(int level, const QString& label, int key,
                                             const QString& comment = QString());
    // A response with a generic response of that command (and key, when key >= 0).
    static Condition generic(Pb::GenericResponse::Commands command, int key = -1);
    static Condition anyResponse();

signals:
    void envelopeReceived(const Pb::UIEnvelope& envelope);
    void scriptStepStarted(int step);
    void scriptFinished();

protected:
    void receive(const QByteArray& message) override;

private:
    void runStep();

    QList<Pb::UIEnvelope> m_envelopes;
    int m_unparsed = 0;
    QList<Step> m_script;
    int m_step = -1;
    int m_loopTo = -1;
};
