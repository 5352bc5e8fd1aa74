#pragma once

#include "PeerCertificates.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

#include "vuhub.pb.h"

// The hub end of the client's TLS link, for tests: a TLS server on loopback that speaks
// the hub framing both ways (compressed frames included), answers the control protocol
// as scripted, carries menu and channel payloads, and records every frame it receives.
// It runs in the test's own event loop.
class PeerHub : public QTcpServer
{
    Q_OBJECT
public:
    enum FrameType : quint16
    {
        Control = 0,
        Menu = 1,
        Channel = 2,
    };
    static constexpr quint16 CompressedFlag = 0x8000;

    struct Frame
    {
        quint16 type; // without the compressed flag
        bool compressed;
        quint32 lengthField;
        QByteArray payload; // inflated
    };

    explicit PeerHub(PeerCertificates::Kind certificate = PeerCertificates::CaSigned, QObject* parent = nullptr);
    ~PeerHub() override;

    // Listens on 127.0.0.1 at a free port.
    bool start();
    quint16 port() const { return serverPort(); }
    // The most recent client connection (null before the first or after it closed).
    QSslSocket* connection() const { return m_connection; }
    int connectionCount() const { return m_connectionCount; }

    // --- Scripted answers ---
    // Sent in answer to every hello; by default accepted, with compression.
    VuHubProto::HelloAck& helloAck() { return m_helloAck; }
    void setAnswerHello(bool answer) { m_answerHello = answer; }
    void setEchoPings(bool echo) { m_echoPings = echo; }
    // The answer to menu_connection_control with connect_state true: connected, or
    // refused with the error message.
    void setMenuConnectAnswer(bool accept, const QString& errorMessage = QString());
    void setAnswerMenuControl(bool answer) { m_answerMenuControl = answer; }
    // A request to close the menu connection is confirmed, as a hub does, with a status
    // "not connected" carrying this reason (none when empty).
    void setMenuCloseReason(const QString& reason) { m_menuCloseReason = reason; }
    // A request to close the menu connection is confirmed (by default), or never.
    void setConfirmMenuClose(bool confirm) { m_confirmMenuClose = confirm; }
    void setPasswordChangeAnswer(bool success, const QString& message);
    // A password change is answered (by default), or never.
    void setAnswerPasswordChange(bool answer) { m_answerPasswordChange = answer; }
    // The hub falls silent: it reads nothing more from the client (what the client sends
    // stays in the network) and sends nothing, answers and scripted sends alike, until
    // told otherwise. The link stays open.
    void setSilent(bool silent);
    bool isSilent() const { return m_silent; }
    // Accepts the TCP connection and drops it before the TLS handshake.
    void setDropBeforeEncryption(bool drop) { m_dropBeforeEncryption = drop; }
    // Accepts the TCP connection and never starts the TLS handshake.
    void setSilentBeforeEncryption(bool silent) { m_silentBeforeEncryption = silent; }
    // Outgoing payloads of at least this many bytes are compressed (0: never).
    void setCompressAtLeast(int bytes) { m_compressAtLeast = bytes; }
    // The next menu frame longer than bytes leaves only its first bytes, after which the
    // link is closed, so the client loses it part way through (negative: never).
    void setCutNextMenuFrameAt(int bytes) { m_cutMenuFrameAt = bytes; }
    // Menu frames leave in pieces of this many bytes, one piece per pass of the event
    // loop, so the client reads a long frame over many reads (0: whole).
    void setPaceMenuFrames(int pieceBytes) { m_paceBytes = pieceBytes; }

    // --- Sending ---
    void sendFrame(quint16 type, const QByteArray& payload, bool compress = false);
    void sendControl(const VuHubProto::Envelope& envelope, bool compress = false);
    void sendMenuPayload(const QByteArray& payload);
    void sendChannelPayload(quint16 channelId, const QByteArray& payload, bool compress = false);
    // ClassicConnectionStatus for the id as sent (the client keeps its low 16 bits).
    void openChannel(quint32 channelId);
    void closeChannel(quint32 channelId);
    void sendMenuStatus(bool connected, const QString& errorMessage = QString());
    void sendPasswordChangeResult(bool success, const QString& message);
    // An absent message when hasMessage is false.
    void sendForceDisconnect(const QString& message, bool hasMessage = true);
    void sendNotify(const QString& message);
    // Exactly these bytes, then a flush.
    void sendRaw(const QByteArray& bytes);
    // The bytes of one frame; type may carry the compressed flag (then payload is sent as is).
    static QByteArray frameBytes(quint16 wireType, const QByteArray& payload);
    // A frame whose payload is compressed with qCompress.
    static QByteArray compressedFrameBytes(quint16 type, const QByteArray& payload);
    // Ends the link at once (TCP reset), or in order.
    void dropConnection();
    void closeConnection();

    // --- Record ---
    QList<Frame> frames() const { return m_frames; }
    QList<VuHubProto::Envelope> controls() const { return m_controls; }
    QList<QByteArray> menuPayloads() const { return m_menuPayloads; }
    QList<QPair<quint16, QByteArray>> channelPayloads() const { return m_channelPayloads; }
    // Every byte received on the current connection, in order.
    QByteArray rawReceived() const { return m_raw; }
    // The control envelopes received that carry the field with this number.
    QList<VuHubProto::Envelope> controlsWith(int fieldNumber) const;
    void clearRecord();

signals:
    void clientEncrypted();
    void clientDisconnected();
    void frameReceived(quint16 type, QByteArray payload);
    void controlReceived();
    void helloReceived();
    void pingReceived(quint64 timestamp);
    void menuControlReceived(bool connectState);
    void passwordChangeReceived(QString username, QString oldPassword, QString newPassword);
    void usernameUpdateReceived(QString username);
    void menuPayloadReceived(const QByteArray& payload);
    void channelPayloadReceived(quint16 channelId, QByteArray payload);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readClient();
    void handleFrame(const Frame& frame);
    void handleControl(const VuHubProto::Envelope& envelope);
    void sendNextPiece();
    // The frame of payload, compressed when asked or as large as setCompressAtLeast says.
    QByteArray outgoingFrame(quint16 type, const QByteArray& payload, bool compress) const;

    PeerCertificates::Kind m_certificate;
    QPointer<QSslSocket> m_connection;
    int m_connectionCount = 0;
    QByteArray m_buffer;
    QByteArray m_raw;

    VuHubProto::HelloAck m_helloAck;
    bool m_answerHello = true;
    bool m_echoPings = true;
    bool m_answerMenuControl = true;
    bool m_menuAccept = true;
    QString m_menuError;
    bool m_passwordSuccess = true;
    bool m_answerPasswordChange = true;
    bool m_confirmMenuClose = true;
    bool m_silent = false;
    QString m_passwordMessage = QStringLiteral("Password changed.");
    int m_compressAtLeast = 0;
    int m_cutMenuFrameAt = -1;
    int m_paceBytes = 0;
    QByteArray m_paced;
    bool m_dropBeforeEncryption = false;
    bool m_silentBeforeEncryption = false;
    QString m_menuCloseReason = QStringLiteral("Menu connection closed.");

    QList<Frame> m_frames;
    QList<VuHubProto::Envelope> m_controls;
    QList<QByteArray> m_menuPayloads;
    QList<QPair<quint16, QByteArray>> m_channelPayloads;
};
