// Times the decoding of a grid lookup (five columns: text, number, date, amount, code) from
// the bytes of its message to the lookup's model, and the resident memory the decoded
// lookup holds, at 25,000, 50,000 and 100,000 rows. Prints each against the message's
// size and the growth from the smallest: decoding in proportion to the bytes keeps the
// time per MiB and the memory per byte of the message level.

#include "bench/support/ProcessMemory.h"
#include "classic/GridLookupDecoder.h"
#include "uidlg.pb.h"

#include <QAbstractItemModel>
#include <QStandardItemModel>
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;
const int RowCounts[] = { 25000, 50000, 100000 };

std::string lookupBytes(int rows)
{
    Pb::GridLookup message;
    const struct
    {
        const char* header;
        Pb::DisplayType type;
    } columns[] = { { "Name", Pb::CHARACTER },
                    { "Number", Pb::INTEGER },
                    { "Enrolled", Pb::DATE },
                    { "Balance", Pb::FLOAT },
                    { "Course", Pb::CHARACTER } };
    for (const auto& column : columns) {
        auto* added = message.add_column();
        added->set_header(column.header);
        added->set_type(column.type);
    }
    for (int r = 0; r < rows; ++r) {
        auto* row = message.add_row();
        row->set_index(r);
        row->add_item("Student " + std::to_string(r));
        row->add_item(std::to_string(100000 + (r * 7919) % 900000));
        row->add_item(QStringLiteral("%1/%2/%3")
                          .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                          .arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                          .arg(1990 + r % 30)
                          .toStdString());
        row->add_item(std::to_string((r * 37) % 10000) + ".50");
        row->add_item("BSC-" + std::to_string(r % 40));
    }
    return message.SerializeAsString();
}

// Milliseconds from the bytes to the decoded model.
double decodeOnce(const std::string& bytes)
{
    const double start = vubench::threadCpuMs();
    Pb::GridLookup message;
    message.ParseFromString(bytes);
    std::unique_ptr<QAbstractItemModel> model(GridLookupDecoder::decode(message).model);
    const double elapsed = vubench::threadCpuMs() - start;
    if (!model || model->rowCount() != message.row_size())
        std::fprintf(stderr, "the lookup was not decoded whole\n");
    return elapsed;
}

// KiB of resident memory the decoded model holds once the message is gone.
qint64 heldKiB(const std::string& bytes)
{
    vubench::resetPeak();
    const qint64 before = vubench::statusKiB("VmRSS:");
    std::unique_ptr<QAbstractItemModel> model;
    {
        Pb::GridLookup message;
        message.ParseFromString(bytes);
        model.reset(GridLookupDecoder::decode(message).model);
    }
    vubench::resetPeak();
    return vubench::statusKiB("VmRSS:") - before;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    std::printf("grid lookup, five columns, bytes to model (CPU time); median of %d runs after one warm-up\n", Runs);
    double firstPerMiB = 0;
    double firstPerByte = 0;
    for (const int rows : RowCounts) {
        const std::string bytes = lookupBytes(rows);
        const double mib = bytes.size() / (1024.0 * 1024.0);
        decodeOnce(bytes);
        std::vector<double> times;
        for (int i = 0; i < Runs; ++i)
            times.push_back(decodeOnce(bytes));
        std::sort(times.begin(), times.end());
        const double time = times[times.size() / 2];
        const qint64 held = heldKiB(bytes);
        const double perMiB = time / mib;
        const double perByte = held * 1024.0 / double(bytes.size());
        if (firstPerMiB == 0) {
            firstPerMiB = perMiB;
            firstPerByte = perByte;
        }
        std::printf("  %6d rows, %6.2f MiB: %8.1f ms (%6.1f ms/MiB, growth %.2fx), held %8lld KiB (%5.1f bytes per "
                    "byte of the message, growth %.2fx)\n",
                    rows, mib, time, perMiB, perMiB / firstPerMiB, static_cast<long long>(held), perByte,
                    perByte / firstPerByte);
    }
    return 0;
}
