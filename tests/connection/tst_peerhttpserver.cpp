// The loopback HTTP server that the update-download tests rely on, checked against the
// same client class the download uses.
#include "peer/PeerHttpServer.h"

#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QScopedPointer>

using vupeer::PeerHttpServer;

namespace {

// Seeds the generator with the size, so a given size yields the same bytes in every run and a
// failure can be repeated. Two bodies of equal size are therefore identical.
QByteArray randomBytes(int size)
{
    // Leaving the bytes uninitialised is fine because the loop overwrites each of them.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// One GET with its progress reports, read to the end.
struct Download
{
    // Deletion is deferred to the event loop, the way Qt asks for replies to be disposed of.
    QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply;
    QByteArray body;
    QList<QPair<qint64, qint64>> progress;

    // get() starts the request, but its signals arrive through the event loop, so connecting
    // afterwards misses none. The lambdas capture this, so the object must stay where it is; the
    // scoped pointer already prevents copying.
    Download(QNetworkAccessManager& manager, const QUrl& url)
        : reply(manager.get(QNetworkRequest(url)))
    {
        // Collecting the data as it arrives lets a test look at a partial body while the transfer
        // is still going on.
        QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), [this] { body += reply->readAll(); });
        QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(),
                         [this](qint64 received, qint64 total) {
                             progress.append({ received, total });
                         });
    }

    // Runs the event loop until the reply has finished, for at most ten seconds, and returns false
    // on a timeout. A reply that ends in an error also counts as finished, so callers check
    // error() themselves.
    bool finish()
    {
        // If the reply has already finished, its signal has passed and waiting for it would only
        // run into the timeout.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.data(), &QNetworkReply::finished);
            if (!finished.wait(10000))
                return false;
        }
        // Picks up what is still buffered after the last readyRead, so body is complete once this
        // returns true.
        body += reply->readAll();
        return true;
    }

    // Gives 0 when no status line was received, because the attribute is then an invalid variant.
    int status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
};

} // namespace

class TestPeerHttpServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void servesBodies_data();
    void servesBodies();
    void missingPathsAre404_data();
    void missingPathsAre404();
    void responseScriptedWhenTheRequestArrives();
    void bodyCutOffBeforeItsLengthFails();
    void pacedBodyTakesItsTime();
    void heldBodyWaitsForRelease();
    void closingAHeldResponseCutsItShort();

private:
    QScopedPointer<PeerHttpServer> m_server;
    QNetworkAccessManager m_manager;
};

void TestPeerHttpServer::initTestCase()
{
    // Makes the enum known to the meta-type system, which queued signals and signal spies need for
    // their arguments.
    qRegisterMetaType<QNetworkReply::NetworkError>();
}

// Qt Test calls this before each test function and each data row, so routes, recorded requests and
// the port start afresh every time. Only the client's access manager is shared between tests.
void TestPeerHttpServer::init()
{
    m_server.reset(new PeerHttpServer);
    QVERIFY(m_server->listen());
    QVERIFY(m_server->port() != 0);
}

void TestPeerHttpServer::servesBodies_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("encodedPath");
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fileName");

    // 3145745 bytes: large enough to need many socket writes, and odd, so it does not divide into
    // blocks of a power of two.
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 17);
    QTest::newRow("a body with its length arrives whole")
        << "/updates/setup.pkg" << QByteArray("/updates/setup.pkg") << true << big << "setup.pkg";
    // With no length announced, only the closing of the connection tells the client that the body
    // is over.
    QTest::newRow("a body without a length arrives whole up to the close")
        << "/updates/setup.pkg" << QByteArray("/updates/setup.pkg") << false << big << "setup.pkg";
    QTest::newRow("an empty body with a length of 0")
        << "/empty.pkg" << QByteArray("/empty.pkg") << true << QByteArray() << "empty.pkg";
    // The route is given decoded and the request path encoded: %20 stands for a space and %C3%A9
    // for the two UTF-8 bytes of one accented letter. The server has to decode the path before it
    // looks up the route.
    QTest::newRow("a percent-encoded last segment matches its decoded route")
        << QString::fromUtf8("/updates/Vu Setup 1.9 \xC3\xA9t\xC3\xA9.pkg")
        << QByteArray("/updates/Vu%20Setup%201.9%20%C3%A9t%C3%A9.pkg") << true << QByteArray("installer bytes")
        << QString::fromUtf8("Vu Setup 1.9 \xC3\xA9t\xC3\xA9.pkg");
    QTest::newRow("an empty last segment is a route of its own")
        << "/updates/" << QByteArray("/updates/") << false << QByteArray("no file name") << QString();
}

