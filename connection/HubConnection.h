#pragma once

#include "connection/FrameReader.h"
#include "connection/HubFrameCodec.h"
#include "connection/Timer.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <functional>

class DeferredModals;
class MainConnection;
class QDialog;
class QSslSocket;
template<class Dialog> class ModalDialog;
struct HostInfo;

namespace google::protobuf {
class Message;
}
namespace VuHubProto {
class Envelope;
class HelloAck;
} // namespace VuHubProto

// The client's one link to its server host: a TLS socket to the hub that carries the
// hub's control protocol, the menu-server connection (which this object owns) and the
// application channels, each message in a frame of its own (HubFrameCodec). A channel
// payload begins with the 2-byte big-endian channel id.
class HubConnection : public QObject
{
    Q_OBJECT
public:
    enum HubState
    {
        Disconnected = 0,
        Connecting = 1,
        HelloSent = 2,
        DownloadingUpdate = 3,
        Connected = 4,
    };
    Q_ENUM(HubState)

    enum VuHubMessageTypes : quint16
    {
        ControlMessage = 0,
        MenuMessage = 1,
        ChannelMessage = 2,
    };
    static constexpr quint16 CompressedFlag = HubFrameCodec::CompressedFlag;
    static constexpr int CompressionThreshold = HubFrameCodec::CompressionThreshold;

    explicit HubConnection(QObject* parent = nullptr);
    ~HubConnection() override;

    // Opens the TLS link to m_hostInfo; with connectMenu the menu connection is started
    // once the hub has accepted the client. Only from the Disconnected state.
    void startConnection(bool connectMenu);
    void changePassword(const QString& username, const QString& oldPassword, const QString& newPassword);
    void setErrorText(const QString& errorText);
    // Asks the user whether to download the offered client version; true for "Download".
    bool promptForUpdate(const QString& version, bool required);

    void sendRawMessage(VuHubMessageTypes type, QByteArray data);
    void sendHubMessage(const VuHubProto::Envelope& envelope);
    void sendMenuMessage(const QByteArray& data);
    void processRawMessage(ushort type, const char* data, int dataLength);
    void processControlMessage(const VuHubProto::Envelope& envelope);
    void setNewState(HubConnection::HubState state);

    // How long each step of the log-in road may wait for the other side (TCP connect, TLS
    // handshake, hello acknowledgement, and through the menu connection its own steps):
    // 30 s unless set.
    void setStepTimeLimit(int msecs);
    int stepTimeLimit() const { return m_stepLimitMs; }
    // How long a connected hub may send nothing at all, not even the keep-alive's answer,
    // before the link counts as lost: 90 s unless set. The keep-alive goes out every 54 to
    // 66 s, so a hub that answers it is never silent that long.
    void setSilenceLimit(int msecs);
    int silenceLimit() const { return m_silenceLimitMs; }
    // The menu connection was given up (menuRequestConnection(false)) while the link stays
    // open: the state reads Disconnected, and nothing reconnects the menu by itself.
    bool menuGivenUp() const { return m_menuGivenUp; }

    // Whether a channel has a receiver on this side. A compressed frame for a channel that
    // has none is dropped once its channel id is read, without inflating the rest: its
    // message would be ignored anyway, and a few hundred kilobytes can state hundreds of
    // megabytes. Frames keep their order. Unset, every channel counts as having one.
    using ChannelCheck = std::function<bool(ushort channelId)>;
    void setChannelCheck(ChannelCheck check) { m_channelCheck = std::move(check); }

    HubState state() const { return m_state; }
    MainConnection* mainConnection() const { return m_mainConnection; }
    bool compressionSupported() const { return m_codec.compression(); }

