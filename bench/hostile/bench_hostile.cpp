// Feeds the menu session what a hostile or broken server could send in a few kilobytes,
// the way the hub link hands it over (a compressed payload inflated under the frame
// limit), and prints the time each takes and the peak resident memory it adds; then a
// file answer of 255 MiB, plain and compressed, with the copies of it held at the peak.
// Peak memory is the kernel's high-water mark of the process (VmHWM), reset before each
// case through /proc/self/clear_refs after freed memory is handed back (malloc_trim).

#include "bench/support/ProcessMemory.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/FrameReader.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "connection/PayloadInflater.h"
#include "settings/SettingsManager.h"
#include "support/MenuWire.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <cstdio>

#include <malloc.h>
#include <functional>

namespace {

using vubench::resetPeak;
using vubench::statusKiB;

using vutest::menuwire::deliverCompressed;
using vutest::menuwire::field;
using vutest::menuwire::varint;
using vutest::menuwire::varintField;
using vutest::menuwire::wideList;
using vutest::menuwire::wideMenu;

constexpr double MiB = 1024.0 * 1024.0;

// Runs work and prints its time and the peak resident memory it added.
void measure(const char* name, const std::function<void()>& work, double payloadMiB = 0)
{
    // The order matters: the peak is reset first, then the baseline is read, so earlier cases do
    // not show in the difference taken after work() returns.
    const bool reset = resetPeak();
    // The baseline is current resident memory, so whatever the caller already holds, such as a
    // prepared frame body, is left out of the added figure. Both readings are in KiB, hence the
    // division by 1024 to get MiB.
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    work();
    // The time is taken before the status is read again, so that reading is not counted.
    const qint64 elapsed = clock.elapsed();
    const double added = (statusKiB("VmHWM:") - before) / 1024.0;
    std::printf("%-48s %8lld ms   peak +%8.1f MiB%s", name, static_cast<long long>(elapsed), added,
                reset ? "" : " (peak not reset)");
    // The default of 0 leaves the ratio out. With a payload of 255 MiB, an added peak of 510 MiB
    // would print as 2.00.
    if (payloadMiB > 0)
        std::printf("   = %.2f payloads above the frame body", added / payloadMiB);
    std::printf("\n");
}

// Records what the session hands over. The -1 in size and entries means no answer yet, which keeps
// it apart from an empty answer of 0.
class Requester : public QObject, public AbstractRemoteFileWorker
{
public:
    qint64 sum = 0;
    int size = -1;
    int entries = -1;
    void fileRespInfoData(const QVariant&, const Menu::FileInfoData* data, const QString&) override
    {
        // A null data pointer leaves -1, so the caller's comparison with the expected count fails.
        entries = data ? data->fileinfo_size() : -1;
    }
    void fileRespDownload(const QVariant&, const QByteArray& data, const QString&) override
    {
        size = data.size();
        // Reading each byte touches the whole content, and the time for it is part of the measured
        // case.
        for (char c : data)
            sum += c;
    }
};

// The envelope of a file answer of size bytes, written around the bytes without a
// second copy of them.
QByteArray fileAnswer(quint32 requestId, int size, bool compressible)
{
    QByteArray content(size, 'x');
    if (!compressible) {
        // A fixed seed gives the same bytes in each run. The multiplication wraps modulo 2^32, and
        // the top byte is used because the low bits of such a generator repeat after short
        // periods.
        quint32 state = 12345;
        for (char& c : content) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
    }
    // A protobuf key is the field number shifted left by three, with the wire type in the low
    // bits. Type 0 is a varint, so the id follows directly; field number 3, for instance, would
    // give key 24.
    const QByteArray id = varint(quint64(Menu::File::kRequestIdFieldNumber) << 3) + varint(requestId);
    return field(Menu::Envelope::kFileFieldNumber, field(Menu::File::kFileFieldNumber, content) + id);
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    int menus = 0;
    // The receiver owns the delivered tree. Without the delete, each accepted menu would stay
    // resident and raise the baseline of later cases.
    QObject::connect(&connection, &MainConnection::menuReceived, &connection, [&menus](MenuItem* root) {
        ++menus;
        delete root;
    });

    std::printf("Menu frames (compressed size in brackets):\n");
    struct Case
    {
        const char* name;
        QByteArray envelope;
    };
    const Case cases[] = {
        { "title of 256 Ki colons", wideMenu("", 0, "Reports " + QByteArray(256 * 1024, ':')) },
        { "title of 1 Mi colons", wideMenu("", 0, "Reports " + QByteArray(1024 * 1024, ':')) },
        { "1 MiB path, 1,000 empty entries", wideMenu(QByteArray(1024 * 1024, 'p'), 1000) },
        { "1 MiB path, 8,000 empty entries", wideMenu(QByteArray(1024 * 1024, 'p'), 8000) },
        { "100,000 empty entries (the bound)", wideMenu("", 99999) },
        { "4 million empty entries", wideMenu("", 4000000) },
    };
    for (const Case& c : cases) {
        // Compression happens outside measure(), so only inflating and handling the payload are
        // timed.
        const QByteArray compressed = qCompress(c.envelope);
        const QByteArray label = QByteArray(c.name) + " [" + QByteArray::number(compressed.size()) + " B]";
        // The counter runs on across cases, so a delivery shows as an increase. It is read right
        // after measure() returns, so the signal has to arrive during the call.
        const int before = menus;
        measure(label.constData(), [&] { deliverCompressed(connection, compressed); });
        std::printf("%48s %s\n", "", menus > before ? "delivered" : "refused");
    }

    std::printf("\nLists of empty entries (compressed size in brackets):\n");
    int listed = -1;
    QObject::connect(&connection, &MainConnection::schedProcListReceived, &connection,
                     [&listed](const MainConnection::SchedProcList& list) { listed = list.size(); });
    QObject::connect(&connection, &MainConnection::releaseListRcvd, &connection,
                     [&listed](const MainConnection::ReleaseList& list) { listed = list.size(); });
    for (const vutest::menuwire::BoundedList& list : vutest::menuwire::boundedLists()) {
        // Each list is tried at exactly its bound and then at four million entries.
        for (const int count : { int(list.bound), 4000000 }) {
            Requester lister;
            QByteArray rest;
            // A file info answer carries a request id, so a request is made first and its id,
            // taken as the last pending key, is appended to the list message.
            if (list.message == Menu::Envelope::kFileinfodataFieldNumber) {
                connection.fileReqInfoData(&lister, QVariant(), QStringLiteral("/big"), false, QString());
                rest = varintField(Menu::FileInfoData::kRequestIdFieldNumber,
                                   connection.pendingRequests().keys().constLast());
            }
            if (list.message == Menu::Envelope::kSchedprocdataFieldNumber)
                connection.requestSchedProcData();
            // Clearing the count keeps the length of an earlier list from passing as this one's
            // result.
            listed = -1;
            const QByteArray compressed = qCompress(wideList(list.message, list.entry, count, rest));
            const QByteArray label
                = QByteArray::number(count) + " " + list.name + " [" + QByteArray::number(compressed.size()) + " B]";
            measure(label.constData(), [&] { deliverCompressed(connection, compressed); });
            // File info arrives through the requester and printers are read from the connection;
            // the other lists rely on the signal handlers above.
            if (list.message == Menu::Envelope::kFileinfodataFieldNumber)
                listed = lister.entries;
            else if (list.message == Menu::Envelope::kPrinterdataFieldNumber)
                listed = connection.printers().size();
            // Only an exact match counts as taken, so a shortened list would be shown as refused.
            std::printf("%48s %s\n", "", listed == count ? "taken" : "refused");
        }
    }

    QByteArray liar = qCompress(QByteArray("tiny"));
    // qCompress puts the uncompressed length in the first four bytes, big-endian. Overwriting them
    // changes the stated size and leaves the zlib data for "tiny" intact.
    qToBigEndian<quint32>(FrameReader::MaxFrameLength, liar.data());
    measure("payload stating 256 MiB, holding 4 bytes", [&] {
        QByteArray out;
        PayloadInflater::inflate(liar.constData(), liar.size(), FrameReader::MaxFrameLength, out);
    });

    std::printf("\nA file answer of 255 MiB (the frame body is in memory before each case):\n");
    const int fileSize = 255 * 1024 * 1024;
    for (const bool compressed : { false, true }) {
        Requester requester;
        // The request comes before the body is built, because the answer must carry the id of a
        // pending request.
        connection.fileReqDownload(&requester, QVariant(), QStringLiteral("/big"));
        const quint32 id = connection.pendingRequests().keys().constLast();
        QByteArray body = fileAnswer(id, fileSize, compressed);
        // Replacing the body releases the uncompressed envelope before the baseline is read. Level
        // 1 is zlib's fastest setting.
        if (compressed)
            body = qCompress(body, 1);
        std::printf("  frame body %.1f MiB\n", body.size() / MiB);
        measure(
            compressed ? "compressed: inflate, parse, hand over" : "plain: parse, hand over",
            [&] {
                if (compressed)
                    deliverCompressed(connection, body);
                else
                    connection.processMessage(body.constData(), body.size());
            },
            fileSize / MiB);
        // A size of -1 here means that no answer reached the requester.
        if (requester.size != fileSize)
            std::printf("  the requester got %d bytes!\n", requester.size);
    }
    return 0;
}
