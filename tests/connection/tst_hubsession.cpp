// The hub session against the scripted TLS hub: log-in and hello, keep-alive, menu
// connection control, refusals, forced disconnects, incompatible clients, channels,
// password changes, and the loss of the link in every state.
#include "HubRig.h"

#include "base/BusyMouse.h"
#include "connection/Global.h"
#include "connection/LogFile.h"
#include "connection/MainConnection.h"
#include "connection/Timer.h"

#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

#include "menu.pb.h"

using vutest::LogCapture;

namespace {

const QString Busy = QStringLiteral("HubConnection");

} // namespace

class TestHubSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void logInSendsACompleteHello();
    void secondStartIsRefused();
    void startWithoutHostIsRefused();
    void pingGoesOutOnlyWhenConnected();
    void acceptedHelloStartsTheMenuConnection();
    void refusedMenuIsAskedForAgainWhileWanted();
    void menuRetryDiesWithItsLink();
    void refusedMenuIsNotAskedForWhenUnwanted();
    void givingUpTheMenuDisconnectsSilently();
    void refusalReasonReachesTheErrorText_data();
    void refusalReasonReachesTheErrorText();
    void forcedDisconnectSetsItsText_data();
    void forcedDisconnectSetsItsText();
    void incompatibleClientWithoutUpdateQuits();
    void incompatibleClientDecliningUpdateQuits();
    void channelStatusUsesLow16Bits();
    void envelopeFieldsAreHandledInFieldOrder();
    void passwordChangeIsRelayed();
    void usernameUpdateIsSent();
    void abruptCloseIsReportedOnce_data();
    void abruptCloseIsReportedOnce();
    void refusedConnectionTellsWhy();
    void stopwatchIsElapsedKeepsItsRhythm();
    void silentHubCountsAsALostLink();
    void hubThatAnswersTheKeepAliveIsNotSilent();

private:
    std::unique_ptr<Global> m_global;
};

void TestHubSession::initTestCase()
{
    QVERIFY(PeerCertificates::ensure());
    m_global = std::make_unique<Global>();
    Global::g_global_struct = m_global.get();
    logLevel = 0;
}

void TestHubSession::cleanupTestCase()
{
    Global::g_global_struct = nullptr;
    m_global.reset();
}

void TestHubSession::logInSendsACompleteHello()
{
    HubRig rig;
    QVERIFY(rig.listen());
    LogCapture log;
    QSignalSpy connecting(rig.hub.get(), &HubConnection::connecting);
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);

    rig.hub->startConnection(false);
    QCOMPARE(rig.hub->state(), HubConnection::Connecting);
    QCOMPARE(connecting.count(), 1);
    QVERIFY(BusyMouse::instance()->isBusy(Busy));
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QVERIFY(!BusyMouse::instance()->isBusy(Busy));
    QCOMPARE(rig.hub->m_errorText, QString());

    const QList<VuHubProto::Envelope> hellos = rig.peer.controlsWith(1001);
    QCOMPARE(hellos.size(), 1);
    // The hello is the first thing on the link, alone in its envelope.
    QVERIFY(rig.peer.controls().first().has_hello());
    QCOMPARE(rig.peer.controls().first().ByteSizeLong(), hellos.first().ByteSizeLong());
    const VuHubProto::Hello& hello = hellos.first().hello();
    QVERIFY(hello.has_platform());
    QCOMPARE(hello.platform(), VuHubProto::OTHER);
    QCOMPARE(QString::fromStdString(hello.version()), QStringLiteral("1.9.0-285"));
    QVERIFY(hello.has_supports_compression() && hello.supports_compression());
    QCOMPARE(QString::fromStdString(hello.cpu()), QSysInfo::currentCpuArchitecture());
    QCOMPARE(QString::fromStdString(hello.kernel_type()), QSysInfo::kernelType());
    QCOMPARE(QString::fromStdString(hello.kernel_version()), QSysInfo::kernelVersion());
    QCOMPARE(QString::fromStdString(hello.uuid_system()), m_global->systemUuid.toString());
    QCOMPARE(QString::fromStdString(hello.uuid_user()), m_global->userUuid.toString());
    QCOMPARE(hello.uuid_user().size(), size_t(38));

    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("HUB: Supports SSL? true")));
    QVERIFY2(log.countContaining(QtInfoMsg, QStringLiteral("HUB: Socket Encrypted \"")) == 1,
             qPrintable(log.texts().join('\n')));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("HUB: Supports message compression: true")));
}

