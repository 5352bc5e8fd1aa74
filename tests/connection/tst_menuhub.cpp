/*
 * Runs a MainConnection through a real HubConnection against two scripted peers. init() wires
 * PeerHub and PeerMenuServer together by signals, so a menu payload from the client passes hub,
 * server and hub again on its way back. logIn() starts the link and waits for both the connected
 * state and a menu; cleanup() takes the whole set down. The tests then compare what the client's
 * signals reported with the envelopes the server recorded, looked up by field number. Peers,
 * releases and credentials have to be in place before startConnection(), and results that travel
 * over the socket are awaited, not read at once.
 */
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QtTest>

#include <memory>

// The menu session end to end: the client's hub connection over TLS on loopback to the
// scripted hub, with the scripted menu server behind it.
class TestMenuHub : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logInThroughTheHub();
    void lostMenuConnectionIsRestored();
    void refusedLogInClosesTheMenuConnection();
    void fatalStatusMessageClosesTheMenuConnection();
    void fileRequestsThroughTheHub();

private:
    bool logIn(const QString& releaseKey = QStringLiteral("r2"));
    // Goes through m_hub on each call, so it must not be used before init() has built the hub or
    // after cleanup() has reset it.
    MainConnection* menu() const { return m_hub->mainConnection(); }

    std::unique_ptr<PeerHub> m_peerHub;
    std::unique_ptr<PeerMenuServer> m_server;
    std::unique_ptr<HubConnection> m_hub;
    // The hub connection keeps a pointer to this object. Members are destroyed in reverse order,
    // m_host before m_hub, so cleanup() has to reset the hub first.
    HostInfo m_host;
    // Roots received through menuReceived, owned by the fixture and deleted in cleanup(). The size
    // also counts how many menus a test has been sent.
    QList<MenuItem*> m_menus;
    // Key that the release lambda in init() looks for in the offered list. It must be set before
    // the connection starts; a key that is not in the list leaves the release unchosen.
    QString m_releaseKey;
};

void TestMenuHub::init()
{
    m_peerHub = std::make_unique<PeerHub>(PeerCertificates::CaSigned);
    m_server = std::make_unique<PeerMenuServer>();
    QVERIFY(m_peerHub->start());
    PeerCertificates::trustAuthority();
    // Both values travel through the client: the port returns as clientPort() and in the menu
    // handshake, the address as the handshake's public address.
    m_peerHub->helloAck().set_classic_listen_port(4712);
    m_peerHub->helloAck().set_client_public_address("198.51.100.7");
    // These two connections are the relay: what the hub receives for the menu goes to the server,
    // and what the server answers goes back through the hub.
    connect(m_peerHub.get(), &PeerHub::menuPayloadReceived, m_server.get(), &PeerMenuServer::receivePayload);
    connect(m_server.get(), &PeerMenuServer::payloadReady, m_peerHub.get(), &PeerHub::sendMenuPayload);
    // A hub reports a menu connection it was asked to close as closed, with its reason.
    m_peerHub->setMenuCloseReason(QStringLiteral("Menu connection closed by the client"));
    m_server->setReleases(
        { { QStringLiteral("r1"), QStringLiteral("Live") }, { QStringLiteral("r2"), QStringLiteral("Test") } });

    m_hub = std::make_unique<HubConnection>();
    m_host.name = QStringLiteral("test");
    m_host.host = QStringLiteral("localhost");
    // Taken after start(), so that it is the port of a hub that is already running.
    m_host.port = m_peerHub->port();
    m_hub->m_hostInfo = &m_host;
    menu()->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    connect(menu(), &MainConnection::menuReceived, this, [this](MenuItem* root) { m_menus.append(root); });
    // The start-up controller's part: the release is chosen as soon as it is offered.
    connect(menu(), &MainConnection::releaseListRcvd, this, [this](const MainConnection::ReleaseList& list) {
        for (const auto& release : list) {
            // The choice is made inside the signal. With m_releaseKey "r2" the loop passes over
            // "r1" and hands the "Test" entry to setRelease().
            if (release.key == m_releaseKey)
                menu()->setRelease(release);
        }
    });
}

void TestMenuHub::cleanup()
{
    // The client goes first, while the peers it talks to still exist.
    m_hub.reset();
    m_server.reset();
    m_peerHub.reset();
    qDeleteAll(m_menus);
    // qDeleteAll() frees the objects but leaves their pointers in the list. Without the clear,
    // logIn() in the next test would find the list non-empty and return before its own menu had
    // come.
    m_menus.clear();
    PeerCertificates::untrustAuthority();
}

