// A folder listing of 1,000 to 250,000 entries (the most the client shows) on the file
// browser's road: from the bytes of the listing's envelope, parsed and handed to the
// browser, to the table painted; then sorted by each column in turn. Against it, the same
// listing in a table of one item per cell, filled and sorted as items sort (how the browser
// showed listings before its table had a model of its own), in a window of the same size.
// Each measurement runs in a process of its own, the two sides alternated, and the medians
// are printed for each size: time, the resident memory the shown listing holds (and the
// peak on the way), both per entry and against the names' own bytes, the ratios of the
// browser to the item table, and the growth against the size before:
//   QT_QPA_PLATFORM=offscreen bench_listing [runs]
// One measurement alone, printed as "ms heldKiB peakKiB sortMs names":
//   bench_listing browser|items ENTRIES

#include "bench/support/Growth.h"
#include "bench/support/ProcessMemory.h"
#include "files/FileBrowser.h"
#include "files/FileListingModel.h"
#include "support/TestEnvironment.h"
#include "menu.pb.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QProcess>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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

// A shown listing: its window and the table in it.
struct Shown
{
    std::unique_ptr<QWidget> window;
    QTableView* table;
};

// Parses the envelope and shows its listing in a new browser, painted.
Shown showInBrowser(const QByteArray& bytes)
{
    auto browser = std::make_unique<FileBrowser>(nullptr, nullptr);
    browser->resize(900, 600);
    browser->show();
    Menu::Envelope envelope;
    envelope.ParseFromArray(bytes.constData(), bytes.size());
    // The browser's first listing names its folder itself.
    browser->fileRespInfoData(QVariant(QString()), &envelope.fileinfodata(), QString());
    browser->grab();
    auto* table = browser->findChild<QTableView*>(QStringLiteral("fileTable"));
    return Shown { std::move(browser), table };
}

// Parses the envelope and shows its listing in a table of one item per cell, with the
// browser's table's properties, filled and sorted as that table was, painted.
Shown showInItems(const QByteArray& bytes)
{
    auto window = std::make_unique<QWidget>();
    auto* table = new QTableWidget(0, 5, window.get());
    (new QVBoxLayout(window.get()))->addWidget(table);
    table->setHorizontalHeaderLabels({ QStringLiteral("Name"),
                                       QStringLiteral("Modified"),
                                       QStringLiteral("Type"),
                                       QStringLiteral("Size     "),
                                       {} });
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    window->resize(900, 600);
    window->show();

    Menu::Envelope envelope;
    envelope.ParseFromArray(bytes.constData(), bytes.size());
    const Menu::FileInfoData& data = envelope.fileinfodata();
    const QIcon folderIcon(QStringLiteral("theme:folder_page.svg"));
    const QIcon fileIcon(QStringLiteral("theme:file_page.svg"));
    table->clearContents();
    table->setSortingEnabled(false);
    table->setRowCount(data.fileinfo_size());
    for (int row = 0; row < data.fileinfo_size(); ++row) {
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(row);
        const bool isFolder = info.type() == Menu::FileInfoData_FileInfo_FileType_DIR;
        auto* name = new QTableWidgetItem(QString::fromLatin1(info.name().data(), int(info.name().size())));
        name->setData(Qt::DecorationRole, isFolder ? folderIcon : fileIcon);
        table->setItem(row, 0, name);
        auto* modified = new QTableWidgetItem;
        modified->setData(Qt::DisplayRole, FileBrowser::modifiedTime(info));
        table->setItem(row, 1, modified);
        table->setItem(row, 2, new QTableWidgetItem(fileTypeNames.at(info.type())));
        if (!isFolder) {
            auto* size = new QTableWidgetItem;
            size->setData(Qt::DisplayRole, info.size());
            size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, 3, size);
        }
    }
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    window->grab();
    return Shown { std::move(window), table };
}

