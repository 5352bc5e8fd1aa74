// A folder listing of 1,000 to 250,000 entries (the most the client shows) on the file
// browser's road: from the bytes of the listing's envelope, parsed and handed to the
// browser, to the table painted; then sorted by each column in turn. Prints for each size
// the time, the resident memory the shown listing holds (and the peak on the way), both
// per entry and against the names' own bytes, and their growth against the size before:
//   QT_QPA_PLATFORM=offscreen bench_listing

#include "bench/support/Growth.h"
#include "bench/support/ProcessMemory.h"
#include "files/FileBrowser.h"
#include "support/TestEnvironment.h"
#include "menu.pb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <cstdio>
#include <memory>

namespace {

using vubench::statusKiB;

QByteArray listingBytes(int entries, qint64* nameBytes)
{
    Menu::Envelope envelope;
    Menu::FileInfoData* data = envelope.mutable_fileinfodata();
    data->set_pathname("/data");
    data->set_request_id(1);
    *nameBytes = 0;
    for (int i = 0; i < entries; ++i) {
        Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
        const bool folder = i % 10 == 0;
        info->set_type(folder ? Menu::FileInfoData_FileInfo_FileType_DIR : Menu::FileInfoData_FileInfo_FileType_FILE);
        // Names of varied length and order, as a large folder of reports holds.
        const std::string name = "report_" + std::to_string((i * 7919) % entries) + (i % 3 ? ".txt" : "_final.pdf");
        *nameBytes += static_cast<qint64>(name.size());
        info->set_name(name);
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + i % 12, 1 + i % 28, 1990 + i % 35);
        info->set_date(date);
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
        info->set_time(time);
        info->set_size((i * 104729LL) % 50000000);
    }
    const std::string bytes = envelope.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Parses the envelope and shows its listing in a new browser, painted; returns the browser.
std::unique_ptr<FileBrowser> show(const QByteArray& bytes)
{
    auto browser = std::make_unique<FileBrowser>(nullptr, nullptr);
    browser->resize(900, 600);
    browser->show();
    Menu::Envelope envelope;
    envelope.ParseFromArray(bytes.constData(), bytes.size());
    // The browser's first listing names its folder itself.
    browser->fileRespInfoData(QVariant(QString()), &envelope.fileinfodata(), QString());
    browser->grab();
    return browser;
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A first browser warms up the style, the fonts and the icons.
    qint64 warmUpNames = 0;
    show(listingBytes(100, &warmUpNames)).reset();

    vubench::Growth growth;
    for (int entries : { 1000, 10000, 100000, 250000 }) {
        qint64 nameBytes = 0;
        const QByteArray bytes = listingBytes(entries, &nameBytes);
        vubench::resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<FileBrowser> browser = show(bytes);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double heldKiB = statusKiB("VmRSS:") - before;
        const double peakKiB = statusKiB("VmHWM:") - before;

        auto* view = browser->findChild<QTableView*>(QStringLiteral("fileTable"));
        QElapsedTimer sortClock;
        sortClock.start();
        for (int column = 0; column < 4; ++column) {
            view->sortByColumn(column, column % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            browser->grab();
        }
        const double sortMs = sortClock.nsecsElapsed() / 1e6 / 4;
        std::printf("%7d entries: shown in %8.1f ms (%5.2f us each), held +%7.1f MB (%4.0f bytes each, %4.1f x the "
                    "names' %.1f MB), peak +%7.1f MB; a sort by one column %7.1f ms",
                    entries, ms, ms * 1000 / entries, heldKiB / 1024, heldKiB * 1024 / entries,
                    heldKiB * 1024 / nameBytes, nameBytes / 1048576.0, peakKiB / 1024, sortMs);
        growth.endLine(entries, ms, heldKiB);
    }
    return 0;
}