void TestHubSession::secondStartIsRefused()
{
    HubRig rig;
    QVERIFY(rig.listen());
    rig.hub->startConnection(false);
    LogCapture log;
    rig.hub->startConnection(false);
    QCOMPARE(log.texts(QtWarningMsg), QStringList { "HubConnection::startConnection() - invalid state: 1" });
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QCOMPARE(rig.peer.connectionCount(), 1);
}

void TestHubSession::startWithoutHostIsRefused()
{
    HubConnection hub;
    LogCapture log;
    hub.startConnection(true);
    QCOMPARE(hub.state(), HubConnection::Disconnected);
    QCOMPARE(log.texts(QtWarningMsg), QStringList { "HubConnection::startConnection() - no host to connect to" });
    QVERIFY(hub.findChildren<QSslSocket*>().isEmpty());
}

void TestHubSession::pingGoesOutOnlyWhenConnected()
{
    HubRig rig;
    auto* pingTimer = rig.hub->findChild<QTimer*>(QStringLiteral("pingTimer"));
    QVERIFY(pingTimer);
    QVERIFY(pingTimer->isActive());
    QVERIFY(pingTimer->interval() >= 54000 && pingTimer->interval() <= 65999);
    const int interval = pingTimer->interval();

    // Before the hub has accepted the client, a tick sends nothing.
    rig.peer.setAnswerHello(false);
    QVERIFY(rig.listen());
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    rig.hub->startConnection(false);
    QVERIFY(hello.wait(10000));
    // The timer is fired directly: its interval is a minute.
    QVERIFY(QMetaObject::invokeMethod(pingTimer, "timeout"));
    QSignalSpy pings(&rig.peer, &PeerHub::pingReceived);
    QVERIFY(!pings.wait(200));

    VuHubProto::Envelope ack;
    *ack.mutable_hello_ack() = rig.peer.helloAck();
    rig.peer.sendControl(ack);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 5000);

    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(pingTimer, "timeout"));
    QVERIFY(pings.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(log.countContaining(QtDebugMsg, QStringLiteral("-> pong:")), 1, 5000);
    const QString pong = log.texts(QtDebugMsg).filter(QStringLiteral("-> pong:")).first();
    QVERIFY2(QRegularExpression(QStringLiteral("^-> pong: \\d+ us$")).match(pong).hasMatch(), qPrintable(pong));

    QVERIFY(QMetaObject::invokeMethod(pingTimer, "timeout"));
    QVERIFY(pings.wait(5000));
    QCOMPARE(pings.count(), 2);
    QVERIFY(pings.at(1).at(0).toULongLong() > pings.at(0).at(0).toULongLong());
    // The interval was drawn once and stays.
    QCOMPARE(pingTimer->interval(), interval);
}

void TestHubSession::acceptedHelloStartsTheMenuConnection()
{
    HubRig rig;
    rig.peer.helloAck().set_classic_listen_port(40123);
    rig.peer.helloAck().set_client_public_address("198.51.100.20");
    QSignalSpy menuControl(&rig.peer, &PeerHub::menuControlReceived);
    QSignalSpy menuPayloads(&rig.peer, &PeerHub::menuPayloadReceived);
    QVERIFY(rig.connectHub(true));
    QTRY_COMPARE_WITH_TIMEOUT(menuControl.count(), 1, 5000);
    QCOMPARE(menuControl.at(0).at(0).toBool(), true);

    // "Connected" reaches the menu connection, which opens its session in menu frames.
    QTRY_VERIFY_WITH_TIMEOUT(menuPayloads.count() >= 1, 5000);
    Menu::Envelope first;
    const QByteArray bytes = menuPayloads.at(0).at(0).toByteArray();
    QVERIFY(first.ParseFromArray(bytes.constData(), bytes.size()));
    QVERIFY(first.has_handshake());
    QCOMPARE(first.handshake().port(), 40123);
    QCOMPARE(QString::fromStdString(first.handshake().public_address()), QStringLiteral("198.51.100.20"));
    QCOMPARE(QString::fromStdString(first.handshake().local_address()), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.hub->mainConnection()->hostInfo(), &rig.host);
}

