// What server input that is small on the wire may cost the client: menu trees and
// compressed payloads. Memory is measured through the sanitizer allocator's hooks
// (AllocationMeter); time checks have bounds far above what the client needs, and far
// below what the faults they guard against took.

#include "connection/AbstractRemoteFileWorker.h"
#include "connection/FrameReader.h"
#include "connection/MainConnection.h"
#include "connection/PayloadInflater.h"
#include "connection/ProtocolUtil.h"
#include "settings/SettingsManager.h"
#include "shell/BusyMouse.h"
#include "shell/MenuItem.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "support/MenuWire.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QObject>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

using vutest::menuwire::field;
using vutest::menuwire::wideMenu;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A requester that checks the downloaded bytes while they are valid and notes what the
// answer had cost when it came.
class Downloader : public QObject, public AbstractRemoteFileWorker
{
public:
    const vutest::AllocationMeter* meter = nullptr;
    int answers = 0;
    int size = -1;
    bool bytesAsSent = false;
    qint64 peakAtAnswer = 0;
    char fill = 0;

    void fileRespDownload(const QVariant&, const QByteArray& data, const QString& error) override
    {
        peakAtAnswer = meter->peak();
        ++answers;
        size = data.size();
        const char wanted = fill;
        bytesAsSent = error.isEmpty()
            && std::all_of(data.constBegin(), data.constEnd(), [wanted](char c) { return c == wanted; });
    }
};

// Hands the menu session envelope bytes as the hub link does with a compressed menu
// frame: compressed by the sender, inflated under the frame limit, then given over.
// With a meter, the measurement starts once the sender's part is done.
bool deliverCompressed(MainConnection& connection, const QByteArray& plain, int* compressedSize = nullptr,
                       vutest::AllocationMeter* meter = nullptr)
{
    const QByteArray compressed = qCompress(plain);
    if (compressedSize)
        *compressedSize = compressed.size();
    if (meter)
        meter->start();
    return vutest::menuwire::deliverCompressed(connection, compressed);
}

// The menu of a wide menu's bytes, as an entry to put below another.
QByteArray asEntry(const QByteArray& envelope)
{
    Menu::Envelope parsed;
    parsed.ParseFromArray(envelope.constData(), envelope.size());
    return field(Menu::MenuData::kMenudataFieldNumber,
                 QByteArray::fromStdString(parsed.menudata().SerializeAsString()));
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { BusyMouse::instance()->p_reset(); }

    void inflaterTakesMemoryAsTheStreamInflates_data();
    void inflaterTakesMemoryAsTheStreamInflates();
    void inflaterRefusesALimitNoByteArrayHolds();
    void titleOfManyColons_data();
    void titleOfManyColons();
    void launchKeysAreNotCopiedIntoEveryDescendant();
    void menuTreeBounds_data();
    void menuTreeBounds();
    void downloadedFileIsNotCopied();
};

void TestHostileInput::initTestCase()
{
    if (!vutest::AllocationMeter::available())
        QSKIP("memory is measured through the sanitizer allocator: build with VU_SANITIZE");
    SettingsManager::instance()->setMainConnection(nullptr);
}

void TestHostileInput::inflaterTakesMemoryAsTheStreamInflates_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("inflatedSize");
    QTest::addColumn<qint64>("peakBound");

    // The size field states 256 MiB; the stream holds four bytes.
    QByteArray liar = qCompress(QByteArray("tiny"));
    qToBigEndian<quint32>(FrameReader::MaxFrameLength, liar.data());
    QTest::newRow("four bytes that state 256 MiB take no more than a first step")
        << liar << int(PayloadInflater::Result::Corrupt) << qint64(0) << qint64(PayloadInflater::FirstStep + 64 * 1024);

    const QByteArray big(int(32 * MiB), 'v');
    // Growing by doubling holds the last step and the one before it while it moves.
    QTest::newRow("32 MiB that inflate whole peak at one and a half times their size")
        << qCompress(big) << int(PayloadInflater::Result::Ok) << qint64(big.size()) << qint64(big.size() * 3 / 2 + MiB);
    QByteArray cut = qCompress(big);
    cut.chop(cut.size() / 2);
    QTest::newRow("a stream cut short takes no more than it inflated")
        << cut << int(PayloadInflater::Result::Corrupt) << qint64(0) << qint64(big.size() * 3 / 2 + MiB);
}

