#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

// The transport of one application channel, whatever carries it (a hub channel or a
// local debug socket). It reads the channel's first message as the handshake that names
// the kind of application on the other end, reports that kind, and from then on passes
// every message on to the session that the receiver of appTypeChanged creates.
class AppTranceiver : public QObject
{
    Q_OBJECT
public:
    enum AppType
    {
        UnknownApp = 0, // no first message yet
        InvalidApp = 1, // the first message was unusable, or none came in time
        ClassicApp = 2,
        TerminalApp = 3,
        DictEditApp = 4,
    };
    Q_ENUM(AppType)

    // How long a new channel may stay silent before it is given up.
    static constexpr int HandshakeTimeoutMs = 5000;

    explicit AppTranceiver(QObject* parent = nullptr);
    ~AppTranceiver() override;

    // The hub channel id, for the sessions' log lines; 0 for transports without one.
    virtual ushort channelId() const;

    // Handles one complete received message.
    void processIncomingMessage(const char* data, int dataLength);
    void setAppType(AppTranceiver::AppType appType);

    AppType m_appType = UnknownApp;
    // From the handshake: the application's version text and its menu-option flag.
    QString m_appVersion;
    bool m_isMenuOpt = false;

public slots:
    // Sends one message.
    virtual void rawMessageSend(const QByteArray& data) = 0;

signals:
    // Every message after the handshake; the bytes are valid only during the emission.
    void rawMessageRcvd(const char* data, int dataLength);
    void disconnected();
    void appTypeChanged(AppTranceiver::AppType appType);

private:
    void handshakeTimeout();

    QTimer* m_handshakeTimer;
};

Q_DECLARE_METATYPE(AppTranceiver::AppType)