void TestHubSession::refusedMenuIsAskedForAgainWhileWanted()
{
    HubRig rig;
    rig.peer.setMenuConnectAnswer(false, QStringLiteral("menu server down"));
    QSignalSpy menuControl(&rig.peer, &PeerHub::menuControlReceived);
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);
    // Timed on the client's side, from the refusal's arrival to the menu connection's
    // new start, so that the loopback's latency on a busy machine does not count.
    QElapsedTimer clock;
    connect(rig.hub.get(), &HubConnection::errorTextChanged, this, [&clock](const QString& text) {
        if (text == QLatin1String("menu server down") && !clock.isValid())
            clock.start();
    });
    qint64 delay = -1;
    connect(rig.hub->mainConnection(), &MainConnection::requestConnectionState, this, [&](bool connect) {
        if (connect && clock.isValid() && delay < 0)
            delay = clock.elapsed();
    });
    QVERIFY(rig.connectHub(true));
    QTRY_COMPARE_WITH_TIMEOUT(menuControl.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() && errors.last().at(0).toString() == "menu server down", 5000);
    QCOMPARE(rig.hub->mainConnection()->state(), MainConnection::Disconnected);

    QVERIFY(menuControl.wait(10000));
    QCOMPARE(menuControl.count(), 2);
    QCOMPARE(menuControl.at(1).at(0).toBool(), true);
    // 900 to 1099 ms after the refusal: never sooner, and the delay asked for is in that
    // range. A busy machine may deliver the timer late, so how late it came is not timed.
    QVERIFY2(delay >= 900, qPrintable(QString::number(delay)));
    const auto* retry = rig.hub->findChild<QTimer*>(QStringLiteral("menuRetryTimer"));
    QVERIFY(retry);
    QVERIFY2(retry->interval() >= 900 && retry->interval() <= 1099, qPrintable(QString::number(retry->interval())));
}

void TestHubSession::menuRetryDiesWithItsLink()
{
    HubRig rig;
    rig.peer.setMenuConnectAnswer(false, QStringLiteral("menu server down"));
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);
    QVERIFY(rig.connectHub(true));
    // The refusal schedules a new request on this link...
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() && errors.last().at(0).toString() == "menu server down", 5000);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    rig.peer.dropConnection();
    QVERIFY(lost.wait(5000));

    // ...which must not start the menu on the next link while that one still connects.
    rig.peer.setAnswerHello(false);
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    QSignalSpy menuStarts(rig.hub->mainConnection(), &MainConnection::connecting);
    rig.hub->startConnection(true);
    QVERIFY(hello.wait(10000));
    QCOMPARE(rig.hub->state(), HubConnection::HelloSent);
    // The retry would come within 1.1 s of the refusal.
    QVERIFY(!menuStarts.wait(1500));
}

void TestHubSession::refusedMenuIsNotAskedForWhenUnwanted()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QSignalSpy menuControl(&rig.peer, &PeerHub::menuControlReceived);
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);
    rig.peer.sendMenuStatus(false, QStringLiteral("gone"));
    QVERIFY(errors.wait(3000));
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("gone"));
    // The retry would come within 1.1 s.
    QVERIFY(!menuControl.wait(1500));
}

void TestHubSession::givingUpTheMenuDisconnectsSilently()
{
    HubRig rig;
    QVERIFY(rig.connectHub(true));
    QSignalSpy menuControl(&rig.peer, &PeerHub::menuControlReceived);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);

    rig.hub->menuRequestConnection(false);
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QVERIFY(menuControl.wait(3000));
    QCOMPARE(menuControl.last().at(0).toBool(), false);
    QCOMPARE(lost.count(), 0);
    QVERIFY(!BusyMouse::instance()->isBusy(Busy));

    // Nothing more goes out on that link; the next log-in opens a new one with a new hello.
    LogCapture log;
    rig.hub->changePassword("u", "o", "n");
    QCOMPARE(log.texts(QtWarningMsg), QStringList { "HubConnection::changePassword() - invalid state: 0" });
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    rig.hub->startConnection(false);
    QVERIFY(hello.wait(10000));
    QCOMPARE(rig.peer.connectionCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 5000);
    // The old link's end closed what ran on it, without a second "disconnected".
    QCOMPARE(closed.count(), 1);
    QCOMPARE(lost.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->findChildren<QSslSocket*>().size(), 1, 3000);
}

void TestHubSession::refusalReasonReachesTheErrorText_data()
{
    QTest::addColumn<bool>("withReason");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused with a reason") << true << QStringLiteral("Licence limit reached");
    QTest::newRow("refused without a reason") << false << QString();
}