// Waits for the menu as well as the state, since a session can be connected before its menu has
// arrived. Returns false after 15 seconds without both.
bool TestMenuHub::logIn(const QString& releaseKey)
{
    m_releaseKey = releaseKey;
    m_hub->startConnection(true);
    return QTest::qWaitFor([this] { return menu()->state() == MainConnection::Connected && !m_menus.isEmpty(); },
                           15000);
}

void TestMenuHub::logInThroughTheHub()
{
    // Three levels, and the root has no path, so that titles and the launch key can be checked at
    // each depth.
    Menu::MenuData root;
    root.set_shortdesc("Main Menu");
    Menu::MenuData* child = root.add_menudata();
    child->set_shortdesc("Student Master Menu");
    child->set_menupath("ST/MAIN");
    child->add_menudata()->set_menupath("ST/ENROL.opt");
    m_server->setMenu(root);
    QSignalSpy usernames(m_peerHub.get(), &PeerHub::usernameUpdateReceived);

    QVERIFY(logIn());
    QCOMPARE(menu()->hostInfo(), &m_host);
    QCOMPARE(menu()->clientPort(), quint16(4712));
    QCOMPARE(menu()->currentRelease().key, QStringLiteral("r2"));
    QCOMPARE(usernames.count(), 1);
    QCOMPARE(usernames.at(0).at(0).toString(), QStringLiteral("tester"));

    // The argument of receivedWith() is the envelope field number: 1 is the handshake, 2008 the
    // chosen release.
    const Menu::Handshake handshake = m_server->receivedWith(1).at(0).handshake();
    QCOMPARE(handshake.port(), 4712);
    QCOMPARE(handshake.local_address(), std::string("127.0.0.1"));
    QCOMPARE(handshake.public_address(), std::string("198.51.100.7"));
    QCOMPARE(m_server->receivedWith(2008).at(0).setrelease().release(), std::string("r2"));

    QCOMPARE(m_menus.size(), 1);
    // The root's description is not taken over as its title, and "Student Master Menu" is
    // shortened to "Student". The launch key holds the paths of the item and its parent, each
    // after a bar.
    QCOMPARE(m_menus.at(0)->title, QString());
    QCOMPARE(m_menus.at(0)->child(0)->title, QStringLiteral("Student"));
    QCOMPARE(m_menus.at(0)->child(0)->child(0)->launchKey(), QStringLiteral("|ST/MAIN|ST/ENROL.opt"));
    // The client port is stored as a file after the log-in, so its arrival is awaited.
    QTRY_COMPARE(m_server->fileContents(QStringLiteral("/.clientport")), QByteArray("4712"));
    QCOMPARE(m_server->violations(), QStringList());
}