void TestPeerHttpServer::servesBodies()
{
    QFETCH(QString, route);
    QFETCH(QByteArray, encodedPath);
    QFETCH(bool, withLength);
    QFETCH(QByteArray, body);
    QFETCH(QString, fileName);

    m_server->setResponse(
        route, withLength ? PeerHttpServer::Response::ok(body) : PeerHttpServer::Response::withoutLength(body));
    // Both spies exist before the request starts, so the counts of exactly one further down cover
    // the whole exchange.
    QSignalSpy received(m_server.data(), &PeerHttpServer::requestReceived);
    QSignalSpy written(m_server.data(), &PeerHttpServer::responseWritten);

    const QUrl url = m_server->url(encodedPath);
    QCOMPARE(url.fileName(QUrl::FullyDecoded), fileName);
    Download download(m_manager, url);
    QVERIFY(download.finish());

    QCOMPARE(download.reply->error(), QNetworkReply::NoError);
    QCOMPARE(download.status(), 200);
    QCOMPARE(download.body.size(), body.size());
    QVERIFY(download.body == body);
    QCOMPARE(download.reply->header(QNetworkRequest::ContentLengthHeader).isValid(), withLength);
    // The empty body is left out, as the checks on progress need at least one report.
    if (!body.isEmpty()) {
        // The client reports an unknown total as -1 until the end, and then the count itself.
        QVERIFY(!download.progress.isEmpty());
        QCOMPARE(download.progress.last(), qMakePair(qint64(body.size()), qint64(body.size())));
        // Looks at all reports but the last, whose total was compared above. Without a length,
        // these earlier ones must have a total of -1.
        for (int i = 0; i + 1 < download.progress.size(); ++i)
            QCOMPARE(download.progress.at(i).second, withLength ? qint64(body.size()) : qint64(-1));
    }

    QCOMPARE(received.size(), 1);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).at(0).toString(), route);
    const QList<PeerHttpServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    // The target stays as it was sent, still percent-encoded; only decodedPath() equals the route.
    QCOMPARE(requests.at(0).target, encodedPath);
    QCOMPARE(requests.at(0).version, QByteArray("HTTP/1.1"));
    QCOMPARE(requests.at(0).decodedPath(), route);
    QCOMPARE(requests.at(0).header("host"), "127.0.0.1:" + QByteArray::number(m_server->port()));
    // The connection is closed through the event loop, possibly after the reply has finished, so
    // the count is polled instead of read once.
    QTRY_COMPARE(m_server->openConnections(), 0);
}

void TestPeerHttpServer::missingPathsAre404_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::newRow("a path without a route") << false;
    QTest::newRow("a path scripted to be missing") << true;
}