void TestHubSession::refusalReasonReachesTheErrorText()
{
    QFETCH(bool, withReason);
    QFETCH(QString, expected);

    HubRig rig;
    rig.peer.helloAck().set_accepted(false);
    if (withReason)
        rig.peer.helloAck().set_reject_reason(expected.toStdString());
    QVERIFY(rig.listen());
    rig.hub->m_errorText = QStringLiteral("from before");
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    rig.hub->startConnection(true);
    QVERIFY(lost.wait(10000));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.hub->m_errorText, expected);
    QCOMPARE(errors.last().at(0).toString(), expected);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
}

void TestHubSession::forcedDisconnectSetsItsText_data()
{
    QTest::addColumn<bool>("hasMessage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with a message") << true << QStringLiteral("maintenance")
                                    << QStringLiteral("Disconnected: maintenance");
    QTest::newRow("with an empty message") << true << QString() << QStringLiteral("Vu system disconnected.");
    QTest::newRow("without a message") << false << QString() << QStringLiteral("Vu system disconnected.");
}

void TestHubSession::forcedDisconnectSetsItsText()
{
    QFETCH(bool, hasMessage);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QSignalSpy errors(rig.hub.get(), &HubConnection::errorTextChanged);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    LogCapture log;
    rig.peer.sendForceDisconnect(message, hasMessage);
    QVERIFY(lost.wait(5000));
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.hub->m_errorText, expected);
    // The text comes after the disconnect, so the log-in dialog sees it as a change.
    QCOMPARE(errors.last().at(0).toString(), expected);
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("The hub has disconnected with message: \"%1\"").arg(message)));
    // Whatever the socket still reports afterwards is not a second loss.
    vutest::spinLoopTurns(20);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
}

void TestHubSession::incompatibleClientWithoutUpdateQuits()
{
    HubRig rig;
    rig.peer.helloAck().set_client_incompatible(true); // accepted stays true: it does not matter
    QVERIFY(rig.listen());
    LogCapture log;
    vutest::ModalAnswerer answer(QStringLiteral("OK"));
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy quits(rig.hub.get(), &HubConnection::quitRequested);
    rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QCOMPARE(answer.seenText(), QStringLiteral("Incompatible Client Version"));
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QtInfoMsg, QStringLiteral("The client is incompatible but backend did not provide update.")),
        3000);
    // The end goes through the owner's one way out, not around it.
    QTRY_COMPARE(quits.count(), 1);
    QVERIFY(!takeQuitRequest());
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("Client Incompatible"));
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
}

void TestHubSession::incompatibleClientDecliningUpdateQuits()
{
    HubRig rig;
    rig.peer.helloAck().set_client_incompatible(true);
    rig.peer.helloAck().set_client_version("2.0.0-1");
    rig.peer.helloAck().set_installer_url("http://127.0.0.1:1/installer");
    QVERIFY(rig.listen());
    LogCapture log;
    vutest::ModalAnswerer answer(QStringLiteral("Quit"));
    QSignalSpy download(rig.hub.get(), &HubConnection::downloadUpdate);
    QSignalSpy quits(rig.hub.get(), &HubConnection::quitRequested);
    rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtInfoMsg, QStringLiteral("User declined to install update")), 3000);
    QTRY_COMPARE(quits.count(), 1);
    QVERIFY(!takeQuitRequest());
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("Client Incompatible"));
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(download.count(), 0);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
}

void TestHubSession::channelStatusUsesLow16Bits()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QSignalSpy states(rig.hub.get(), &HubConnection::channelState);
    rig.peer.openChannel(65541);
    QVERIFY(states.wait(3000));
    rig.peer.closeChannel(65541);
    QVERIFY(states.wait(3000));
    QCOMPARE(states.at(0).at(0).value<ushort>(), ushort(5));
    QCOMPARE(states.at(0).at(1).toBool(), true);
    QCOMPARE(states.at(1).at(0).value<ushort>(), ushort(5));
    QCOMPARE(states.at(1).at(1).toBool(), false);
}

