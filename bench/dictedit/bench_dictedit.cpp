// Opens dictionaries of growing size in the dictionary editor page, the way the server's
// begin_edit reaches it (serialised bytes handed to the page's channel transceiver, then
// parsed and dispatched), and prints the time until the page is filled, under the
// application style sheet. Sizes up to the page's bound show how the time grows with the
// number of sources; a dictionary past the bound shows what its refusal costs.

#include "base/StyleManager.h"
#include "connection/ChannelTranceiver.h"
#include "dictedit/DictEditTaskWidget.h"
#include "support/TestEnvironment.h"

#include "dictedit.pb.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int Runs = 5;

// Sources as a registry's dictionary holds them: a short name, a type, editable; about 14
// bytes each on the wire. Sent in descending name order, so that each one sorts first.
QByteArray beginEdit(int count)
{
    dictedit::Envelope envelope;
    dictedit::BeginDictionaryEdit* edit = envelope.mutable_begin_edit();
    edit->set_dict_name("LARGE");
    edit->add_databases("registrar");
    for (int i = count - 1; i >= 0; --i) {
        dictedit::DataSource* source = edit->add_dictionary_sources();
        source->set_name(QByteArray("SRC").append(QByteArray::number(i).rightJustified(5, '0')).toStdString());
        source->set_type(dictedit::DataSource::STRING);
        source->set_is_mutable(true);
    }
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

QByteArray handshake()
{
    dictedit::Envelope envelope;
    envelope.mutable_handshake()->set_type(dictedit::Handshake::DICTEDIT);
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

// Median milliseconds of a new page taking the bytes in; held is the number of sources the
// page listed afterwards.
double timeOpen(const QByteArray& bytes, int* held)
{
    const QByteArray hello = handshake();
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        auto* transceiver = new ChannelTranceiver(9);
        transceiver->channelDataRcvd(hello.constData(), hello.size());
        DictEditTaskWidget page(transceiver);
        QElapsedTimer clock;
        clock.start();
        transceiver->channelDataRcvd(bytes.constData(), bytes.size());
        times.push_back(clock.nsecsElapsed() / 1e6);
        *held = page.findChild<QComboBox*>(QStringLiteral("dataSourceName"))->count();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Quenmark"));
    app.setApplicationName(QStringLiteral("Quenmark VU"));
    StyleManager::init();
    // The refusal's warning is expected; the figures are the output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    // A first page at the bound, not timed: the first pages polish their widgets under the
    // style sheet, load the fonts and grow the allocator.
    int warm = 0;
    timeOpen(beginEdit(DictEditTaskWidget::MaxSources), &warm);

    std::printf("begin_edit to filled page, median of %d runs; the page takes at most %d sources\n", Runs,
                DictEditTaskWidget::MaxSources);
    std::printf("%8s %10s %8s %10s %12s\n", "sources", "bytes", "listed", "ms", "ms/1000");
    QMap<int, double> ms;
    for (int count : { 2500, 4000, 5000, 8000, 10000, 16000 }) {
        const QByteArray bytes = beginEdit(count);
        int held = 0;
        ms[count] = timeOpen(bytes, &held);
        std::printf("%8d %10d %8d %10.1f %12.2f%s\n", count, int(bytes.size()), held, ms[count],
                    ms[count] * 1000 / count, held == count ? "" : "   refused");
    }
    std::printf("twice the sources, times the time:\n");
    for (const auto& pair : { std::make_pair(2500, 5000), std::make_pair(5000, 10000), std::make_pair(4000, 8000) })
        std::printf("  %5d -> %5d: x%.2f\n", pair.first, pair.second, ms[pair.second] / ms[pair.first]);
    std::printf("16000 refused, against 8000 taken: x%.4f\n", ms[16000] / ms[8000]);
    return 0;
}