void TestHostileInput::inflaterTakesMemoryAsTheStreamInflates()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, result);
    QFETCH(qint64, inflatedSize);
    QFETCH(qint64, peakBound);

    QByteArray out;
    vutest::AllocationMeter meter;
    meter.start();
    const auto outcome
        = PayloadInflater::inflate(payload.constData(), payload.size(), FrameReader::MaxFrameLength, out);
    const qint64 peak = meter.peak();
    QCOMPARE(int(outcome), result);
    QCOMPARE(qint64(out.size()), inflatedSize);
    if (peak > peakBound)
        QFAIL(qPrintable(QStringLiteral("peak %1 bytes, bound %2").arg(peak).arg(peakBound)));
}

void TestHostileInput::inflaterRefusesALimitNoByteArrayHolds()
{
    // A size past INT_MAX, under a limit that would let it through.
    QByteArray payload = qCompress(QByteArray("tiny"));
    qToBigEndian<quint32>(0x80000010u, payload.data());
    vutest::LogCapture log;
    QByteArray out("stale");
    QCOMPARE(PayloadInflater::inflate(payload.constData(), payload.size(), 0xffffffffu, out),
             PayloadInflater::Result::TooLarge);
    QVERIFY(out.isEmpty());
    QVERIFY(log.contains(
        QtWarningMsg, QStringLiteral("PayloadInflater::inflate() - limit above what a byte array holds: 4294967295")));

    // The largest limit allowed still serves.
    const QByteArray good = qCompress(QByteArray("tiny"));
    QCOMPARE(PayloadInflater::inflate(good.constData(), good.size(), PayloadInflater::MaxLimit, out),
             PayloadInflater::Result::Ok);
    QCOMPARE(out, QByteArray("tiny"));
}

void TestHostileInput::titleOfManyColons_data()
{
    QTest::addColumn<int>("colons");
    QTest::newRow("256 Ki colons") << 256 * 1024;
    QTest::newRow("1 Mi colons") << 1024 * 1024;
}