void TestHubSession::envelopeFieldsAreHandledInFieldOrder()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QStringList order;
    connect(rig.hub.get(), &HubConnection::changePasswordResult, this, [&] { order << "password"; });
    connect(rig.hub.get(), &HubConnection::channelState, this, [&] { order << "channel"; });
    LogCapture log;

    // Serialised in field order anyway; the handlers must run in that order too, and a
    // field the client has no handler for (its own hello) is skipped with a debug line.
    VuHubProto::Envelope envelope;
    envelope.mutable_password_change_result()->set_success(true);
    envelope.mutable_hello()->set_version("from the hub?");
    envelope.mutable_classic_connection_status()->set_channel_id(9);
    envelope.mutable_classic_connection_status()->set_is_connected(true);
    rig.peer.sendControl(envelope);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 5000);
    QCOMPARE(order, (QStringList { "channel", "password" }));
    QVERIFY2(log.contains(QtDebugMsg, QStringLiteral("HubConnection: No message handler found for \"hello\"")),
             qPrintable(log.texts().join('\n')));
    QCOMPARE(rig.hub->state(), HubConnection::Connected);
}

void TestHubSession::passwordChangeIsRelayed()
{
    HubRig rig;
    LogCapture log;
    rig.hub->changePassword("alice", "old", "new");
    QCOMPARE(log.texts(QtWarningMsg), QStringList { "HubConnection::changePassword() - invalid state: 0" });

    rig.peer.setPasswordChangeAnswer(false, QStringLiteral("Password too short"));
    QVERIFY(rig.connectHub(false));
    QSignalSpy request(&rig.peer, &PeerHub::passwordChangeReceived);
    QSignalSpy result(rig.hub.get(), &HubConnection::changePasswordResult);
    rig.hub->changePassword(QStringLiteral("alice"), QStringLiteral("\u00e9t\u00e9"), QStringLiteral("n\u00e9w"));
    QVERIFY(result.wait(5000));
    QCOMPARE(request.count(), 1);
    QCOMPARE(request.at(0).at(0).toString(), QStringLiteral("alice"));
    QCOMPARE(request.at(0).at(1).toString(), QStringLiteral("\u00e9t\u00e9"));
    QCOMPARE(request.at(0).at(2).toString(), QStringLiteral("n\u00e9w"));
    // Latin-1 on the wire: one byte per character.
    QCOMPARE(rig.peer.controlsWith(1003).first().password_change().old_password(), std::string("\xe9t\xe9"));
    QCOMPARE(result.at(0).at(0).toBool(), false);
    QCOMPARE(result.at(0).at(1).toString(), QStringLiteral("Password too short"));
}

void TestHubSession::usernameUpdateIsSent()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QSignalSpy update(&rig.peer, &PeerHub::usernameUpdateReceived);
    emit rig.hub->mainConnection()->usernameConfirmed(QStringLiteral("bob"));
    QVERIFY(update.wait(5000));
    QCOMPARE(update.at(0).at(0).toString(), QStringLiteral("bob"));
}

void TestHubSession::abruptCloseIsReportedOnce_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("orderly");
    QTest::newRow("while connecting") << int(HubConnection::Connecting) << false;
    QTest::newRow("after the hello") << int(HubConnection::HelloSent) << false;
    QTest::newRow("while downloading an update") << int(HubConnection::DownloadingUpdate) << false;
    QTest::newRow("when connected, reset") << int(HubConnection::Connected) << false;
    QTest::newRow("when connected, closed in order") << int(HubConnection::Connected) << true;
}

void TestHubSession::abruptCloseIsReportedOnce()
{
    QFETCH(int, state);
    QFETCH(bool, orderly);

    HubRig rig;
    std::unique_ptr<vutest::ModalAnswerer> answer;
    switch (state) {
    case HubConnection::Connecting:
        rig.peer.setDropBeforeEncryption(true);
        break;
    case HubConnection::HelloSent:
        rig.peer.setAnswerHello(false);
        break;
    case HubConnection::DownloadingUpdate:
        rig.peer.helloAck().set_client_version("2.0.0-1");
        rig.peer.helloAck().set_installer_url("http://127.0.0.1:1/installer");
        answer = std::make_unique<vutest::ModalAnswerer>(QStringLiteral("Download"));
        break;
    default:
        break;
    }
    QVERIFY(rig.listen());
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    rig.hub->startConnection(true);

    if (state != HubConnection::Connecting) {
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.hub->state()), state, 10000);
        QCOMPARE(lost.count(), 0);
        if (orderly)
            rig.peer.closeConnection();
        else
            rig.peer.dropConnection();
    }
    QVERIFY(lost.wait(10000) || lost.count() == 1);
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QVERIFY(!rig.hub->m_errorText.isEmpty() || state == HubConnection::DownloadingUpdate);
    // Whatever else the socket reports afterwards changes nothing.
    vutest::spinLoopTurns(20);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->findChildren<QSslSocket*>().size(), 0, 3000);

    // And the next log-in works.
    rig.peer.setDropBeforeEncryption(false);
    rig.peer.setAnswerHello(true);
    rig.peer.helloAck().clear_client_version();
    rig.hub->startConnection(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
}

