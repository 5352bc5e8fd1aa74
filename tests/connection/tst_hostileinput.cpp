// What server input that is small on the wire may cost the client: menu trees and
// compressed payloads. What they cost is measured in memory, through the sanitizer
// allocator's hooks (AllocationMeter): what it counts no load on the machine moves.

#include "base/BusyMouse.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/FrameReader.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "connection/PayloadInflater.h"
#include "connection/ProtocolUtil.h"
#include "files/FileBrowser.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "settings/SettingsManager.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "support/MenuWire.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using vutest::menuwire::field;
using vutest::menuwire::varintField;
using vutest::menuwire::wideList;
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

// A requester that notes the listing it is answered with.
class Lister : public QObject, public AbstractRemoteFileWorker
{
public:
    int answers = 0;
    int entries = -1;
    QString error;

    void fileRespInfoData(const QVariant&, const Menu::FileInfoData* data, const QString& text) override
    {
        ++answers;
        entries = data ? data->fileinfo_size() : -1;
        error = text;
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
    void listBounds_data();
    void listBounds();
    void refusedListingFailsTheSynchronisationAndTheFileBrowser();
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
    QTest::newRow("16 Ki colons") << 16 * 1024;
    QTest::newRow("64 Ki colons") << 64 * 1024;
}

void TestHostileInput::titleOfManyColons()
{
    QFETCH(int, colons);
    MainConnection connection;
    QSignalSpy menus(&connection, &MainConnection::menuReceived);
    const QByteArray envelope = wideMenu("", 0, "Reports " + QByteArray(colons, ':'));
    int compressedSize = 0;
    vutest::AllocationMeter meter;
    QVERIFY(deliverCompressed(connection, envelope, &compressedSize, &meter));
    const qint64 allocated = meter.allocated();
    QCOMPARE(menus.count(), 1);
    QScopedPointer<MenuItem> root(menus.at(0).at(0).value<MenuItem*>());
    QCOMPARE(root->title, QStringLiteral("Reports"));
    qInfo() << colons << "colons," << compressedSize << "bytes compressed, handled with" << allocated / 1024
            << "KiB allocated";
    // Inflated, parsed and made text, the title takes a few copies of its bytes, the first
    // of its text two bytes a character; one copy per colon took the whole title's text per
    // colon (256 MiB for 16 Ki colons, 4 GiB for 64 Ki).
    QVERIFY2(allocated < 64 * qint64(colons) + MiB, qPrintable(QString::number(allocated)));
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

namespace {

// The lists a server sends, each bounded on its own, in the order of boundedLists().
enum class List
{
    Listing,
    Printers,
    SchedProcs,
    Releases
};

// The client's hub link over TLS on loopback to the scripted hub, with the scripted menu
// server behind it, except for the one request that the test answers itself with a
// compressed frame made beforehand.
struct HubRig
{
    PeerHub peerHub { PeerCertificates::CaSigned };
    PeerMenuServer server;
    HubConnection hub;
    HostInfo host;
    QList<MenuItem*> menus;
    // The request (its envelope field) the test answers, and the frame it answers with,
    // made from the request.
    int answeredField = 0;
    std::function<QByteArray(const Menu::Envelope&)> answer;
    int answerSize = 0;
    vutest::AllocationMeter meter;
    QElapsedTimer clock;

    bool start()
    {
        if (!peerHub.start())
            return false;
        PeerCertificates::trustAuthority();
        QObject::connect(&peerHub, &PeerHub::menuPayloadReceived, &server, [this](const QByteArray& payload) {
            Menu::Envelope request;
            request.ParseFromArray(payload.constData(), payload.size());
            const auto* wanted = request.GetDescriptor()->FindFieldByNumber(answeredField);
            if (!wanted || !request.GetReflection()->HasField(request, wanted)) {
                server.receivePayload(payload);
                return;
            }
            const QByteArray frame = answer(request);
            answerSize = frame.size();
            meter.start();
            clock.start();
            peerHub.sendRaw(frame);
        });
        QObject::connect(&server, &PeerMenuServer::payloadReady, &peerHub, &PeerHub::sendMenuPayload);
        server.setReleases({ { QStringLiteral("r1"), QStringLiteral("Live") } });
        Menu::PrinterData printers;
        Menu::PrinterData::Printer* laser = printers.add_printer();
        laser->set_name("laser");
        laser->set_description("Library laser");
        printers.set_def_printer("laser");
        server.setPrinters(printers);
        host.name = QStringLiteral("test");
        host.host = QStringLiteral("localhost");
        host.port = peerHub.port();
        hub.m_hostInfo = &host;
        MainConnection* menu = hub.mainConnection();
        menu->setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
        QObject::connect(menu, &MainConnection::menuReceived, &server, [this](MenuItem* root) { menus.append(root); });
        QObject::connect(menu, &MainConnection::releaseListRcvd, &server,
                         [menu](const MainConnection::ReleaseList& list) {
                             if (list.size() == 1 && list.at(0).key == QLatin1String("r1"))
                                 menu->setRelease(list.at(0));
                         });
        hub.startConnection(true);
        return true;
    }

    bool loggedIn()
    {
        MainConnection* menu = hub.mainConnection();
        return QTest::qWaitFor(
            [this, menu] { return menu->state() == MainConnection::Connected && !menu->printers().isEmpty(); }, 15000);
    }

    ~HubRig()
    {
        qDeleteAll(menus);
        PeerCertificates::untrustAuthority();
    }
};

// A frame of the given list with entries empty entries, compressed, answering request.
// The entries may come in several occurrences of the envelope's message, which the parser
// merges into one; a listing's request id comes last.
QByteArray listFrame(List list, int entries, const Menu::Envelope& request, int parts = 1)
{
    const vutest::menuwire::BoundedList& shape = vutest::menuwire::boundedLists().at(size_t(list));
    const QByteArray rest = list == List::Listing
        ? varintField(Menu::FileInfoData::kRequestIdFieldNumber, request.fileinfodatarequest().request_id())
        : QByteArray();
    QByteArray plain;
    for (int part = 0; part < parts; ++part) {
        const bool last = part == parts - 1;
        plain
            += wideList(shape.message, shape.entry, last ? entries - (parts - 1) * (entries / parts) : entries / parts,
                        last ? rest : QByteArray());
    }
    return PeerHub::compressedFrameBytes(PeerHub::Menu, plain);
}

// What the requester of a refused listing is told.
QString listingRefusal()
{
    return QStringLiteral("The listing holds more than %1 entries, more than the client shows.")
        .arg(MainConnection::MaxListing);
}

} // namespace

void TestHostileInput::listBounds_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("warning");

    const auto refusal = [](const char* what, qint64 bound, const char* entries) {
        return QStringLiteral("MainConnection::processMessage() - %1 refused: more than %2 %3")
            .arg(QLatin1String(what))
            .arg(bound)
            .arg(QLatin1String(entries));
    };
    const int hostile = 4000000;
    const QString listing = refusal("listing", MainConnection::MaxListing, "entries");
    QTest::newRow("a listing of four million empty entries is refused")
        << int(List::Listing) << hostile << 1 << listing;
    QTest::newRow("a listing one entry past the bound is refused")
        << int(List::Listing) << int(MainConnection::MaxListing + 1) << 1 << listing;
    // The parser merges the two into one listing, whose request id is in the last.
    QTest::newRow("a listing past the bound in two halves is refused")
        << int(List::Listing) << int(MainConnection::MaxListing + 1) << 2 << listing;
    QTest::newRow("a listing as long as the bound allows is answered")
        << int(List::Listing) << int(MainConnection::MaxListing) << 1 << QString();
    QTest::newRow("four million empty printers are refused")
        << int(List::Printers) << hostile << 1 << refusal("printer list", MainConnection::MaxPrinters, "printers");
    QTest::newRow("as many printers as the bound allows are taken")
        << int(List::Printers) << int(MainConnection::MaxPrinters) << 1 << QString();
    QTest::newRow("four million empty scheduled processes are refused")
        << int(List::SchedProcs) << hostile << 1
        << refusal("scheduled-process list", MainConnection::MaxSchedProcs, "processes");
    QTest::newRow("as many scheduled processes as the bound allows are listed")
        << int(List::SchedProcs) << int(MainConnection::MaxSchedProcs) << 1 << QString();
    QTest::newRow("four million empty releases are refused")
        << int(List::Releases) << hostile << 1 << refusal("release list", MainConnection::MaxReleases, "releases");
    QTest::newRow("as many releases as the bound allows are offered")
        << int(List::Releases) << int(MainConnection::MaxReleases) << 1 << QString();
}

void TestHostileInput::listBounds()
{
    QFETCH(int, list);
    QFETCH(int, entries);
    QFETCH(int, parts);
    QFETCH(QString, warning);
    const bool refused = !warning.isEmpty();

    HubRig rig;
    MainConnection* menu = rig.hub.mainConnection();
    rig.answer = [list, entries, parts](const Menu::Envelope& request) {
        return listFrame(List(list), entries, request, parts);
    };
    QSignalSpy releases(menu, &MainConnection::releaseListRcvd);
    QSignalSpy procLists(menu, &MainConnection::schedProcListReceived);
    QSignalSpy hubGone(&rig.hub, &HubConnection::disconnected);
    vutest::LogCapture log;
    Lister lister;
    const QString listingError = QStringLiteral("The listing holds more than %1 entries, more than the client shows.")
                                     .arg(MainConnection::MaxListing);
    const QString releasesError = QStringLiteral("The server offered more than %1 releases; the log-in cannot go on.")
                                      .arg(MainConnection::MaxReleases);

    // Each list is waited for until it was handled, refused or not, so that what it
    // cost is measured either way.
    int schedCount = 0;
    std::function<bool()> handled;
    if (List(list) == List::Releases) {
        rig.answeredField = Menu::Envelope::kReleasedatarequestFieldNumber;
        handled = [&] { return hubGone.count() > 0 || releases.count() > 0; };
        QVERIFY(rig.start());
    } else {
        QVERIFY(rig.start());
        QVERIFY(rig.loggedIn());
        schedCount = menu->schedProcCount();
        switch (List(list)) {
        case List::Listing:
            rig.answeredField = Menu::Envelope::kFileinfodatarequestFieldNumber;
            handled = [&] { return lister.answers > 0; };
            menu->fileReqInfoData(&lister, QVariant(), QStringLiteral("/big"), false, QString());
            break;
        case List::Printers:
            rig.answeredField = Menu::Envelope::kPrinterdatarequestFieldNumber;
            handled
                = [&] { return log.countContaining(QStringLiteral("refused")) > 0 || menu->printers().size() != 1; };
            menu->requestPrinterData();
            break;
        case List::SchedProcs:
            rig.answeredField = Menu::Envelope::kSchedprocdatarequestFieldNumber;
            handled = [&] { return !BusyMouse::instance()->isBusy(QStringLiteral("fetchScheduledProcesses")); };
            menu->requestSchedProcData();
            QVERIFY(!handled());
            break;
        case List::Releases:
            break;
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(handled(), 60000);
    const qint64 elapsed = rig.clock.elapsed();
    const qint64 peak = rig.meter.peak();
    qInfo() << entries << "entries," << rig.answerSize << "bytes compressed, handled in" << elapsed << "ms, peak"
            << peak / 1024 << "KiB";

    if (refused) {
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts(QtWarningMsg).join(QLatin1Char('\n'))));
        // Refused before the entries cost more than a few times their bytes on the wire
        // (two each): parsed, four million of them took hundreds of megabytes.
        QVERIFY2(peak < 5 * 2 * qint64(entries) + 16 * MiB, qPrintable(QString::number(peak)));
    } else {
        QCOMPARE(log.countContaining(QStringLiteral("refused")), 0);
    }

    switch (List(list)) {
    case List::Listing:
        QCOMPARE(lister.answers, 1);
        QCOMPARE(lister.entries, refused ? -1 : entries);
        QCOMPARE(lister.error, refused ? listingError : QString());
        // The listing's request is gone; the settings file read at log-in may still be
        // waiting on a loaded machine.
        for (const MainConnection::PendingRequest& pending : menu->pendingRequests())
            QVERIFY(pending.worker != &lister);
        break;
    case List::Printers:
        // A refused list leaves the printers the client had.
        QCOMPARE(menu->printers().size(), refused ? 1 : entries);
        QCOMPARE(menu->defaultPrinter(), refused ? QStringLiteral("laser") : QString());
        break;
    case List::SchedProcs:
        // Answered either way: the wait cursor went. A refused list shows nothing and
        // leaves the count the client had.
        QCOMPARE(procLists.count(), refused ? 0 : 1);
        if (refused) {
            QCOMPARE(menu->schedProcCount(), schedCount);
            QVERIFY(!menu->schedProcListWanted());
        } else {
            QCOMPARE(procLists.at(0).at(0).value<MainConnection::SchedProcList>().size(), entries);
        }
        break;
    case List::Releases:
        if (refused) {
            // The log-in ends with the reason, which the log-in dialog shows.
            QCOMPARE(releases.count(), 0);
            QCOMPARE(rig.hub.m_errorText, releasesError);
            QCOMPARE(menu->state(), MainConnection::Disconnected);
        } else {
            QCOMPARE(releases.at(0).at(0).value<MainConnection::ReleaseList>().size(), entries);
        }
        break;
    }
}

void TestHostileInput::refusedListingFailsTheSynchronisationAndTheFileBrowser()
{
    HubRig rig;
    MainConnection* menu = rig.hub.mainConnection();
    SettingsManager::instance()->setMainConnection(menu);
    // Every listing is answered with four million entries, the settings synchronisation's
    // during the log-in first.
    rig.answeredField = Menu::Envelope::kFileinfodatarequestFieldNumber;
    rig.answer = [](const Menu::Envelope& request) { return listFrame(List::Listing, 4000000, request); };
    vutest::LogCapture log;
    QVERIFY(rig.start());
    QVERIFY(rig.loggedIn());
    QTRY_COMPARE(SettingsManager::instance()->syncState(), SettingsManager::Failed);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("SettingsManager: Could not fetch user directory. ") + listingRefusal()));

    // The file browser lists the user's folder as it opens, and shows why it could not.
    FileBrowser browser(menu, nullptr);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = browser.findChild<QMessageBox*>()));
    QCOMPARE(box->text(), QStringLiteral("Could not access directory ''"));
    QCOMPARE(box->informativeText(), listingRefusal());
    QVERIFY(menu->pendingRequests().isEmpty());
    SettingsManager::instance()->setMainConnection(nullptr);
}

VU_TEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