void TestPeerHttpServer::missingPathsAre404()
{
    QFETCH(bool, scripted);
    // Another route always exists, so the 404 cannot come merely from an empty route table.
    m_server->setResponse(QStringLiteral("/updates/other.pkg"), PeerHttpServer::Response::ok("other"));
    if (scripted)
        m_server->setResponse(QStringLiteral("/updates/setup.pkg"), PeerHttpServer::Response::notFound());

    Download download(m_manager, m_server->url("/updates/setup.pkg"));
    QVERIFY(download.finish());
    QCOMPARE(download.reply->error(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(download.status(), 404);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().at(0).target, QByteArray("/updates/setup.pkg"));
}

void TestPeerHttpServer::responseScriptedWhenTheRequestArrives()
{
    // Sender and receiver live in the same thread, so the slot runs inside the emission and the
    // route is set before the server continues. The test passes only if the server looks up the
    // response after emitting. For /late/a%25b.pkg the route is /late/a%b.pkg, while the body
    // repeats the encoded target.
    connect(m_server.data(), &PeerHttpServer::requestReceived, this, [this](const PeerHttpServer::Request& request) {
        m_server->setResponse(request.decodedPath(), PeerHttpServer::Response::ok("for " + request.target));
    });
    Download download(m_manager, m_server->url("/late/a%25b.pkg"));
    QVERIFY(download.finish());
    QCOMPARE(download.reply->error(), QNetworkReply::NoError);
    QCOMPARE(download.body, QByteArray("for /late/a%25b.pkg"));
}

void TestPeerHttpServer::bodyCutOffBeforeItsLengthFails()
{
    const QByteArray part = randomBytes(40000);
    // Announces 100000 bytes but sends 40000 before closing. The client must report an error and
    // still hand over the part that arrived.
    m_server->setResponse(QStringLiteral("/setup.pkg"), PeerHttpServer::Response::cutOff(part, 100000));

    Download download(m_manager, m_server->url("/setup.pkg"));
    QVERIFY(download.finish());
    QCOMPARE(download.reply->error(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(download.body == part);
    QVERIFY(!download.progress.isEmpty());
    QCOMPARE(download.progress.last().second, qint64(100000));
    // Progress reports may lag behind the received bytes, so the last one is only bounded by 40000
    // and not compared for equality.
    QVERIFY(download.progress.last().first <= part.size());
}

void TestPeerHttpServer::pacedBodyTakesItsTime()
{
    const QByteArray body = randomBytes(4000);
    m_server->setResponse(QStringLiteral("/slow.pkg"), PeerHttpServer::Response::paced(body, 1000, 60));

    QElapsedTimer clock;
    // Started before the request, so connecting counts too. Only a lower limit is checked, which a
    // slow machine cannot break.
    clock.start();
    Download download(m_manager, m_server->url("/slow.pkg"));
    QVERIFY(download.finish());
    // Three pauses of 60 ms between four pieces.
    QVERIFY2(clock.elapsed() >= 180, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(download.reply->error(), QNetworkReply::NoError);
    QVERIFY(download.body == body);
    // The client may merge neighbouring pieces, so two reports are enough although four pieces are
    // sent.
    QVERIFY2(download.progress.size() >= 2, "the body arrived in one piece");
    for (const auto& p : download.progress)
        QCOMPARE(p.second, qint64(body.size()));
}

void TestPeerHttpServer::heldBodyWaitsForRelease()
{
    const QByteArray body = randomBytes(5000);
    PeerHttpServer::Response response = PeerHttpServer::Response::ok(body);
    // Each step pairs a delay or Hold with a byte count, and -1 means the rest. Here 1500 bytes go
    // out at once, the first release adds 2000 to make 3500, and the second sends the remaining
    // 1500 of 5000.
    response.pacing = { { 0, 1500 }, { PeerHttpServer::Hold, 2000 }, { PeerHttpServer::Hold, -1 } };
    m_server->setResponse(QStringLiteral("/held.pkg"), response);
    QSignalSpy holding(m_server.data(), &PeerHttpServer::holding);

    Download download(m_manager, m_server->url("/held.pkg"));
    // The request makes progress only while the event loop runs, so the signal cannot have come
    // before this wait.
    QVERIFY(holding.wait(10000));
    QCOMPARE(holding.at(0).at(0).toString(), QStringLiteral("/held.pkg"));
    QCOMPARE(holding.at(0).at(1).toLongLong(), qint64(1500));
    // The server's signal says what it has sent; the bytes still have to reach the client, hence
    // the polling.
    QTRY_COMPARE(download.body.size(), 1500);
    QVERIFY(!download.reply->isFinished());

    m_server->release();
    QTRY_COMPARE(holding.size(), 2);
    QCOMPARE(holding.at(1).at(1).toLongLong(), qint64(3500));
    QTRY_COMPARE(download.body.size(), 3500);
    QVERIFY(!download.reply->isFinished());

    m_server->release();
    QVERIFY(download.finish());
    QCOMPARE(download.reply->error(), QNetworkReply::NoError);
    QVERIFY(download.body == body);
    // The final step runs to the end of the body, so the second release leads to no third hold.
    QCOMPARE(holding.size(), 2);
}

void TestPeerHttpServer::closingAHeldResponseCutsItShort()
{
    PeerHttpServer::Response response = PeerHttpServer::Response::ok(randomBytes(5000));
    response.pacing = { { 0, 100 }, { PeerHttpServer::Hold, -1 } };
    m_server->setResponse(QStringLiteral("/held.pkg"), response);
    QSignalSpy holding(m_server.data(), &PeerHttpServer::holding);
    QSignalSpy written(m_server.data(), &PeerHttpServer::responseWritten);

    Download download(m_manager, m_server->url("/held.pkg"));
    QVERIFY(holding.wait(10000));
    QCOMPARE(m_server->openConnections(), 1);
    // The release comes after the close on purpose: it must not revive the response, so the client
    // is left with the first 100 of 5000 bytes.
    m_server->closeAll();
    m_server->release();
    QVERIFY(download.finish());
    QCOMPARE(download.reply->error(), QNetworkReply::RemoteHostClosedError);
    QCOMPARE(download.body.size(), 100);
    QCOMPARE(m_server->requests().size(), 1);
    // A response that was cut short is not reported as written, although the request itself stays
    // recorded.
    QCOMPARE(written.size(), 0);
    QTRY_COMPARE(m_server->openConnections(), 0);
}

VU_TEST_MAIN(TestPeerHttpServer)
#include "tst_peerhttpserver.moc"