void TestHubSession::refusedConnectionTellsWhy()
{
    const quint16 port = unusedLoopbackPort();
    QVERIFY(port != 0);
    HubRig rig;
    rig.host.name = QStringLiteral("nobody");
    rig.host.host = QStringLiteral("127.0.0.1");
    rig.host.port = port;
    rig.hub->m_hostInfo = &rig.host;

    // The log-in dialog shows the last text before the disconnect brings it back.
    QStringList events;
    connect(rig.hub.get(), &HubConnection::errorTextChanged, this,
            [&events](const QString& text) { events << QStringLiteral("text: ") + text; });
    connect(rig.hub.get(), &HubConnection::disconnected, this, [&events] { events << QStringLiteral("disconnected"); });
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    rig.hub->startConnection(true);
    QVERIFY(lost.wait(10000) || lost.count() == 1);

    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("Connection refused"));
    const int at = events.indexOf(QStringLiteral("disconnected"));
    QVERIFY2(at > 0, qPrintable(events.join(" | ")));
    QCOMPARE(events.at(at - 1), QStringLiteral("text: Connection refused"));
    // Once the socket is gone nothing more can come of it.
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->findChildren<QSslSocket*>().size(), 0, 3000);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("Connection refused"));
}

void TestHubSession::stopwatchIsElapsedKeepsItsRhythm()
{
    Timer timer;
    const quint64 a = Timer::now();
    const quint64 b = Timer::now();
    QVERIFY(b >= a);

    // In intervals of 100 s, so that however long a busy machine pauses this thread between
    // the steps, it cannot blur them.
    timer.setStart(Timer::now() - 150000000);
    const quint64 start = timer.start();
    QVERIFY(timer.isElapsed(100000000));
    QCOMPARE(timer.start(), start + 100000000);
    // About half an interval is left over: not yet another one.
    QVERIFY(!timer.isElapsed(100000000));
    QCOMPARE(timer.start(), start + 100000000);
    // 60 s later the leftover makes up a full interval again.
    timer.setStart(timer.start() - 60000000);
    QVERIFY(timer.isElapsed(100000000));

    // A restart starts again at the moment it is called: between the clock's readings on
    // either side of it, however far apart a busy machine puts them.
    const quint64 before = Timer::now();
    timer.setStart(before - 5000);
    const quint64 passed = timer.restart();
    const quint64 after = Timer::now();
    QVERIFY(passed >= 5000);
    QVERIFY(timer.start() >= before && timer.start() <= after);
    QCOMPARE(passed, timer.start() - (before - 5000));
    // And what has elapsed since is counted from there.
    const quint64 since = timer.elapsed();
    QVERIFY(since >= after - timer.start() && since <= Timer::now() - timer.start());
}

void TestHubSession::silentHubCountsAsALostLink()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    QCOMPARE(rig.hub->silenceLimit(), 90000);
    rig.hub->setSilenceLimit(300);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    QSignalSpy gone(&rig.peer, &PeerHub::clientDisconnected);

    // The hub reads nothing more and sends nothing, not even the keep-alive's answer; the
    // link itself stays open.
    rig.peer.setSilent(true);
    QVERIFY(QMetaObject::invokeMethod(rig.hub->findChild<QTimer*>(QStringLiteral("pingTimer")), "timeout"));
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("The connection to the hub was lost: the hub stopped answering."));
    // The client ends the link itself.
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 5000);
}

void TestHubSession::hubThatAnswersTheKeepAliveIsNotSilent()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    // Keep-alives far more often than the limit, each answered: the link holds for many
    // times the limit.
    rig.hub->findChild<QTimer*>(QStringLiteral("pingTimer"))->setInterval(50);
    rig.hub->setSilenceLimit(400);
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy pings(&rig.peer, &PeerHub::pingReceived);
    QTRY_VERIFY_WITH_TIMEOUT(pings.count() >= 40, 20000);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(rig.hub->state(), HubConnection::Connected);

    // Once the answers stop, the limit holds.
    rig.peer.setEchoPings(false);
    QVERIFY(lost.wait(5000));
}

VU_TEST_MAIN(TestHubSession)
#include "tst_hubsession.moc"
