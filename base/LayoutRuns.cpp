#include "base/LayoutRuns.h"

#include <QScopedPointer>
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

// A character that shows nothing of its own and that a shaper takes into the cluster it
// stands in: a format character, or one that Unicode keeps invisible should it be assigned.
bool isInvisible(uint character)
{
    if (QChar::category(character) == QChar::Other_Format)
        return true;
    return (character >= 0x2060 && character <= 0x206f) || (character >= 0xfff0 && character <= 0xfff8)
        || (character >= 0xe0000 && character <= 0xe0fff) || (character >= 0x1d173 && character <= 0x1d17a)
        || (character >= 0x1bca0 && character <= 0x1bca3) || (character >= 0x180b && character <= 0x180f)
        || (character >= 0x200b && character <= 0x200f) || character == 0x00ad || character == 0x034f
        || character == 0x061c || character == 0xfeff;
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
        // Invisible characters between marks (joiners, soft hyphens, directional marks, and
        // those kept invisible for the future) do not end the cluster the shaper makes of them.
        if (i < length && !isMark(character) && isInvisible(character) && !isEmbedding(QChar::direction(character))
            && marks > 0) {
            i += width;
            continue;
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

// Thai, whose places to break Qt finds with a dictionary: every layout, and the boundary
// finder, give it each run of Thai whole, and its search costs the square of the run.
bool isThai(QChar character)
{
    return character.script() == QChar::Script_Thai;
}

// Qt's layout breaks Korean at blanks only: it takes Hangul as it takes the letters of an
// alphabet, where the boundary finder gives a place between every two syllables.
bool isHangul(QChar character)
{
    return character.script() == QChar::Script_Hangul;
}

// Where a letter starts, as Qt's layout sees letters where it breaks a line inside a word
// (where it may break, a character added changes nothing of what a line shows): never inside
// a letter with its marks, nor inside jamo of a syllable, nor between the halves of a
// character outside the first plane. Where the layout never breaks a word (MarksKept), also
// never before a mark, where Qt's letters are more (as in Thai, a mark on another mark).
// Qt's letters are found over the whole text once they are asked for.
class Letters
{
public:
    enum Marks
    {
        MarksKept,
        AsLaidOut
    };

    Letters(const QString& text, Marks marks)
        : m_text(text)
        , m_marks(marks)
    {
    }

    // The first place at or after position, before end, where a letter starts; end if none.
    int atOrAfter(int position, int end)
    {
        QTextBoundaryFinder& letters = finder();
        letters.setPosition(position);
        int at = letters.isAtBoundary() ? position : letters.toNextBoundary();
        while (at >= 0 && at < end && !startsHere(at))
            at = letters.toNextBoundary();
        return at < 0 || at > end ? end : at;
    }

    // The last place at or before position, after start, where a letter starts; start if none.
    int atOrBefore(int position, int start)
    {
        QTextBoundaryFinder& letters = finder();
        letters.setPosition(position);
        int at = letters.isAtBoundary() ? position : letters.toPreviousBoundary();
        while (at > start && !startsHere(at))
            at = letters.toPreviousBoundary();
        return at <= start ? start : at;
    }

private:
    QTextBoundaryFinder& finder()
    {
        if (!m_finder)
            m_finder.reset(new QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, m_text));
        return *m_finder;
    }

    bool startsHere(int position) const { return m_marks == AsLaidOut || startsLetter(m_text, position); }

    const QString& m_text;
    const Marks m_marks;
    QScopedPointer<QTextBoundaryFinder> m_finder;
};

// Which characters Qt's layout gives its Thai dictionary: a run of Thai, with the characters
// of no script of their own that take the script of the text before them (blanks,
// punctuation, controls) and the marks on its letters. Its dictionary decides every place to
// break inside such a run, and takes away the one at its start.
QVector<bool> thaiItems(const QString& text)
{
    const int length = text.size();
    QVector<bool> thai;
    if (std::none_of(text.cbegin(), text.cend(), isThai))
        return thai;
    thai.fill(false, length);
    int runStart = 0;
    int script = QChar::Script_Common;
    const auto fill = [&](int end, int as) {
        std::fill(thai.begin() + runStart, thai.begin() + end, as == QChar::Script_Thai);
        runStart = end;
    };
    for (int i = 0; i < length; ++i) {
        const int at = i;
        uint character = text.at(i).unicode();
        if (QChar::isHighSurrogate(character) && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const int next = QChar::script(character);
        if (next == script || next <= QChar::Script_Common)
            continue;
        // What had no script of its own before the first that has takes that one.
        if (script <= QChar::Script_Common)
            fill(at, next);
        if (isMark(character))
            continue;
        fill(at, script);
        script = next;
    }
    fill(length, script);
    return thai;
}

// A place to break after at most every MaxUnbrokenRun characters of each run that inRun
// holds: the last place Qt's line breaking finds in those characters (looked for in them
// only: its Thai dictionary costs the square of the run it is given), so that lines break
// where they would, or a letter's start where it finds none far enough on, or, where asked
// (forced), the character MaxUnbrokenRun on itself.
void addRunBreaks(const QString& text, const std::function<bool(int)>& inRun, bool forced, Letters* letters,
                  QVector<LayoutRuns::Addition>* breaks)
{
    const int max = LayoutRuns::MaxUnbrokenRun;
    const int length = text.size();
    for (int i = 0; i < length;) {
        if (!inRun(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < length && inRun(end))
            ++end;
        for (int from = i; end - from > max;) {
            // One character more, so that a place at the window's end is seen as one.
            QTextBoundaryFinder places(QTextBoundaryFinder::Line, text.constData() + from, max + 1);
            int at = 0;
            for (int place = places.toNextBoundary(); place > 0 && place <= max; place = places.toNextBoundary())
                at = place;
            at = at >= max / 2 ? from + at : letters->atOrBefore(from + max, from);
            if (at == from)
                at = forced ? from + max + (text.at(from + max).isLowSurrogate() ? 1 : 0)
                            : letters->atOrAfter(from + max, end);
            if (at >= end)
                break;
            breaks->append({ at, LayoutRuns::BreakCharacter });
            from = at;
        }
        i = end;
    }
}

// Where a place to break added at or after position (before end) is one to Qt's layout:
// where a letter starts, as the layout sees letters, or, where no letter starts for
// MaxUnbrokenRun characters (marks on one letter, which Qt's layout may still break between,
// as in Indic scripts), at position itself, which is not inside a character outside the
// first plane.
int breakAt(const QString& text, Letters* letters, int position, int end)
{
    const int at = letters->atOrAfter(position, end);
    if (at - position > LayoutRuns::MaxUnbrokenRun)
        return text.at(position).isLowSurrogate() ? position + 1 : position;
    return at;
}

// Places to break in a stretch between start and end that holds no blank: between each
// two places where Qt's line breaking may break further apart than MaxUnbrokenRun, one
// after every MaxUnbrokenRun characters, where a letter starts.
void addBreaks(const QString& text, int start, int end, const QVector<bool>& thai, Letters* letters,
               QVector<LayoutRuns::Addition>* breaks)
{
    // The places as Qt's layout finds them, Hangul taken as letters of an alphabet.
    QString asLaidOut;
    for (int i = start; i < end; ++i) {
        if (isHangul(text.at(i))) {
            if (asLaidOut.isNull())
                asLaidOut = text.mid(start, end - start);
            asLaidOut[i - start] = QLatin1Char('a');
        }
    }
    QTextBoundaryFinder places(QTextBoundaryFinder::Line,
                               asLaidOut.isNull() ? text.constData() + start : asLaidOut.constData(), end - start);
    int previous = 0;
    for (int place = places.toNextBoundary(); place > 0; place = places.toNextBoundary()) {
        // Qt's Thai dictionary decides the places in its runs, whatever the finder says.
        if (place < end - start && !thai.isEmpty() && thai.at(start + place))
            continue;
        for (int at = previous + LayoutRuns::MaxUnbrokenRun; at < place; at += LayoutRuns::MaxUnbrokenRun) {
            at = breakAt(text, letters, start + at, start + place) - start;
            if (at < place)
                breaks->append({ start + at, LayoutRuns::BreakCharacter });
        }
        previous = place;
    }
}

// Places to break in every stretch without a blank (nor a place to break in the runs of
// Thai, given) longer than MaxUnbrokenRun.
QVector<LayoutRuns::Addition> wordBreaks(const QString& text, const QVector<LayoutRuns::Addition>& thaiBreaks,
                                         const QVector<bool>& thai, Letters* letters)
{
    QVector<LayoutRuns::Addition> breaks;
    auto thaiBreak = thaiBreaks.cbegin();
    int stretchStart = 0;
    const int length = text.size();
    for (int i = 0; i <= length; ++i) {
        // A place added to a run of Thai ends the stretch before it, and starts the next.
        const bool atThaiBreak = thaiBreak != thaiBreaks.cend() && thaiBreak->position == i;
        if (i < length && !atThaiBreak && !surelyBreaks(text.at(i)))
            continue;
        if (i - stretchStart > LayoutRuns::MaxUnbrokenRun)
            addBreaks(text, stretchStart, i, thai, letters, &breaks);
        if (atThaiBreak) {
            breaks.append(*thaiBreak++);
            stretchStart = i;
        } else {
            stretchStart = i + 1;
        }
    }
    return breaks;
}

QVector<LayoutRuns::Addition> merged(const QVector<LayoutRuns::Addition>& some,
                                     const QVector<LayoutRuns::Addition>& others)
{
    if (others.isEmpty())
        return some;
    QVector<LayoutRuns::Addition> all;
    all.reserve(some.size() + others.size());
    std::merge(some.cbegin(), some.cend(), others.cbegin(), others.cend(), std::back_inserter(all),
               [](const LayoutRuns::Addition& a, const LayoutRuns::Addition& b) { return a.position < b.position; });
    return all;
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
    Letters letters(text, words == Words::Kept ? Letters::MarksKept : Letters::AsLaidOut);
    QVector<Addition> breaks;
    if (words == Words::Kept) {
        // Where lines do not break inside a word, only the dictionary's cost: runs of Thai.
        addRunBreaks(
            text, [&text](int i) { return isThai(text.at(i)); }, false, &letters, &breaks);
    } else {
        // Qt's dictionary takes the places in its runs (but at blanks, where lines break
        // anyway): a run of it longer than MaxUnbrokenRun gets a place to break, and a
        // character of another script after it, which ends its run there.
        const QVector<bool> thai = thaiItems(text);
        if (!thai.isEmpty()) {
            addRunBreaks(
                text,
                [&](int i) {
                    const QChar c = text.at(i);
                    return thai.at(i) && !(surelyBreaks(c) && c != QChar::LineSeparator);
                },
                true, &letters, &breaks);
        }
        breaks = wordBreaks(text, breaks, thai, &letters);
        if (!thai.isEmpty()) {
            QVector<Addition> separated;
            separated.reserve(breaks.size() * 2);
            for (const Addition& addition : qAsConst(breaks)) {
                separated.append(addition);
                if (thai.at(addition.position))
                    separated.append({ addition.position, SeparatorCharacter });
            }
            breaks = separated;
        }
    }
    plan.additions = merged(plan.additions, breaks);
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

LayoutRuns::Plan LayoutRuns::Plan::within(int start, int end) const
{
    Plan part;
    const auto firstAddition = std::lower_bound(additions.cbegin(), additions.cend(), start,
                                                [](const Addition& a, int at) { return a.position < at; });
    for (auto it = firstAddition; it != additions.cend() && it->position < end; ++it)
        part.additions.append({ it->position - start, it->character });
    const auto firstRange
        = std::lower_bound(apart.cbegin(), apart.cend(), start, [](const Range& r, int at) { return r.end <= at; });
    for (auto it = firstRange; it != apart.cend() && it->start < end; ++it)
        part.apart.append({ qMax(it->start, start) - start, qMin(it->end, end) - start });
    return part;
}

QString LayoutRuns::markedMarkup(const QString& text, const std::function<QString(int, int)>& written)
{
    const Plan needs = plan(text, Words::Kept);
    if (needs.isEmpty())
        return QString();
    return markedMarkup(needs, text.size(), written);
}

QString LayoutRuns::markedMarkup(const Plan& needs, int length, const std::function<QString(int, int)>& written)
{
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
    markup += written(from, length);
    return markup;
}

bool LayoutRuns::isAdded(QChar character, const QTextFormat& format)
{
    return (character == BreakCharacter || character == JoinerCharacter || character == SeparatorCharacter)
        && format.boolProperty(AddedProperty);
}