    // Read and written directly by the start-up controller, which owns the host record
    // and shows the error text in its log-in dialog. m_hostInfo must be set before
    // startConnection; the record is never owned here.
    HostInfo* m_hostInfo = nullptr;
    QString m_errorText;
    MainConnection* m_mainConnection = nullptr;

public slots:
    void menuRequestConnection(bool connect);
    void menuSendRawMessage(QByteArray data);
    void channelMessageSend(ushort channelId, QByteArray data);

signals:
    void disconnected();
    void connecting();
    void errorTextChanged(QString errorText);
    void changePasswordResult(bool success, QString message);
    void downloadUpdate(QString installerUrl);
    // The bytes are valid only during the emission.
    void menuMessageReceived(const char* data, int dataLength);
    void channelState(ushort channelId, bool isConnected);
    // The bytes are valid only during the emission.
    void channelMessageRcvd(ushort channelId, const char* data, int dataLength);
    // The link is gone: every application channel on it has ended.
    void channelCloseAll();
    // The hub refused this client for good (incompatible, the update declined): the
    // application is to end, through its owner's one way of ending it.
    void quitRequested();

private slots:
    void sendPing();
    void sendUsername(QString username);
    void socketStateChanged(QAbstractSocket::SocketState state);
    void socketEncrypted();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void socketSslErrors(QList<QSslError> errors);
    void displayCertificateInfo();

    void mh_ping(const google::protobuf::Message& message);
    void mh_hello_ack(const google::protobuf::Message& message);
    void mh_menu_connection_status(const google::protobuf::Message& message);
    void mh_classic_connection_status(const google::protobuf::Message& message);
    void mh_password_change_result(const google::protobuf::Message& message);
    void mh_force_disconnect(const google::protobuf::Message& message);
    void mh_notify(const google::protobuf::Message& message);

    void retiredSocketError(QAbstractSocket::SocketError error);
    void menuRetryDue();
    // Nothing came from the hub within the silence limit.
    void silenceTimedOut();
    // A step of the log-in road got no answer in time: the link is closed with text.
    void giveUpWaiting(const QString& text);

private:
    // Frames prefix (at most 2 bytes) and data as one message of the type, compressed when
    // the hub allows it and that makes it smaller.
    void writeFrame(quint16 type, const char* prefix, int prefixLength, QByteArray data);
    // Decodes one frame's body (type and payload) and dispatches it; false when the frame
    // was malformed and the link was aborted.
    // Forgets a frame read in part, and what the menu session took of it.
    void resetReader();
    bool handleFrame(QByteArray& body);
    // Ends the link on our side (a protocol error, a refused hello, a forced disconnect).
    void abortLink();
    // Whether the socket's own error is what the user is to be told about its end.
    bool socketErrorIsTheReason(QSslSocket* socket) const;
    // The socket is gone, whichever way that was reported.
    void linkLost();
    // The Disconnected state's reports: the menu connection, the error text, disconnected().
    void reportDisconnected();
    // Starts the time limit of the step now waited for; text says what did not answer.
    void waitForStep(const QString& text);
    // Takes the socket out of service; it is deleted once none of its signals is being
    // handled.
    void retireSocket(QSslSocket* socket);
    // The hello acknowledgement's answer once its update prompt or box, if any, is done;
    // from the event loop when one is shown. socket is the link the acknowledgement came on.
    void answerHelloAck(const VuHubProto::HelloAck& ack, const QPointer<QSslSocket>& socket, bool menuWanted);
    // Runs a question of the link (certificate errors, chain viewer, update prompt); a link
    // lost while it is open closes it as refused. Check dialog.ownerAlive() afterwards.
    template<class Dialog> int askWhileLinked(ModalDialog<Dialog>& dialog);

    HubState m_state = Disconnected;
    QSslSocket* m_socket = nullptr;
    FrameReader m_reader;
    HubFrameCodec m_codec;
    ChannelCheck m_channelCheck;
    bool m_menuWanted = false;
    QTimer m_pingTimer;
    Timer m_timer;
    // Asks for the menu again after the hub refused it; belongs to the link it was set on.
    QTimer m_menuRetryTimer;
    bool m_menuGivenUp = false;
    QTimer m_stepTimer;
    QString m_stepText;
    int m_stepLimitMs = 30000;

    QPointer<QSslSocket> m_lastRetired;
    // The socket whose certificate errors the user refused to ignore.
    QPointer<QSslSocket> m_sslCanceledSocket;
    // The socket we aborted ourselves.
    QPointer<QSslSocket> m_abortedSocket;
    // The questions of the link that are open (innermost last), closed as refused when the
    // link drops.
    QList<QPointer<QDialog>> m_openQuestions;
    // Boxes asked for by control messages, shown from the event loop.
    DeferredModals* m_modals = nullptr;
    QTimer m_silenceTimer;
    int m_silenceLimitMs = 90000;
};
