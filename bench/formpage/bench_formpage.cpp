// Times a classic screen of 200 fields (each with its label, over two pages) on the
// client's road: from the bytes of the load-screen envelope and of the put-field
// envelopes that fill the fields, applied as the application's session applies them, to
// the page painted; and beside it the stock form loader loading, showing, filling and
// painting the same description with standard widgets (a line edit per field, filled with
// the same texts). Both sides paint the same fields: the client its first page, the stock
// side the same rows of its form (the fields each side painted are counted and printed).
// The two sides alternate within the run, and so does which of them goes first; the
// minimum, median and maximum after a warm-up are printed for each side and for the
// run-by-run ratio, and the part of the client's road that the checked reading of the
// description takes. Then the same for large screens (200, 1,000, 2,000 and 4,000 fields,
// a page every 50 rows, so that both sides paint as many fields as on the 200-field
// screen) with the growth of the ratio, and for long pages (the same fields after one
// break at row 50: a short first page, then one page of all the rest); the time of one keystroke into a field of a
// shown 200-field page against one into a line edit of the shown stock form; and, each side in a fresh process of its
// own, the growth of resident memory with 20 such pages (or stock forms) open.
//
// With --instructions [runs [fields]] [--long] the program runs itself under valgrind's
// callgrind, once for each side, and prints the instructions of each run instead (of a
// screen of 200 fields, or of fields, a page every 50 rows or with --long one long page):
// load on the machine does not change them.

#include "base/StyleManager.h"
#include "bench/support/ProcessMemory.h"
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/FormDocument.h"
#include "classic/VuFieldWidget.h"
#include "connection/ProtocolUtil.h"
#include "uidlg.pb.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QGridLayout>
#include <QProcess>
#include <QUiLoader>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VU_BENCH_CALLGRIND 1
#endif

namespace {

constexpr int FieldCount = 200;
constexpr int ScreenId = 1;
constexpr int WarmUps = 3;
constexpr int Runs = 15;
constexpr int OpenPages = 20;
constexpr int Keystrokes = 41;
const int LargeScreens[] = { 200, 1000, 2000, 4000 };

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

// A page every PageRows rows, or a first page of PageRows rows and then one long page.
constexpr int PageRows = 50;
enum class Paging
{
    EveryPageRows,
    OneLongPage,
};

QByteArray description(int fieldCount = FieldCount, Paging paging = Paging::EveryPageRows)
{
    const int rows = (fieldCount + 1) / 2;
    QByteArray breaks;
    for (int row = PageRows; row < rows; row += PageRows) {
        breaks += (breaks.isEmpty() ? "" : ",") + QByteArray::number(row);
        if (paging == Paging::OneLongPage)
            break;
    }
    QByteArray items;
    for (int i = 0; i < fieldCount; ++i) {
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
           "<width>80</width><height>"
        + QByteArray::number(rows) + "</height></rect></property><property name=\"breaks\"><string>" + breaks
        + "</string>"
          "</property><property name=\"windowTitle\"><string>Bench</string></property>"
          "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"grid\">"
        + items + "</layout></widget></widget></ui>";
}

QByteArray stockDescription(int fieldCount = FieldCount, Paging paging = Paging::EveryPageRows)
{
    QByteArray text = description(fieldCount, paging);
    text.replace("class=\"VuScreen\"", "class=\"QWidget\"");
    text.replace("class=\"VuFieldWidget\"", "class=\"QLineEdit\"");
    return text;
}

struct Envelopes
{
    QByteArray loadScreen;
    std::vector<QByteArray> putFields;
};

Envelopes envelopes(int fieldCount = FieldCount, Paging paging = Paging::EveryPageRows)
{
    Envelopes made;
    Pb::UIEnvelope load;
    load.set_pid(4711);
    load.set_window_id(1);
    const QByteArray screen = description(fieldCount, paging);
    load.mutable_load_screen()->set_screen(screen.constData(), size_t(screen.size()));
    load.mutable_load_screen()->set_screen_id(ScreenId);
    Protocol::serialize(load, made.loadScreen);
    for (int i = 0; i < fieldCount; ++i) {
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

// The stock side's form: its fields filled as the put-field envelopes fill the client's,
// its grid at its natural size, and its window showing the rows that hold as many fields
// as the client painted.
struct StockForm
{
    std::unique_ptr<QWidget> form;
};

StockForm stockForm(QUiLoader& loader, const QByteArray& text, int paintedFields)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    StockForm made { std::unique_ptr<QWidget>(loader.load(&buffer)) };
    QWidget* form = made.form.get();
    const QList<QLineEdit*> editors = form->findChildren<QLineEdit*>();
    const int kinds = int(sizeof(Kinds) / sizeof(Kinds[0]));
    for (QLineEdit* editor : editors)
        editor->setText(QString::fromLatin1(Kinds[editor->objectName().mid(1).toInt() % kinds].data));
    auto* fields = form->findChild<QWidget*>(QStringLiteral("visible_widgets"));
    fields->setGeometry(0, 0, 1000, fields->sizeHint().height());
    form->resize(1000, 800);
    form->show();
    auto* grid = static_cast<QGridLayout*>(fields->layout());
    grid->activate();
    const int lastRow = qMax(0, (paintedFields + 1) / 2 - 1);
    // The window as tall as the rows to paint, as the client's page is as tall as its view.
    form->resize(1000, grid->cellRect(lastRow, 0).bottom() + 1);
    return made;
}

// Counts the distinct fields (widgets named f<number>) painted while it lives.
class PaintedFields : public QObject
{
public:
    PaintedFields() { qApp->installEventFilter(this); }
    ~PaintedFields() override { qApp->removeEventFilter(this); }
    int count() const { return int(m_names.size()); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName().startsWith(QLatin1Char('f'))) {
            bool number = false;
            watched->objectName().mid(1).toInt(&number);
            if (number)
                m_names.insert(watched->objectName());
        }
        return false;
    }

private:
    std::set<QString> m_names;
};

// Deleted widgets leave deferred work behind; it belongs to the run that made it.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { values.front(), median, values.back() };
}

std::vector<double> ratios(const std::vector<double>& client, const std::vector<double>& stock)
{
    std::vector<double> made;
    for (size_t i = 0; i < client.size(); ++i)
        made.push_back(client[i] / stock[i]);
    return made;
}

QByteArray shown(const Spread& s, int precision = 2)
{
    return QStringLiteral("%1 / %2 / %3")
        .arg(s.min, 0, 'f', precision)
        .arg(s.median, 0, 'f', precision)
        .arg(s.max, 0, 'f', precision)
        .toLatin1();
}

// The checked reading alone, repeated to be measurable: milliseconds per reading.
Spread timeReading(const QByteArray& text)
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
    return spread(times);
}

