// Throughput of the terminal's production entry point (QVTerminal::appendData: parser,
// screen model and end-of-chunk work, on an 80 x 24 terminal with its 800-line history,
// no window and no event loop) against libvterm's screen layer (damage merged and flushed
// once per chunk, scrolled-off lines pushed into an 800-line ring). Both are fed the same
// 4 KiB chunks, each copied into a fresh byte array.
//
//   bench_terminal FOLDER        the five streams of make_streams.py: MB/s of each and of
//                                all five together, for both, their ratio, and whether both
//                                ended with the same last 24 rows of text
//   bench_terminal --packet FOLDER
//                                one data packet of 32, 64 and 128 MiB (the first four
//                                streams one after the other, cut), as the session page
//                                receives it from its channel and shows it in slices
//                                between turns of the event loop, against libvterm given
//                                the same bytes in 4 KiB writes; the time of each size over
//                                the time of the size before shows how the cost grows
//   bench_terminal FILE          whole passes of one stream for at least 0.5 s: MBps=<n>
//   bench_terminal --dump FILE   one pass; the last 24 rows, first 80 cells, trailing blanks cut

#include "connection/ChannelTranceiver.h"
#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "dorave.pb.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int ChunkSize = 4096;
constexpr int Rows = 24;
constexpr int Columns = 80;
constexpr int HistoryLines = 800;

// The production entry point is a protected slot.
class Terminal : public QVTerminal
{
public:
    using QVTerminal::appendData;
};

QStringList ourRows(const QVTerminal& terminal)
{
    QStringList rows;
    const QVTLayout& layout = terminal.layout();
    for (int i = layout.lineCount() - Rows; i < layout.lineCount(); ++i) {
        QString text;
        const auto& cells = layout.lineAt(i).chars();
        for (int j = 0; j < cells.size() && j < Columns; ++j)
            text.append(cells.at(j).c());
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        rows << text;
    }
    return rows;
}

double feedOurs(const QByteArray& stream, QStringList* rows)
{
    Terminal terminal;
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < stream.size(); at += ChunkSize)
        terminal.appendData(QByteArray(stream.constData() + at, std::min(ChunkSize, stream.size() - at)));
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (rows)
        *rows = ourRows(terminal);
    return seconds;
}

// libvterm with its screen layer and an 800-line ring of scrolled-off lines.
class VTermRun
{
public:
    VTermRun()
        : m_vt(vterm_new(Rows, Columns))
        , m_ring(HistoryLines * Columns)
    {
        vterm_set_utf8(m_vt, 0);
        m_screen = vterm_obtain_screen(m_vt);
        std::memset(&m_callbacks, 0, sizeof m_callbacks);
        m_callbacks.damage = [](VTermRect, void* user) {
            ++static_cast<VTermRun*>(user)->m_damages;
            return 1;
        };
        m_callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
            auto* self = static_cast<VTermRun*>(user);
            const int n = std::min(cols, Columns);
            std::memcpy(&self->m_ring[size_t(self->m_next) * Columns], cells, sizeof(VTermScreenCell) * size_t(n));
            self->m_next = (self->m_next + 1) % HistoryLines;
            return 1;
        };
        vterm_screen_set_callbacks(m_screen, &m_callbacks, this);
        vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(m_screen, 1);
    }
    ~VTermRun() { vterm_free(m_vt); }

    void feed(const QByteArray& chunk)
    {
        vterm_input_write(m_vt, chunk.constData(), size_t(chunk.size()));
        vterm_screen_flush_damage(m_screen);
    }

    QStringList rows() const
    {
        QStringList rows;
        for (int r = 0; r < Rows; ++r) {
            QString text;
            for (int c = 0; c < Columns; ++c) {
                VTermScreenCell cell;
                vterm_screen_get_cell(m_screen, VTermPos { r, c }, &cell);
                text.append(cell.chars[0] ? QChar(cell.chars[0]) : QLatin1Char(' '));
            }
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            rows << text;
        }
        return rows;
    }

private:
    VTerm* m_vt;
    VTermScreen* m_screen = nullptr;
    VTermScreenCallbacks m_callbacks;
    std::vector<VTermScreenCell> m_ring;
    int m_next = 0;
    long m_damages = 0;
};

double feedVTerm(const QByteArray& stream, QStringList* rows)
{
    VTermRun run;
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < stream.size(); at += ChunkSize)
        run.feed(QByteArray(stream.constData() + at, std::min(ChunkSize, stream.size() - at)));
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (rows)
        *rows = run.rows();
    return seconds;
}

bool readFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        return false;
    }
    *bytes = file.readAll();
    return true;
}