void TestHostileInput::titleOfManyColons()
{
    QFETCH(int, colons);
    MainConnection connection;
    QSignalSpy menus(&connection, &MainConnection::menuReceived);
    const QByteArray envelope = wideMenu("", 0, "Reports " + QByteArray(colons, ':'));
    int compressedSize = 0;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(deliverCompressed(connection, envelope, &compressedSize));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(menus.count(), 1);
    QScopedPointer<MenuItem> root(menus.at(0).at(0).value<MenuItem*>());
    QCOMPARE(root->title, QStringLiteral("Reports"));
    qInfo() << colons << "colons," << compressedSize << "bytes compressed, handled in" << elapsed << "ms";
    // One pass over the title takes milliseconds; one copy per colon took seconds to minutes.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void TestHostileInput::launchKeysAreNotCopiedIntoEveryDescendant()
{
    const QByteArray path(int(MiB), 'p');
    const QByteArray envelope = wideMenu(path, 8000);
    MainConnection connection;
    MenuItem* root = nullptr;
    connect(&connection, &MainConnection::menuReceived, this, [&root](MenuItem* item) { root = item; });
    vutest::AllocationMeter meter;
    int compressedSize = 0;
    QVERIFY(deliverCompressed(connection, envelope, &compressedSize, &meter));
    const qint64 peak = meter.peak();
    QScopedPointer<MenuItem> tree(root);
    QVERIFY(tree);
    QCOMPARE(tree->childCount(), 8000);
    qInfo() << "1 MiB path and 8000 entries:" << compressedSize << "bytes compressed, peak" << peak / MiB << "MiB";
    // The root's path (1 MiB on the wire, twice that as text) is held by the inflated
    // frame, the parsed message and the node: never once per entry.
    QVERIFY2(peak < 50 * MiB, qPrintable(QString::number(peak)));
    // What each key is has not changed.
    const QString rootKey = QString::fromLatin1(path);
    QCOMPARE(tree->launchKey(), rootKey);
    QCOMPARE(tree->child(7999)->launchKey(), rootKey + QLatin1Char('|'));
}

void TestHostileInput::menuTreeBounds_data()
{
    QTest::addColumn<QByteArray>("envelope");
    QTest::addColumn<QString>("warning");

    const int nodes = int(MainConnection::MaxMenuTree.nodes);
    const int keys = int(MainConnection::MaxMenuTree.keyLength);
    const QString tooMany
        = QStringLiteral("MainConnection::processMessage() - menu tree refused: more than %1 entries").arg(nodes);
    const QString tooLong
        = QStringLiteral("MainConnection::newMenuItem() - menu tree refused: keys longer than %1 characters in all")
              .arg(keys);

    QTest::newRow("as many entries as the bound allows are built") << wideMenu("", nodes - 1) << QString();
    QTest::newRow("one entry more is refused") << wideMenu("", nodes) << tooMany;
    QTest::newRow("four million empty entries are refused") << wideMenu("", 4000000) << tooMany;
    // All but one below a first entry: entries count at every level.
    QTest::newRow("entries are counted at every level")
        << field(Menu::Envelope::kMenudataFieldNumber, asEntry(wideMenu("", nodes - 1))) << tooMany;
    QTest::newRow("keys as long as the bound allows are built") << wideMenu(QByteArray(keys, 'k'), 0) << QString();
    // An entry without a path has its title for its key.
    QTest::newRow("a title past the bound is refused") << wideMenu("", 0, QByteArray(keys + 1, 't')) << tooLong;
    QTest::newRow("keys count across entries")
        << field(Menu::Envelope::kMenudataFieldNumber,
                 field(Menu::MenuData::kMenupathFieldNumber, QByteArray(keys - 1, 'k')) + asEntry(wideMenu("AB", 0)))
        << tooLong;
}

void TestHostileInput::menuTreeBounds()
{
    QFETCH(QByteArray, envelope);
    QFETCH(QString, warning);
    MainConnection connection;
    QSignalSpy menus(&connection, &MainConnection::menuReceived);
    vutest::LogCapture log;
    BusyMouse::instance()->p_setBusy(QStringLiteral("mainConnection"), 8000);
    vutest::AllocationMeter meter;
    QVERIFY(deliverCompressed(connection, envelope, nullptr, &meter));
    const qint64 peak = meter.peak();
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));
    if (warning.isEmpty()) {
        QCOMPARE(menus.count(), 1);
        QScopedPointer<MenuItem> root(menus.at(0).at(0).value<MenuItem*>());
        QVERIFY(root);
        QCOMPARE(log.countContaining(QStringLiteral("menu tree refused")), 0);
        return;
    }
    QCOMPARE(menus.count(), 0);
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join(QLatin1Char('\n'))));
    // Refused before it cost more than a few times its own bytes (a parsed message of four
    // million entries alone would take over a gigabyte).
    QVERIFY2(peak < 5 * envelope.size() + 16 * MiB, qPrintable(QString::number(peak)));
}

void TestHostileInput::downloadedFileIsNotCopied()
{
    MainConnection connection;
    Downloader requester;
    vutest::AllocationMeter meter;
    requester.meter = &meter;
    requester.fill = 'f';
    connection.fileReqDownload(&requester, QVariant(), QStringLiteral("/big.bin"));
    QCOMPARE(connection.pendingRequests().size(), 1);

    const int size = int(24 * MiB);
    Menu::Envelope envelope;
    envelope.mutable_file()->set_request_id(connection.pendingRequests().keys().at(0));
    envelope.mutable_file()->set_file(std::string(size_t(size), requester.fill));
    QByteArray frame;
    QVERIFY(Protocol::serialize(envelope, frame));
    envelope.Clear();

    meter.start();
    connection.processMessage(frame.constData(), frame.size());
    QCOMPARE(requester.answers, 1);
    QCOMPARE(requester.size, size);
    QVERIFY(requester.bytesAsSent);
    qInfo() << "a file of" << size / MiB << "MiB cost" << requester.peakAtAnswer / MiB << "MiB above its frame";
    // The parsed message holds the one copy; the handler and the requester read it.
    QVERIFY2(requester.peakAtAnswer < size + size / 4, qPrintable(QString::number(requester.peakAtAnswer)));
}

VU_TEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