// What one run measures: from here to done() it is timed (the CPU time of the thread) and,
// under callgrind, counted; what is left behind afterwards is not.
class Measured
{
public:
    Measured()
    {
#ifdef VU_BENCH_CALLGRIND
        CALLGRIND_ZERO_STATS;
#endif
        m_start = vubench::threadCpuMs();
    }
    double done()
    {
        const double elapsed = vubench::threadCpuMs() - m_start;
#ifdef VU_BENCH_CALLGRIND
        CALLGRIND_DUMP_STATS_AT("run");
#endif
        return elapsed;
    }

private:
    double m_start = 0;
};

// One client run: envelopes to the page painted; milliseconds.
double clientRun(const Envelopes& input)
{
    double elapsed = 0;
    {
        Measured run;
        auto page = clientPage(input);
        if (page->grab().isNull())
            std::fprintf(stderr, "nothing painted\n");
        elapsed = run.done();
    }
    settle();
    return elapsed;
}

// One stock run: the description to the form filled and painted; milliseconds.
double stockRun(QUiLoader& loader, const QByteArray& text, int paintedFields)
{
    double elapsed = 0;
    {
        Measured run;
        const StockForm stock = stockForm(loader, text, paintedFields);
        if (stock.form->grab().isNull())
            std::fprintf(stderr, "nothing painted\n");
        elapsed = run.done();
    }
    settle();
    return elapsed;
}

struct SideBySide
{
    std::vector<double> client;
    std::vector<double> stock;
    int clientFields = 0;
    int stockFields = 0;
};

// How many fields the client paints of a screen of fieldCount fields.
int clientPaints(const Envelopes& input)
{
    PaintedFields counted;
    clientRun(input);
    return counted.count();
}