int compareFolder(const QString& folder)
{
    const QStringList names { "plain.vt", "colour.vt", "fullscreen.vt", "wrapping.vt", "unhandled.vt" };
    double ourTotal = 0;
    double theirTotal = 0;
    double bytesTotal = 0;
    bool allSame = true;
    std::printf("%-14s %12s %12s %8s  %s\n", "stream", "ours MB/s", "libvterm MB/s", "ratio", "same last 24 rows");
    for (const QString& name : names) {
        QByteArray stream;
        if (!readFile(QDir(folder).filePath(name), &stream))
            return 1;
        QStringList ours;
        QStringList theirs;
        const double ourSeconds = feedOurs(stream, &ours);
        const double theirSeconds = feedVTerm(stream, &theirs);
        const double mb = stream.size() / 1e6;
        const bool same = ours == theirs;
        allSame = allSame && same;
        std::printf("%-14s %12.1f %12.1f %8.2f  %s\n", qPrintable(name), mb / ourSeconds, mb / theirSeconds,
                    theirSeconds / ourSeconds, same ? "yes" : "NO");
        ourTotal += ourSeconds;
        theirTotal += theirSeconds;
        bytesTotal += stream.size();
    }
    std::printf("%-14s %12.1f %12.1f %8.2f  %s\n", "mixed", bytesTotal / 1e6 / ourTotal, bytesTotal / 1e6 / theirTotal,
                theirTotal / ourTotal, allSame ? "yes" : "NO");
    return 0;
}

// One packet through a terminal session page on a channel, from the envelope's bytes to
// the screen: the page hands it to its terminal, which shows it in slices; the time ends
// when the last slice is shown.
double feedOurPacket(const QByteArray& packet, QStringList* rows)
{
    auto* transceiver = new ChannelTranceiver(1);
    dorave::Envelope handshake;
    handshake.mutable_handshake()->set_type(dorave::Handshake::TERMINAL);
    const std::string handshakeBytes = handshake.SerializeAsString();
    transceiver->channelDataRcvd(handshakeBytes.data(), int(handshakeBytes.size()));
    TerminalTaskWidget page(transceiver);
    auto* pump = page.findChild<DataPump*>();
    dorave::Envelope envelope;
    envelope.mutable_data_packet()->set_data(packet.constData(), size_t(packet.size()));
    const std::string bytes = envelope.SerializeAsString();
    envelope.Clear();

    QElapsedTimer clock;
    clock.start();
    transceiver->channelDataRcvd(bytes.data(), int(bytes.size()));
    while (pump->bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (rows)
        *rows = ourRows(*page.terminal());
    return seconds;
}

int comparePacket(const QString& folder)
{
    QByteArray all;
    for (const char* name : { "plain.vt", "colour.vt", "fullscreen.vt", "wrapping.vt" }) {
        QByteArray stream;
        if (!readFile(QDir(folder).filePath(QLatin1String(name)), &stream))
            return 1;
        all += stream;
    }
    std::printf("%-8s %10s %10s %13s %8s %12s %12s  %s\n", "packet", "ours s", "ours MB/s", "libvterm MB/s", "ratio",
                "ours growth", "their growth", "same last 24 rows");
    double ourBefore = 0;
    double theirBefore = 0;
    for (int mib : { 32, 64, 128 }) {
        const QByteArray packet = all.left(mib * 1024 * 1024);
        QStringList ours;
        QStringList theirs;
        const double ourSeconds = feedOurPacket(packet, &ours);
        // In 4 KiB writes as the streams: one write of a whole packet overflows the
        // library's stack.
        const double theirSeconds = feedVTerm(packet, &theirs);
        const double mb = packet.size() / 1e6;
        char ourGrowth[32] = "";
        char theirGrowth[32] = "";
        if (ourBefore > 0) {
            std::snprintf(ourGrowth, sizeof ourGrowth, "%.2f", ourSeconds / ourBefore);
            std::snprintf(theirGrowth, sizeof theirGrowth, "%.2f", theirSeconds / theirBefore);
        }
        std::printf("%4d MiB %10.2f %10.1f %13.1f %8.2f %12s %12s  %s\n", mib, ourSeconds, mb / ourSeconds,
                    mb / theirSeconds, theirSeconds / ourSeconds, ourGrowth, theirGrowth,
                    ours == theirs ? "yes" : "NO");
        ourBefore = ourSeconds;
        theirBefore = theirSeconds;
    }
    return 0;
}

int measureFile(const QString& path)
{
    QByteArray stream;
    if (!readFile(path, &stream))
        return 1;
    double seconds = 0;
    long passes = 0;
    while (seconds < 0.5 || passes == 0) {
        seconds += feedOurs(stream, nullptr);
        ++passes;
    }
    std::printf("MBps=%.3f\n", double(stream.size()) * passes / seconds / 1e6);
    return 0;
}

int dumpFile(const QString& path)
{
    QByteArray stream;
    if (!readFile(path, &stream))
        return 1;
    QStringList rows;
    feedOurs(stream, &rows);
    for (const QString& row : rows)
        std::printf("%s\n", row.toLatin1().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--dump"))
        return dumpFile(args.at(1));
    if (args.size() == 2 && args.at(0) == QLatin1String("--packet"))
        return comparePacket(args.at(1));
    if (args.size() == 1 && QFileInfo(args.at(0)).isDir())
        return compareFolder(args.at(0));
    if (args.size() == 1)
        return measureFile(args.at(0));
    std::fprintf(stderr, "usage: bench_terminal FOLDER | --packet FOLDER | FILE | --dump FILE\n");
    return 2;
}
