// Times a classic screen of 200 fields (each with its label, over two pages) on the
// client's road: from the bytes of the load-screen envelope and of the put-field
// envelopes that fill the fields, applied as the application's session applies them, to
// the page painted; and beside it the stock form loader loading, showing and painting the
// same description with standard widgets (a line edit per field). Prints the median of
// each after a warm-up and their ratio, and the part of the client's road that the checked
// reading of the description takes. Then, each side in a fresh process of its own, the
// growth of resident memory with 20 such pages (or stock forms) open.

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/FormDocument.h"
#include "classic/VuFieldWidget.h"
#include "connection/ProtocolUtil.h"
#include "settings/StyleManager.h"
#include "uidlg.pb.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QUiLoader>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int FieldCount = 200;
constexpr int ScreenId = 1;
constexpr int WarmUps = 3;
constexpr int Runs = 15;
constexpr int OpenPages = 20;

struct FieldKind
{
    int mask;
    int type;
    const char* data;
};

// The display modes a screen usually shows: entries, a drop-down, a button, an
// identifier and a date.
const FieldKind Kinds[] = {
    { 0, VuFieldWidget::VUGUI_CHAR, "Jane Smith" },  { 0, VuFieldWidget::VUGUI_NUMBER, "1024" },
    { 0x10, VuFieldWidget::VUGUI_CHAR, "BSC-CS" },   { 0x20, VuFieldWidget::VUGUI_CHAR, "Save" },
    { 0x40, VuFieldWidget::VUGUI_CHAR, "A1234567" }, { 0, VuFieldWidget::VUGUI_DATE, "03/05/2024" },
    { 0, VuFieldWidget::VUGUI_MONEY, "1500.00" },    { 0, VuFieldWidget::VUGUI_CHAR, "Main Street 1" },
};