void TestMenuHub::lostMenuConnectionIsRestored()
{
    QVERIFY(logIn(QStringLiteral("r1")));
    QSignalSpy releases(menu(), &MainConnection::releaseListRcvd);
    QSignalSpy failed(menu(), &MainConnection::connectionFailed);
    QSignalSpy connecting(menu(), &MainConnection::connecting);
    QSignalSpy connected(menu(), &MainConnection::connected);
    // The message counts below then cover the second session alone. sessionCount() still includes
    // the first, hence 2.
    m_server->clearReceived();

    m_peerHub->sendMenuStatus(false, QStringLiteral("Menu server restarted"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Menu server restarted"));
    // The hub link asks again after its short delay; the session comes back by itself.
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QCOMPARE(connecting.count(), 1);
    // The restored session sets "r1" again without offering the list, so the user is not asked
    // twice.
    QCOMPARE(releases.count(), 0);
    QTRY_COMPARE(m_menus.size(), 2);
    QCOMPARE(menu()->state(), MainConnection::Connected);
    QCOMPARE(m_server->countReceived(2002), 1);
    QCOMPARE(m_server->receivedWith(2008).size(), 1);
    QCOMPARE(m_server->receivedWith(2008).at(0).setrelease().release(), std::string("r1"));
    QCOMPARE(m_server->countReceived(2004), 1);
    QCOMPARE(m_server->countReceived(2012), 1);
    QCOMPARE(m_server->sessionCount(), 2);
    QCOMPARE(m_server->violations(), QStringList());
}

void TestMenuHub::refusedLogInClosesTheMenuConnection()
{
    m_server->setAuthAnswers({ { Menu::AuthStatus_Status_FAILED, 7, QStringLiteral("Authentication failure") } });
    QSignalSpy failed(menu(), &MainConnection::authenticationFailed);
    QSignalSpy control(m_peerHub.get(), &PeerHub::menuControlReceived);
    vutest::LogCapture log;
    // logIn() is not used here: it waits for a connected state that a refused log-in does not
    // reach.
    m_releaseKey = QStringLiteral("r1");
    m_hub->startConnection(true);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    // The first control message comes from startConnection(), the second is the request to close
    // after the refusal.
    QTRY_COMPARE(control.count(), 2);
    QCOMPARE(control.at(1).at(0).toBool(), false);
    // The hub's report of the closed connection leaves the refusal for the log-in dialog.
    QTRY_COMPARE(log.countContaining(QStringLiteral("MC: menuDisconnected: \"Menu connection closed by the client\"")),
                 1);
    QCOMPARE(menu()->errorText(), QStringLiteral("Authentication failure"));
    QCOMPARE(menu()->state(), MainConnection::AuthenticationFailed);
    QCOMPARE(menu()->errorNumber(), 7);
    QCOMPARE(m_server->countReceived(2002), 0);
    QCOMPARE(m_server->violations(), QStringList());
}

void TestMenuHub::fatalStatusMessageClosesTheMenuConnection()
{
    QVERIFY(logIn());
    QSignalSpy messages(menu(), &MainConnection::statusMessage);
    QSignalSpy failed(menu(), &MainConnection::connectionFailed);
    m_server->sendStatusMessage(Menu::StatusMessage_Type_FATAL, QStringLiteral("License expired"));
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("License expired"));
    QTRY_COMPARE(failed.count(), 1);
    // The failure carries the hub's close reason set in init(), not the text of the fatal message,
    // which reached the user through statusMessage.
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Menu connection closed by the client"));
    QCOMPARE(menu()->state(), MainConnection::Disconnected);
}

namespace {

// Receives the answers to file requests. Each callback counts itself and stores its error, empty
// on success, so a test can wait for a number of answers and then check them together.
class Collector : public QObject, public AbstractRemoteFileWorker
{
public:
    QStringList names;
    QByteArray downloaded;
    QStringList errors;
    int answers = 0;
    void fileRespInfoData(const QVariant&, const Menu::FileInfoData* data, const QString& error) override
    {
        ++answers;
        errors.append(error);
        if (data) {
            for (const auto& info : data->fileinfo())
                names.append(QString::fromStdString(info.name()));
        }
    }
    void fileRespDownload(const QVariant&, const QByteArray& data, const QString& error) override
    {
        ++answers;
        errors.append(error);
        // Building from pointer and length makes a deep copy, where a plain assignment would share
        // the caller's buffer.
        downloaded = QByteArray(data.constData(), data.size()); // valid only during the call
    }
    void fileRespUpload(const QVariant&, const QString& error) override
    {
        ++answers;
        errors.append(error);
    }
};

} // namespace

void TestMenuHub::fileRequestsThroughTheHub()
{
    // Large enough for the hub to compress it on the way back.
    QByteArray big;
    // 17 bytes times 5000 gives 85000, far above the threshold of 1000 set below.
    for (int i = 0; i < 5000; ++i)
        big.append("line of a report\n");
    m_peerHub->setCompressAtLeast(1000);
    m_server->addFile(QStringLiteral("/reports/big.txt"), big);
    QVERIFY(logIn());

    Collector collector;
    const QVariantMap background { { QStringLiteral("busyMouse"), false } };
    vutest::LogCapture log;
    // The three requests go out without waiting for each other. The listing is asked for before
    // the upload, so it names big.txt and not copy.txt. The collector must live until the last
    // answer is in.
    menu()->fileReqInfoData(&collector, background, QStringLiteral("/reports"), false, QString());
    menu()->fileReqDownload(&collector, background, QStringLiteral("/reports/big.txt"));
    menu()->fileReqUpload(&collector, background, QStringLiteral("/reports/copy.txt"), big, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(collector.answers, 3, 10000);
    QCOMPARE(collector.errors, (QStringList { QString(), QString(), QString() }));
    QCOMPARE(collector.names, QStringList { QStringLiteral("big.txt") });
    QCOMPARE(collector.downloaded, big);
    QVERIFY(log.countContaining(QtDebugMsg, QStringLiteral("Rcvd compressed message.")) >= 1);
    QCOMPARE(m_server->fileContents(QStringLiteral("/reports/copy.txt")), big);
    QCOMPARE(m_server->violations(), QStringList());
}

VU_TEST_MAIN(TestMenuHub)
#include "tst_menuhub.moc"