// Both sides on a screen of fieldCount fields, alternating run by run (which side goes
// first alternates too); the runs after warmUps.
SideBySide sideBySide(QUiLoader& loader, int fieldCount, int warmUps, int runs, Paging paging = Paging::EveryPageRows)
{
    const Envelopes input = envelopes(fieldCount, paging);
    const QByteArray stockText = stockDescription(fieldCount, paging);
    SideBySide result;
    result.clientFields = clientPaints(input);
    {
        PaintedFields counted;
        stockRun(loader, stockText, result.clientFields);
        result.stockFields = counted.count();
    }
    for (int i = 0; i < warmUps + runs; ++i) {
        double c = 0;
        double s = 0;
        if (i % 2 == 0) {
            c = clientRun(input);
            s = stockRun(loader, stockText, result.clientFields);
        } else {
            s = stockRun(loader, stockText, result.clientFields);
            c = clientRun(input);
        }
        if (i >= warmUps) {
            result.client.push_back(c);
            result.stock.push_back(s);
        }
    }
    return result;
}

// The time from a key press in a shown editor to its window repainted; milliseconds, one
// per keystroke.
std::vector<double> keystrokes(QWidget* window, QLineEdit* editor)
{
    window->grab();
    editor->setFocus();
    settle();
    std::vector<double> times;
    for (int i = 0; i < Keystrokes; ++i) {
        const double start = vubench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &release);
        QCoreApplication::processEvents();
        times.push_back(vubench::threadCpuMs() - start);
        if (editor->text().size() > 15)
            editor->clear();
    }
    return times;
}

// A keystroke into the first field of a shown client page, made editable.
std::vector<double> clientKeystrokes(const Envelopes& input)
{
    auto page = clientPage(input);
    VuFieldWidget* field = page->getField(ScreenId, QStringLiteral("f0"));
    field->setReadOnly(false);
    return keystrokes(page.get(), field->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit")));
}

// A keystroke into the first line edit of the shown stock form of the same screen.
std::vector<double> stockKeystrokes(QUiLoader& loader, const QByteArray& text, int paintedFields)
{
    const StockForm stock = stockForm(loader, text, paintedFields);
    return keystrokes(stock.form.get(), stock.form->findChild<QLineEdit*>(QStringLiteral("f0")));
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
        return stockForm(loader, stockText, FieldCount / 2).form;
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

// Pictures of the 200-field page for comparing builds pixel by pixel: for each theme the
// page as loaded, and the page with fields in their other states (editable, focused,
// highlighted, reversed, a label field, an error shown); and a page loaded in the first
// theme then switched to the other. Written as PNG files into dir.
int grabPages(const QString& dir)
{
    const QStringList themes = StyleManager::availableThemeNames().mid(0, 2);
    const Envelopes input = envelopes();
    auto save = [&](QWidget* page, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!page->grab().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    };
    auto put = [](ClassicApplicationWidget* page, int field, int mask, int type, const char* data) {
        Pb::PutField message;
        message.mutable_field_id()->set_screen_id(ScreenId);
        message.mutable_field_id()->set_field_name(QStringLiteral("f%1").arg(field).toStdString());
        message.set_attribute_mask(mask);
        message.set_data_type(type);
        message.set_data(data);
        ApplicationConnection::putField(page, message);
    };
    for (int t = 0; t < themes.size(); ++t) {
        StyleManager::instance()->updateThemeName(themes.at(t));
        {
            auto page = clientPage(input);
            save(page.get(), QStringLiteral("theme%1-loaded").arg(t));
            // Editable fields of every display mode, one of them with the focus.
            for (int field = 0; field < 8; ++field)
                page->activateField(ScreenId, QStringLiteral("f%1").arg(field), QString(), true);
            put(page.get(), 8, VuFieldWidget::AttrHighlight, VuFieldWidget::VUGUI_CHAR, "Highlighted");
            put(page.get(), 9, VuFieldWidget::AttrReverse, VuFieldWidget::VUGUI_CHAR, "Reversed");
            put(page.get(), 10, VuFieldWidget::AttrLabelField, VuFieldWidget::VUGUI_CHAR, "Label field");
            put(page.get(), 11, VuFieldWidget::AttrDropDown | VuFieldWidget::AttrAlignRight,
                VuFieldWidget::VUGUI_NUMBER, "42");
            page->setErrorText(QStringLiteral("Something went wrong"));
            QApplication::setActiveWindow(page.get());
            page->setFocusOnField(ScreenId, QStringLiteral("f2"));
            save(page.get(), QStringLiteral("theme%1-states").arg(t));
            // Back to read-only: the drop-down buttons hide again.
            page->deactivateAllFields();
            save(page.get(), QStringLiteral("theme%1-deactivated").arg(t));
        }
        settle();
    }
    if (themes.size() == 2) {
        StyleManager::instance()->updateThemeName(themes.at(0));
        auto page = clientPage(input);
        page->activateField(ScreenId, QStringLiteral("f2"), QString(), true);
        page->grab();
        StyleManager::instance()->updateThemeName(themes.at(1));
        save(page.get(), QStringLiteral("switched"));
    }
    return 0;
}

// The instructions of each run of one side, counted by callgrind in a child process that
// runs this program with the given arguments; empty when that failed.
std::vector<double> countedRuns(const QStringList& arguments, int runs)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("valgrind"),
                QStringList { QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                              QStringLiteral("--callgrind-out-file=") + out, QCoreApplication::applicationFilePath() }
                    + arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "valgrind could not count: %s\n", qPrintable(child.errorString()));
        return {};
    }
    std::vector<double> counted;
    for (int run = 1; run <= runs; ++run) {
        QFile dump(out + QLatin1Char('.') + QString::number(run));
        if (!dump.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : dump.readAll().split('\n')) {
            if (line.startsWith("totals:"))
                counted.push_back(line.mid(7).trimmed().toDouble());
        }
    }
    return counted;
}

