// What the text viewer costs to show a file that is one long run, against ordinary text of
// the same length, and what a stock text edit costs for each: the least processor time of
// several runs (the thread's own, which other processes do not stretch), and the ratios that
// matter: a run against ordinary text, and the viewer against a stock edit. Each is shown at
// the viewer's size, laid out whole and painted. A stock edit lays a word out in the square
// of its length: it is measured at 100 and 200 KB, and at 1 MB only when asked.

#include "files/FileViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QTextEdit>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr int kMegabyte = 1000000;

double threadMs()
{
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return time.tv_sec * 1000.0 + time.tv_nsec / 1e6;
}

double leastMs(int runs, const std::function<void()>& work)
{
    double least = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const double start = threadMs();
        work();
        least = std::min(least, threadMs() - start);
    }
    return least;
}

void layOutWhole(QTextEdit* edit)
{
    edit->document()->documentLayout()->documentSize();
    edit->grab();
}

// The viewer as the main window opens it.
void inViewer(const QString& text)
{
    FileViewer viewer(text);
    viewer.resize(628, 396);
    viewer.show();
    layOutWhole(viewer.findChild<QTextEdit*>(QStringLiteral("textEdit")));
}

// A stock text edit with the viewer's font, choosing plain text or markup as the viewer
// does, then shown at the size of the viewer's text box, as the viewer is.
void inStockEdit(const QString& text)
{
    QTextEdit edit;
    edit.setReadOnly(true);
    edit.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (Qt::mightBeRichText(text))
        edit.setHtml(text);
    else
        edit.setPlainText(text);
    edit.resize(608, 343);
    edit.show();
    layOutWhole(&edit);
}

QString word(int n)
{
    return QStringLiteral("abcdefghij").repeated(n / 10 + 1).left(n);
}

// Ordinary text in lines, or in one paragraph as long as the word.
QString ordinary(int n, QChar lineEnd = QLatin1Char('\n'))
{
    return (QStringLiteral("The quick brown fox jumps over the lazy dog, and then some more words.") + lineEnd)
        .repeated(n / 71 + 1)
        .left(n);
}

// Markup of about n bytes (a text file of markup is shown as such up to 1 MiB): one
// paragraph of ordinary text, of marks on one letter, or of embeddings each ended at once,
// the last two as references (a file of Latin-1 holds them only so).
QString paragraph(const QString& inside)
{
    return QStringLiteral("<p>") + inside + QStringLiteral("</p>");
}

QString ordinaryMarkup(int n)
{
    return paragraph(ordinary(n - 7, QLatin1Char(' ')));
}

QString marksMarkup(int n)
{
    return paragraph(QStringLiteral("a") + QStringLiteral("&#769;").repeated((n - 8) / 6));
}

QString embeddingsMarkup(int n)
{
    return paragraph(QStringLiteral("&#8238;&#8236;").repeated((n - 7) / 14));
}

// A paragraph of one unit over and over, each character written as a reference.
QString referencesMarkup(const QString& unit, int n)
{
    QString units;
    for (const QChar c : unit)
        units += QStringLiteral("&#%1;").arg(c.unicode());
    return paragraph(units.repeated((n - 7) / units.size()));
}

void line(const char* what, double ms, double againstMs, const char* against)
{
    std::printf("%-46s %8.0f ms   x%.2f %s\n", what, ms, ms / againstMs, against);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(1, atoi(argv[1])) : 3;
    const bool stockWord = QCoreApplication::arguments().contains(QStringLiteral("--stock-word"));
    std::printf("least thread time of %d runs\n", runs);

    const double viewerOrdinary = leastMs(runs, [] { inViewer(ordinary(kMegabyte)); });
    const double stockOrdinary = leastMs(runs, [] { inStockEdit(ordinary(kMegabyte)); });
    line("viewer, 1 MB of ordinary text", viewerOrdinary, stockOrdinary, "a stock edit");
    const double viewerParagraph = leastMs(runs, [] { inViewer(ordinary(kMegabyte, QLatin1Char(' '))); });
    line("viewer, a paragraph of 1 MB of ordinary text", viewerParagraph, viewerOrdinary, "in lines");
    line("viewer, a word of 1 MB", leastMs(runs, [] { inViewer(word(kMegabyte)); }), viewerParagraph,
         "a paragraph of ordinary text");

    const double viewerMarkup = leastMs(runs, [] { inViewer(ordinaryMarkup(kMegabyte)); });
    const double stockMarkup = leastMs(runs, [] { inStockEdit(ordinaryMarkup(kMegabyte)); });
    line("viewer, 1 MB of ordinary markup", viewerMarkup, stockMarkup, "a stock edit");
    line("viewer, 1 MB of marks on one letter", leastMs(runs, [] { inViewer(marksMarkup(kMegabyte)); }), viewerMarkup,
         "ordinary markup in the viewer");
    line("viewer, 1 MB of empty embeddings", leastMs(runs, [] { inViewer(embeddingsMarkup(kMegabyte)); }), viewerMarkup,
         "ordinary markup in the viewer");
    // Runs of scripts whose line breaking is Qt's own: Thai in which its dictionary finds no
    // word, Thai letters among Latin ones, Korean without a blank, marks on a Devanagari letter.
    const QString ordinaryReferences = referencesMarkup(ordinary(71, QLatin1Char(' ')), kMegabyte);
    const double viewerReferences = leastMs(runs, [&] { inViewer(ordinaryReferences); });
    const struct
    {
        const char* what;
        QString unit;
    } scripts[] = {
        { "viewer, 1 MB of Thai without a word", QString(QChar(0x0e01)) },
        { "viewer, 1 MB of Thai among Latin", QString(QChar(0x0e01)) + QLatin1Char('a') },
        { "viewer, 1 MB of Korean without a blank", QStringLiteral("\ud55c\uad6d\uc5b4") },
        { "viewer, 1 MB of marks on a Devanagari letter", QString() },
    };
    for (const auto& script : scripts) {
        const QString markup = script.unit.isEmpty()
            ? paragraph(QStringLiteral("&#2325;") + QStringLiteral("&#2375;").repeated((kMegabyte - 14) / 7))
            : referencesMarkup(script.unit, kMegabyte);
        line(script.what, leastMs(runs, [&] { inViewer(markup); }), viewerReferences,
             "ordinary text as references in the viewer");
    }

    for (int size : { 100000, 200000 }) {
        const double ordinaryMs = leastMs(1, [size] { inStockEdit(ordinary(size)); });
        const double wordMs = leastMs(1, [size] { inStockEdit(word(size)); });
        std::printf("stock edit, a word of %3d KB %26.0f ms   x%.2f ordinary text of its length\n", size / 1000, wordMs,
                    wordMs / ordinaryMs);
    }
    if (stockWord)
        line("stock edit, a word of 1 MB", leastMs(1, [] { inStockEdit(word(kMegabyte)); }), stockOrdinary,
             "ordinary text in a stock edit");
    return 0;
}