// One measurement of one side, printed as one line of numbers.
int measure(const QString& side, int entries)
{
    // A first listing warms up the style, the fonts and the icons.
    qint64 nameBytes = 0;
    const auto show = side == QLatin1String("items") ? &showInItems : &showInBrowser;
    show(listingBytes(100, &nameBytes)).window.reset();

    const QByteArray bytes = listingBytes(entries, &nameBytes);
    vubench::resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    Shown shown = show(bytes);
    const double ms = clock.nsecsElapsed() / 1e6;
    // What the parsed envelope took is free again: handed back, it is not counted as held.
    malloc_trim(0);
    const qint64 heldKiB = statusKiB("VmRSS:") - before;
    const qint64 peakKiB = statusKiB("VmHWM:") - before;

    QElapsedTimer sortClock;
    sortClock.start();
    for (int column = 0; column < 4; ++column) {
        shown.table->sortByColumn(column, column % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        shown.window->grab();
    }
    const double sortMs = sortClock.nsecsElapsed() / 1e6 / 4;
    std::printf("%.3f %lld %lld %.3f %lld\n", ms, heldKiB, peakKiB, sortMs, nameBytes);
    return 0;
}

struct Figures
{
    double ms = 0;
    double heldKiB = 0;
    double peakKiB = 0;
    double sortMs = 0;
    double nameBytes = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The medians of the runs of one side at one size; false when a run failed.
bool medians(const std::vector<Figures>& runs, Figures* result)
{
    if (runs.empty())
        return false;
    std::vector<double> ms, held, peak, sort;
    for (const Figures& run : runs) {
        ms.push_back(run.ms);
        held.push_back(run.heldKiB);
        peak.push_back(run.peakKiB);
        sort.push_back(run.sortMs);
    }
    *result = Figures { median(ms), median(held), median(peak), median(sort), runs.front().nameBytes };
    return true;
}

bool runOnce(const QString& side, int entries, Figures* figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { side, QString::number(entries) });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
    if (numbers.size() != 5)
        return false;
    *figures = Figures { numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(), numbers[3].toDouble(),
                         numbers[4].toDouble() };
    return true;
}

void printSide(const char* label, int entries, const Figures& f, vubench::Growth& growth)
{
    std::printf("  %-7s shown in %8.1f ms (%5.2f us each), held +%7.1f MB (%4.0f bytes each, %5.1f x the names' "
                "%.1f MB), peak +%7.1f MB; a sort by one column %7.1f ms",
                label, f.ms, f.ms * 1000 / entries, f.heldKiB / 1024, f.heldKiB * 1024 / entries,
                f.heldKiB * 1024 / f.nameBytes, f.nameBytes / 1048576.0, f.peakKiB / 1024, f.sortMs);
    growth.endLine(entries, f.ms, f.heldKiB);
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3)
        return measure(arguments.at(1), arguments.at(2).toInt());

    const int runs = arguments.size() == 2 ? std::max(1, arguments.at(1).toInt()) : 5;
    vubench::Growth browserGrowth;
    vubench::Growth itemsGrowth;
    for (int entries : { 1000, 10000, 100000, 250000 }) {
        std::vector<Figures> browserRuns, itemsRuns;
        for (int run = 0; run < runs; ++run) {
            Figures figures;
            if (runOnce(QStringLiteral("items"), entries, &figures))
                itemsRuns.push_back(figures);
            if (runOnce(QStringLiteral("browser"), entries, &figures))
                browserRuns.push_back(figures);
        }
        Figures browser, items;
        if (!medians(browserRuns, &browser) || !medians(itemsRuns, &items)) {
            std::printf("%7d entries: a run failed\n", entries);
            return 1;
        }
        std::printf("%7d entries, medians of %d runs of each side, alternated:\n", entries, runs);
        printSide("items", entries, items, itemsGrowth);
        printSide("browser", entries, browser, browserGrowth);
        std::printf("  browser / items: x%.3f time, x%.3f memory held, x%.3f peak, x%.3f sort\n", browser.ms / items.ms,
                    browser.heldKiB / std::max(1.0, items.heldKiB), browser.peakKiB / std::max(1.0, items.peakKiB),
                    browser.sortMs / items.sortMs);
        std::fflush(stdout);
    }
    return 0;
}
