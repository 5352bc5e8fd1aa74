#include "base/LayoutRuns.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>

namespace {

using Plan = LayoutRuns::Plan;

bool isMark(uint character)
{
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return QChar::combiningClass(character) != 0;
    }
}

bool isEmbedding(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
        return true;
    default:
        return false;
    }
}

// A place where a line surely may break: a blank that is not a no-break one, a line's end.
// Where a long stretch holds none of these, Qt's own line breaking finds its places.
bool surelyBreaks(QChar character)
{
    switch (character.unicode()) {
    case QChar::Nbsp:
    case 0x2007: // figure space
    case 0x202f: // narrow no-break space
        return false;
    case 0x200b: // zero-width space
        return true;
    default:
        return character.isSpace();
    }
}

// Groups of marks set apart, and a joiner after every so many embeddings with nothing but
// other invisible controls between them.
void planMarksAndEmbeddings(const QString& text, Plan* plan)
{
    int marks = 0;
    int apartFrom = -1;
    int embeddings = 0;
    const int length = text.size();
    for (int i = 0; i <= length;) {
        uint character = i < length ? text.at(i).unicode() : 0;
        int width = 1;
        if (QChar::isHighSurrogate(character) && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (i < length && isMark(character)) {
            if (marks > 0 && marks % LayoutRuns::MaxMarksInRow == 0) {
                // Every second group is set apart.
                if (apartFrom < 0) {
                    apartFrom = i;
                } else {
                    plan->apart.append({ apartFrom, i });
                    apartFrom = -1;
                }
            }
            ++marks;
        } else {
            if (apartFrom >= 0)
                plan->apart.append({ apartFrom, i });
            apartFrom = -1;
            marks = 0;
        }
        const QChar::Direction direction = QChar::direction(character);
        if (i < length && isEmbedding(direction)) {
            if (embeddings == LayoutRuns::MaxEmbeddingsInRow) {
                plan->additions.append({ i, LayoutRuns::JoinerCharacter });
                embeddings = 0;
            }
            ++embeddings;
        } else if (direction != QChar::DirBN) {
            embeddings = 0;
        }
        i += width;
    }
}

// Whether a letter (of its marks, where it has any) starts at position: not a mark, nor the
// second half of a surrogate pair.
bool startsLetter(const QString& text, int position)
{
    const QChar character = text.at(position);
    if (character.isLowSurrogate() && position > 0 && text.at(position - 1).isHighSurrogate())
        return false;
    if (character.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return !isMark(QChar::surrogateToUcs4(character, text.at(position + 1)));
    return !isMark(character.unicode());
}

// Whether the character at position is a mark (that starts a group after another).
bool startsGroup(const QString& text, int position)
{
    return !startsLetter(text, position) && !text.at(position).isLowSurrogate();
}

// Places to break in a stretch between start and end that holds no blank: between each
// two places where Qt's line breaking may break further apart than MaxUnbrokenRun, one
// after every MaxUnbrokenRun characters (never inside a surrogate pair).
void addBreaks(const QString& text, int start, int end, QVector<LayoutRuns::Addition>* breaks)
{
    QTextBoundaryFinder places(QTextBoundaryFinder::Line, text.constData() + start, end - start);
    int previous = 0;
    for (int place = places.toNextBoundary(); place > 0; place = places.toNextBoundary()) {
        for (int at = previous + LayoutRuns::MaxUnbrokenRun; at < place; at += LayoutRuns::MaxUnbrokenRun) {
            // Before a letter: marks stay on theirs, however many (they are shaped in groups).
            while (at < place && !startsLetter(text, start + at))
                ++at;
            if (at < place)
                breaks->append({ start + at, LayoutRuns::BreakCharacter });
        }
        previous = place;
    }
}

QVector<LayoutRuns::Addition> wordBreaks(const QString& text)
{
    QVector<LayoutRuns::Addition> breaks;
    int stretchStart = 0;
    const int length = text.size();
    for (int i = 0; i <= length; ++i) {
        if (i < length && !surelyBreaks(text.at(i)))
            continue;
        if (i - stretchStart > LayoutRuns::MaxUnbrokenRun)
            addBreaks(text, stretchStart, i, &breaks);
        stretchStart = i + 1;
    }
    return breaks;
}

// Whether the tag whose name (after a '/' for a close tag) starts at position is one of an
// element that starts a line of its own. Any other counts as one inside a line.
bool startsLine(const QString& markup, int position)
{
    // In order, for the search.
    static const QStringList names { QStringLiteral("address"), QStringLiteral("blockquote"), QStringLiteral("body"),
                                     QStringLiteral("br"),      QStringLiteral("caption"),    QStringLiteral("center"),
                                     QStringLiteral("dd"),      QStringLiteral("div"),        QStringLiteral("dl"),
                                     QStringLiteral("dt"),      QStringLiteral("h1"),         QStringLiteral("h2"),
                                     QStringLiteral("h3"),      QStringLiteral("h4"),         QStringLiteral("h5"),
                                     QStringLiteral("h6"),      QStringLiteral("hr"),         QStringLiteral("li"),
                                     QStringLiteral("ol"),      QStringLiteral("p"),          QStringLiteral("pre"),
                                     QStringLiteral("table"),   QStringLiteral("td"),         QStringLiteral("th"),
                                     QStringLiteral("tr"),      QStringLiteral("ul") };
    if (markup.at(position) == QLatin1Char('/'))
        ++position;
    int end = position;
    while (end < markup.size() && end - position < 12 && markup.at(end).isLetterOrNumber())
        ++end;
    const QString name = markup.mid(position, end - position).toLower();
    return std::binary_search(names.cbegin(), names.cend(), name);
}

QString anchored(const QString& markup)
{
    return QLatin1String("<a name=\"") + QLatin1String(LayoutRuns::LayoutAnchor) + QLatin1String("\">") + markup
        + QLatin1String("</a>");
}

} // namespace

LayoutRuns::Plan LayoutRuns::plan(const QString& text, Words words)
{
    Plan plan;
    planMarksAndEmbeddings(text, &plan);
    if (words == Words::Broken) {
        const QVector<Addition> breaks = wordBreaks(text);
        if (!breaks.isEmpty()) {
            QVector<Addition> all;
            all.reserve(plan.additions.size() + breaks.size());
            std::merge(plan.additions.cbegin(), plan.additions.cend(), breaks.cbegin(), breaks.cend(),
                       std::back_inserter(all),
                       [](const Addition& a, const Addition& b) { return a.position < b.position; });
            plan.additions = all;
        }
    }
    return plan;
}

bool LayoutRuns::markupMayNeed(const QString& markup)
{
    const int length = markup.size();
    // Text that is not to wrap (a nobr element, white-space:nowrap in a style or a sheet) is
    // read with its blanks as no-break spaces: there a blank breaks nothing.
    const bool blanksHold = markup.contains(QLatin1String("nobr"), Qt::CaseInsensitive)
        || markup.contains(QLatin1String("nowrap"), Qt::CaseInsensitive);
    int run = 0;
    bool inTag = false;
    for (int i = 0; i < length; ++i) {
        const QChar character = markup.at(i);
        uint code = character.unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < length && markup.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(character, markup.at(i + 1));
        // A numeric reference stands for the character it names.
        if (code == '&' && i + 2 < length && markup.at(i + 1) == QLatin1Char('#')) {
            const bool hex = markup.at(i + 2) == QLatin1Char('x') || markup.at(i + 2) == QLatin1Char('X');
            const int digits = i + (hex ? 3 : 2);
            const int end = markup.indexOf(QLatin1Char(';'), digits);
            bool ok = false;
            const uint named = end > digits && end - digits <= 8
                ? markup.midRef(digits, end - digits).toUInt(&ok, hex ? 16 : 10)
                : 0;
            if (ok && named <= QChar::LastValidCodePoint)
                code = named;
        }
        if (code >= 0x80 && (isMark(code) || isEmbedding(QChar::direction(code))))
            return true;
        if (inTag) {
            inTag = character != QLatin1Char('>');
            continue;
        }
        // Where the markup reader starts a tag; an element that starts a line ends a run.
        if (character == QLatin1Char('<') && i + 1 < length
            && (markup.at(i + 1).isLetter() || markup.at(i + 1) == QLatin1Char('/')
                || markup.at(i + 1) == QLatin1Char('!') || markup.at(i + 1) == QLatin1Char('?'))) {
            if (startsLine(markup, i + 1))
                run = 0;
            inTag = true;
            continue;
        }
        run = surelyBreaks(character) && !(blanksHold && character.isSpace()) ? 0 : run + 1;
        if (run > MaxUnbrokenRun)
            return true;
    }
    return false;
}

QString LayoutRuns::plainText(const QString& text)
{
    const Plan needs = plan(text, Words::Kept);
    if (needs.isEmpty())
        return text;
    // Where a joiner goes, and where each group of marks set apart starts and ends (but for
    // where the marks end).
    QVector<int> places;
    for (const Addition& addition : needs.additions)
        places.append(addition.position);
    for (const Range& range : needs.apart) {
        places.append(range.start);
        if (range.end < text.size() && startsGroup(text, range.end))
            places.append(range.end);
    }
    std::sort(places.begin(), places.end());
    QString laidOut;
    laidOut.reserve(text.size() + places.size());
    int from = 0;
    for (int place : qAsConst(places)) {
        laidOut += text.midRef(from, place - from);
        laidOut += ObjectCharacter;
        from = place;
    }
    laidOut += text.midRef(from);
    return laidOut;
}

QString LayoutRuns::literalMarkup(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const auto written = [&lines](int from, int to) { return lines.mid(from, to - from).toHtmlEscaped(); };
    QString marked = markedMarkup(lines, written);
    if (marked.isEmpty())
        marked = lines.toHtmlEscaped();
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + marked + QLatin1String("</p>");
}

QString LayoutRuns::markedMarkup(const QString& text, const std::function<QString(int, int)>& written)
{
    const Plan needs = plan(text, Words::Kept);
    if (needs.isEmpty())
        return QString();
    QString markup;
    int from = 0;
    auto addition = needs.additions.cbegin();
    auto apart = needs.apart.cbegin();
    // Joiners stand among embeddings, groups set apart among marks: neither is in the other.
    while (addition != needs.additions.cend() || apart != needs.apart.cend()) {
        if (apart == needs.apart.cend() || (addition != needs.additions.cend() && addition->position <= apart->start)) {
            markup += written(from, addition->position) + anchored(QString(addition->character));
            from = addition->position;
            ++addition;
        } else {
            markup += written(from, apart->start) + anchored(written(apart->start, apart->end));
            from = apart->end;
            ++apart;
        }
    }
    markup += written(from, text.size());
    return markup;
}

bool LayoutRuns::isAdded(QChar character, const QTextFormat& format)
{
    return (character == BreakCharacter || character == JoinerCharacter) && format.boolProperty(AddedProperty);
}