// Instructions per run of each side on a screen of fieldCount fields.
int countInstructions(int fieldCount, int runs, Paging paging)
{
#ifndef VU_BENCH_CALLGRIND
    Q_UNUSED(fieldCount)
    Q_UNUSED(runs)
    Q_UNUSED(paging)
    std::fprintf(stderr, "built without valgrind's headers: no instructions are counted\n");
    return 1;
#else
    const int painted = clientPaints(envelopes(fieldCount, paging));
    const QString fields = QString::number(fieldCount);
    const QString all = QString::number(WarmUps + runs);
    const QStringList layout = paging == Paging::OneLongPage ? QStringList { QStringLiteral("--long") } : QStringList();
    std::vector<double> client
        = countedRuns(QStringList { QStringLiteral("--client"), fields, all } + layout, WarmUps + runs);
    std::vector<double> stock = countedRuns(
        QStringList { QStringLiteral("--stock"), fields, all, QString::number(painted) } + layout, WarmUps + runs);
    if (client.size() != size_t(WarmUps + runs) || stock.size() != client.size())
        return 1;
    client.erase(client.begin(), client.begin() + WarmUps);
    stock.erase(stock.begin(), stock.begin() + WarmUps);
    for (std::vector<double>* side : { &client, &stock }) {
        for (double& count : *side)
            count /= 1e6;
    }
    std::printf("instructions per run (millions), screen of %d fields (%s), %d runs per side after %d warm-ups, "
                "%d fields painted\n",
                fieldCount, paging == Paging::OneLongPage ? "one long page after row 50" : "a page every 50 rows", runs,
                WarmUps, painted);
    std::printf("  client road:  %s (min / median / max)\n", shown(spread(client), 1).constData());
    std::printf("  stock loader: %s\n", shown(spread(stock), 1).constData());
    std::printf("  ratio client/stock, run by run: %s (goal at most 1.3)\n",
                shown(spread(ratios(client, stock))).constData());
    return 0;
#endif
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

    QStringList args = app.arguments();
    const Paging paging = args.removeAll(QStringLiteral("--long")) > 0 ? Paging::OneLongPage : Paging::EveryPageRows;
    const int memoryAt = args.indexOf(QStringLiteral("--memory"));
    if (memoryAt >= 0 && memoryAt + 1 < args.size())
        return memoryRun(args.at(memoryAt + 1) == QLatin1String("client"));

    const int grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt >= 0 && grabAt + 1 < args.size())
        return grabPages(args.at(grabAt + 1));

    const int countAt = args.indexOf(QStringLiteral("--instructions"));
    if (countAt >= 0) {
        const int runs = countAt + 1 < args.size() ? args.at(countAt + 1).toInt() : 7;
        const int fields = countAt + 2 < args.size() ? args.at(countAt + 2).toInt() : FieldCount;
        return countInstructions(fields, runs, paging);
    }

    // One side alone, over and over, for a profiler: --client <fields> <runs>, or
    // --stock <fields> <runs> [painted] (painting as many fields as the client paints, or
    // the rows of that many); with --long, one long page after the first.
    const int clientAt = args.indexOf(QStringLiteral("--client"));
    if (clientAt >= 0 && clientAt + 2 < args.size()) {
        const Envelopes alone = envelopes(args.at(clientAt + 1).toInt(), paging);
        for (int i = args.at(clientAt + 2).toInt(); i > 0; --i)
            std::printf("%.2f ms\n", clientRun(alone));
        return 0;
    }
    const int stockAt = args.indexOf(QStringLiteral("--stock"));
    if (stockAt >= 0 && stockAt + 2 < args.size()) {
        const int fields = args.at(stockAt + 1).toInt();
        const int painted
            = stockAt + 3 < args.size() ? args.at(stockAt + 3).toInt() : clientPaints(envelopes(fields, paging));
        const QByteArray text = stockDescription(fields, paging);
        QUiLoader stockLoader;
        for (int i = args.at(stockAt + 2).toInt(); i > 0; --i)
            std::printf("%.2f ms\n", stockRun(stockLoader, text, painted));
        return 0;
    }

    QUiLoader loader;
    std::printf("CPU time of the GUI thread throughout (both sides run on this one thread), in ms; each figure\n"
                "is min / median / max, a ratio is that of the runs side by side\n");
    const SideBySide page = sideBySide(loader, FieldCount, WarmUps, Runs);
    std::printf("screen of %d fields with labels over two pages, sides and their order alternated, %d runs after %d "
                "warm-ups\n",
                FieldCount, Runs, WarmUps);
    std::printf("  fields painted: client %d, stock %d\n", page.clientFields, page.stockFields);
    const Spread client = spread(page.client);
    std::printf("  client road (envelopes to painted page):   %s\n", shown(client).constData());
    std::printf("  stock loader (load, show, fill, paint):    %s\n", shown(spread(page.stock)).constData());
    std::printf("  ratio client/stock: %s (goal at most 1.3)\n",
                shown(spread(ratios(page.client, page.stock))).constData());
    const Spread reading = timeReading(description());
    std::printf("  of which the checked reading of the description: %s (%.1f%% of the median)\n",
                shown(reading).constData(), 100.0 * reading.median / client.median);

    for (const Paging layout : { Paging::EveryPageRows, Paging::OneLongPage }) {
        if (layout == Paging::EveryPageRows)
            std::printf("large screens (a page every %d rows, the first painted on both sides), 7 runs after 2 "
                        "warm-ups\n",
                        PageRows);
        else
            std::printf("long pages (a first page of %d rows, then one page of all the rest; the first painted on "
                        "both sides), 7 runs after 2 warm-ups\n",
                        PageRows);
        double firstRatio = 0;
        for (const int fields : LargeScreens) {
            const SideBySide large = sideBySide(loader, fields, 2, 7, layout);
            const Spread ratio = spread(ratios(large.client, large.stock));
            if (firstRatio == 0)
                firstRatio = ratio.median;
            std::printf("  %5d fields (painted %d/%d): client %s, stock %s\n", fields, large.clientFields,
                        large.stockFields, shown(spread(large.client)).constData(),
                        shown(spread(large.stock)).constData());
            std::printf("               ratio %s, growth of the median ratio from %d fields %.2fx\n",
                        shown(ratio).constData(), LargeScreens[0], ratio.median / firstRatio);
        }
    }

    // Each side's keystrokes alternate in blocks: one side's editor keeps the focus for its
    // block.
    const Envelopes input = envelopes();
    const QByteArray stockText = stockDescription();
    std::vector<double> typed;
    std::vector<double> typedStock;
    for (int block = 0; block < 4; ++block) {
        std::vector<double> one
            = block % 2 == 0 ? clientKeystrokes(input) : stockKeystrokes(loader, stockText, page.clientFields);
        std::vector<double>& kept = block % 2 == 0 ? typed : typedStock;
        kept.insert(kept.end(), one.begin(), one.end());
        settle();
    }
    std::printf("one keystroke (press to repainted) into a field of a shown %d-field page and into a line edit of "
                "the shown stock form, %d per side\n",
                FieldCount, int(typed.size()));
    std::printf("  client page: %s\n", shown(spread(typed), 3).constData());
    std::printf("  stock form:  %s\n", shown(spread(typedStock), 3).constData());
    std::printf("  ratio of the medians: %.2f\n", spread(typed).median / spread(typedStock).median);

    const long clientKb = memoryInChild("client");
    const long stockKb = memoryInChild("stock");
    std::printf("resident memory growth with %d open, each side in a fresh process\n", OpenPages);
    std::printf("  client pages: %8ld KiB\n", clientKb);
    std::printf("  stock forms:  %8ld KiB\n", stockKb);
    if (clientKb > 0 && stockKb > 0)
        std::printf("  ratio client/stock: %.2f (goal at most 1.5)\n", double(clientKb) / double(stockKb));
    return 0;
}