QByteArray description()
{
    QByteArray items;
    for (int i = 0; i < FieldCount; ++i) {
        const int row = i / 2;
        const int column = (i % 2) * 40;
        items += QStringLiteral("<item row=\"%1\" column=\"%2\" rowspan=\"1\" colspan=\"12\"><widget class=\"QLabel\" "
                                "name=\"lbl%3\"><property name=\"text\"><string>Label %3</string></property></widget>"
                                "</item><item row=\"%1\" column=\"%4\" rowspan=\"1\" colspan=\"20\"><widget "
                                "class=\"VuFieldWidget\" name=\"f%3\"><property name=\"propLength\"><number>20</number>"
                                "</property></widget></item>")
                     .arg(row)
                     .arg(column)
                     .arg(i)
                     .arg(column + 13)
                     .toLatin1();
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>bench</class>"
           "<widget class=\"VuScreen\" name=\"bench\"><property name=\"extents\"><rect><x>0</x><y>0</y>"
           "<width>80</width><height>100</height></rect></property><property name=\"breaks\"><string>50</string>"
           "</property><property name=\"windowTitle\"><string>Bench</string></property>"
           "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"grid\">"
        + items + "</layout></widget></widget></ui>";
}

QByteArray stockDescription()
{
    QByteArray text = description();
    text.replace("class=\"VuScreen\"", "class=\"QWidget\"");
    text.replace("class=\"VuFieldWidget\"", "class=\"QLineEdit\"");
    return text;
}

struct Envelopes
{
    QByteArray loadScreen;
    std::vector<QByteArray> putFields;
};

Envelopes envelopes()
{
    Envelopes made;
    Pb::UIEnvelope load;
    load.set_pid(4711);
    load.set_window_id(1);
    const QByteArray screen = description();
    load.mutable_load_screen()->set_screen(screen.constData(), size_t(screen.size()));
    load.mutable_load_screen()->set_screen_id(ScreenId);
    Protocol::serialize(load, made.loadScreen);
    for (int i = 0; i < FieldCount; ++i) {
        const FieldKind& kind = Kinds[i % (sizeof(Kinds) / sizeof(Kinds[0]))];
        Pb::UIEnvelope put;
        put.set_pid(4711);
        put.set_window_id(1);
        Pb::PutField* field = put.mutable_put_field();
        field->mutable_field_id()->set_screen_id(ScreenId);
        field->mutable_field_id()->set_field_name(QStringLiteral("f%1").arg(i).toStdString());
        field->set_attribute_mask(kind.mask);
        field->set_data_type(kind.type);
        field->set_data(kind.data);
        QByteArray bytes;
        Protocol::serialize(put, bytes);
        made.putFields.push_back(bytes);
    }
    return made;
}

std::unique_ptr<ClassicApplicationWidget> clientPage(const Envelopes& input)
{
    Pb::UIEnvelope envelope;
    envelope.ParseFromArray(input.loadScreen.constData(), input.loadScreen.size());
    auto page = std::make_unique<ClassicApplicationWidget>(envelope.window_id(), QStringLiteral("Bench"), false);
    const Pb::LoadScreen& load = envelope.load_screen();
    page->renderUi(QByteArray::fromStdString(load.screen()), load.screen_id(), false, -1, -1);
    for (const QByteArray& bytes : input.putFields) {
        Pb::UIEnvelope put;
        put.ParseFromArray(bytes.constData(), bytes.size());
        ApplicationConnection::putField(page.get(), put.put_field());
    }
    page->resize(1000, 800);
    page->show();
    return page;
}

std::unique_ptr<QWidget> stockForm(QUiLoader& loader, const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    form->resize(1000, 800);
    form->show();
    return form;
}

// Deleted widgets leave deferred work behind; it belongs to the run that made it.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The checked reading alone, repeated to be measurable: milliseconds per reading.
double timeReading(const QByteArray& text)
{
    constexpr int Readings = 20;
    std::vector<double> times;
    for (int i = 0; i < WarmUps + Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        qint64 written = 0;
        for (int k = 0; k < Readings; ++k)
            written += FormDocument::read(text).normalised().size();
        if (written == 0)
            std::fprintf(stderr, "the description was refused\n");
        if (i >= WarmUps)
            times.push_back(clock.nsecsElapsed() / 1e6 / Readings);
    }
    return median(times);
}

template<typename Make> double timeRuns(Make make)
{
    std::vector<double> times;
    for (int i = 0; i < WarmUps + Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        {
            auto widget = make();
            const QPixmap painted = widget->grab();
            if (painted.isNull())
                std::fprintf(stderr, "nothing painted\n");
            if (i >= WarmUps)
                times.push_back(clock.nsecsElapsed() / 1e6);
        }
        settle();
    }
    return median(times);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// One side in this process: RSS growth with OpenPages pages open, after one warm-up page.
int memoryRun(bool client)
{
    const Envelopes input = envelopes();
    const QByteArray stockText = stockDescription();
    QUiLoader loader;
    auto make = [&]() -> std::unique_ptr<QWidget> {
        if (client)
            return clientPage(input);
        return stockForm(loader, stockText);
    };
    make()->grab();
    settle();
    const long before = residentKb();
    std::vector<std::unique_ptr<QWidget>> open;
    for (int i = 0; i < OpenPages; ++i) {
        open.push_back(make());
        open.back()->grab();
        settle();
    }
    std::printf("%ld\n", residentKb() - before);
    return 0;
}

long memoryInChild(const char* side)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--memory"), QString::fromLatin1(side) });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Quenmark"));
    app.setApplicationName(QStringLiteral("Quenmark VU"));
    StyleManager::init();
    // The loaders and pages log every widget they place; the figures are the output here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    const QStringList args = app.arguments();
    const int memoryAt = args.indexOf(QStringLiteral("--memory"));
    if (memoryAt >= 0 && memoryAt + 1 < args.size())
        return memoryRun(args.at(memoryAt + 1) == QLatin1String("client"));

    const Envelopes input = envelopes();
    const QByteArray stockText = stockDescription();
    QUiLoader loader;

    const double client = timeRuns([&] { return clientPage(input); });
    const double stock = timeRuns([&] { return stockForm(loader, stockText); });
    std::printf("screen of %d fields with labels over two pages, median of %d runs after %d warm-ups\n", FieldCount,
                Runs, WarmUps);
    std::printf("  client road (envelopes to painted page): %8.2f ms\n", client);
    std::printf("  stock loader (load, show, paint):        %8.2f ms\n", stock);
    std::printf("  ratio client/stock: %.2f (goal at most 1.3)\n", client / stock);
    const double reading = timeReading(description());
    std::printf("  of which the checked reading of the description: %6.2f ms (%.1f%%)\n", reading,
                100.0 * reading / client);

    const long clientKb = memoryInChild("client");
    const long stockKb = memoryInChild("stock");
    std::printf("resident memory growth with %d open, each side in a fresh process\n", OpenPages);
    std::printf("  client pages: %8ld KiB\n", clientKb);
    std::printf("  stock forms:  %8ld KiB\n", stockKb);
    if (clientKb > 0 && stockKb > 0)
        std::printf("  ratio client/stock: %.2f (goal at most 1.5)\n", double(clientKb) / double(stockKb));
    return 0;
}
