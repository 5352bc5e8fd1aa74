// The markup roads against stock Qt, to the first paint: the same widget given the same
// markup, once through the client's containment (a form's label and text box as the form
// loader makes them, the text viewer) and once as stock Qt takes it (the label's own
// reading, the box's and the viewer's own setHtml). The markup is documentation of the usual
// kind, written here: headings, paragraphs with formatting and links, lists, a table, code,
// a style sheet; the label's is a few lines of the same.
//
// By default each side runs alternately in this process, several times, and the least
// processor time of each is kept: prints both and their ratio. With --instructions each side
// runs once in a process of its own under valgrind's callgrind, which counts the
// instructions executed in the case alone (from the widget's making to its first paint);
// load on the machine does not change that count. Prints both and their ratio.
//   QT_QPA_PLATFORM=offscreen bench_markup [--runs N]
//   QT_QPA_PLATFORM=offscreen bench_markup --instructions

#include "base/ServerText.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// Documentation of the usual kind, of about the given length.
QString documentation(int length)
{
    QString markup
        = QStringLiteral("<html><head><title>Guide</title><style type=\"text/css\">h2 { color: #334455 } "
                         "pre { background-color: #f0f0f0 } .note { font-style: italic }</style></head><body>");
    for (int section = 1; markup.size() < length; ++section) {
        markup += QStringLiteral(
                      "<h2>%1. Working with records</h2><p>Each record keeps its <b>name</b>, its <i>dates</i> and "
                      "the <code>balance</code> of its account; see <a href=\"#s%1\">the reference</a> for the "
                      "fields a record may hold. Records are read a page at a time and kept while they are "
                      "shown.</p><ul><li>Open the batch.</li><li>Check the totals<ul><li>by term</li><li>by "
                      "year</li></ul></li><li>Post it.</li></ul><table border=\"1\" cellpadding=\"2\"><tr><th>Field"
                      "</th><th>Kind</th></tr><tr><td>name</td><td>text</td></tr><tr><td>balance</td><td>amount</td>"
                      "</tr></table><pre>  record = read(batch);\n  post(record);</pre><p class=\"note\">A "
                      "posted batch cannot be opened again.</p>")
                      .arg(section);
    }
    return markup + QStringLiteral("</body></html>");
}

QString labelMarkup()
{
    return QStringLiteral("<p><b>Balance due</b> by <i>Friday</i>: <span style=\"color:#aa2222\">12.50</span></p>"
                          "<ul><li>Fees</li><li>Books</li></ul><p>See the <a href=\"#office\">office</a>.</p>");
}

// One case: makes the widget, gives it the markup, shows it and paints it once.
using Case = std::function<void(bool contained)>;

struct Named
{
    const char* name;
    Case run;
};

QVector<Named> cases()
{
    static const QString label = labelMarkup();
    static const QString box = documentation(5 * 1024);
    static const QString small = documentation(11 * 1024);
    static const QString large = documentation(400 * 1024);
    const auto viewer = [](const QString& markup) {
        return [markup](bool contained) {
            // The same viewer either way; stock, its box takes the markup as it came.
            FileViewer viewer(contained ? markup : QString());
            auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
            if (!contained)
                edit->QTextEdit::setHtml(markup);
            viewer.resize(800, 600);
            viewer.show();
            viewer.grab();
        };
    };
    return {
        { "form label",
          [](bool contained) {
              QWidget root;
              auto* shown = new QLabel(label, &root);
              shown->setWordWrap(true);
              if (contained)
                  ServerText::containMarkup(&root);
              root.resize(480, 200);
              root.show();
              root.grab();
          } },
        { "text box of 5 KB",
          [](bool contained) {
              static VuUiLoader loader;
              std::unique_ptr<QWidget> edit(contained ? loader.createWidget(QStringLiteral("QTextEdit"))
                                                      : new QTextEdit);
              edit->setProperty("html", box);
              edit->resize(480, 360);
              edit->show();
              edit->grab();
          } },
        { "text viewer at 11 KB", viewer(small) },
        { "text viewer at 400 KB", viewer(large) },
    };
}

// The case alone, so that callgrind counts it from its start to its end.
__attribute__((noinline)) void runCase(const Case& run, bool contained)
{
    run(contained);
}

double threadCpuMs()
{
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

double callgrindTotal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    double total = -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            total = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return total;
}

// This program again, under callgrind, for one side of one case.
double instructions(const char* self, int index, bool contained)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("callgrind.out"));
    QProcess counted;
    counted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    counted.start(QStringLiteral("valgrind"),
                  { QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                    QStringLiteral("--toggle-collect=*runCase*"), QStringLiteral("--callgrind-out-file=") + out,
                    QString::fromLocal8Bit(self), QStringLiteral("--one"), QString::number(index),
                    contained ? QStringLiteral("contained") : QStringLiteral("stock") });
    if (!counted.waitForFinished(3600000) || counted.exitCode() != 0)
        return -1;
    return callgrindTotal(out);
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    const QVector<Named> all = cases();
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        const Named& chosen = all.at(std::atoi(argv[2]));
        // Made once before, so that what is made only once (fonts, styles) is not counted.
        chosen.run(true);
        chosen.run(false);
        runCase(chosen.run, std::strcmp(argv[3], "contained") == 0);
        return 0;
    }
    const bool counting = argc > 1 && std::strcmp(argv[1], "--instructions") == 0;
    const int runs = argc > 2 && std::strcmp(argv[1], "--runs") == 0 ? std::atoi(argv[2]) : 7;
    for (int index = 0; index < all.size(); ++index) {
        const Named& one = all.at(index);
        if (counting) {
            const double stock = instructions(argv[0], index, false);
            const double contained = instructions(argv[0], index, true);
            std::printf("%-24s stock %14.0f  contained %14.0f instructions  ratio %.3f\n", one.name, stock, contained,
                        contained / stock);
        } else {
            double best[2] = { 1e300, 1e300 };
            one.run(true);
            one.run(false);
            for (int run = 0; run < runs; ++run) {
                for (bool contained : { false, true }) {
                    const double start = threadCpuMs();
                    runCase(one.run, contained);
                    best[contained] = std::min(best[contained], threadCpuMs() - start);
                }
            }
            std::printf("%-24s stock %9.2f ms  contained %9.2f ms  ratio %.3f\n", one.name, best[0], best[1],
                        best[1] / best[0]);
        }
        std::fflush(stdout);
    }
    return 0;
}
