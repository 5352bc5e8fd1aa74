#pragma once

#include "PeerChannelApp.h"

#include "dorave.pb.h"

#include <QByteArray>
#include <QList>

// A terminal application on the server side, for tests and the standalone server: sends
// its handshake, data packets and config, records every envelope the client sends, and
// closes its channel on kill_process (unless told not to) or on command.
class PeerTerminalApp : public PeerChannelApp
{
    Q_OBJECT
public:
    using PeerChannelApp::PeerChannelApp;

    // The application's first message: a handshake of type TERMINAL.
    void sendHandshake();
    // One data packet holding exactly these bytes (an empty array leaves data unset).
    void sendData(const QByteArray& bytes);
    // One data packet per entry, in order.
    void sendScript(const QList<QByteArray>& packets);
    // A config with echo set to the value, or without echo.
    void sendConfig(bool withEcho, bool echo = false);
    void sendEnvelope(const dorave::Envelope& envelope);

    void setCloseOnKill(bool close) { m_closeOnKill = close; }

    // The client's messages that parsed, in order.
    QList<dorave::Envelope> received() const { return m_envelopes; }
    // The bytes of every data packet received, in order.
    QByteArray receivedData() const { return m_data; }
    void clearRecord();

signals:
    void dataReceived(const QByteArray& data);
    void killReceived();

protected:
    void receive(const QByteArray& message) override;

private:
    bool m_closeOnKill = true;
    QList<dorave::Envelope> m_envelopes;
    QByteArray m_data;
};
