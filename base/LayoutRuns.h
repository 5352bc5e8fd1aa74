#pragma once

#include <QChar>
#include <QString>
#include <QTextFormat>
#include <QVector>

#include <functional>

// Runs of text that cost Qt's layout far more than their length, and what bounds each:
// - A run with no place to break a line, in a text box (which breaks a word that is wider
//   than a line anywhere): for every line it breaks out of the run, Qt looks for the run's
//   end again. A zero-width space (a place to break) is added after every MaxUnbrokenRun
//   characters of the run, where a letter starts (or, past MaxUnbrokenRun marks on one
//   letter, between two of them: Qt's layout breaks between marks in Indic scripts). Qt's
//   layout takes Hangul as it takes the letters of an alphabet: Korean without blanks is one
//   run. Qt's Thai dictionary decides every place in the run it is given (Thai, with the
//   characters of no script of their own after it and the marks on its letters, up to a
//   character of another script) and takes away the one at its start: such a run gets a
//   place at least every MaxUnbrokenRun characters but at blanks, each followed by
//   SeparatorCharacter, which ends the dictionary's run there. Labels and tips do not break
//   inside a word, so theirs need none of this.
// - A run of Thai letters, on every road: the dictionary's search costs the square of the
//   run it is given. A zero-width space is added at least every MaxUnbrokenRun characters of
//   the run, at a place the dictionary finds (where a line may break anyway).
// - A long run of combining marks (format characters such as joiners among them): the shaper
//   places each mark against its letter, which it finds by going back over every mark
//   before it, all of them one cluster. Every second
//   group of MaxMarksInRow marks (the length at which Unicode's stream-safe format ends such
//   a run) is set apart, by its format alone, so that Qt shapes each group by itself.
// - A long run of directional embeddings with nothing between them: the bidirectional
//   algorithm looks for each level's neighbours among all the empty levels before it. A
//   combining grapheme joiner (a character of no width and no direction of its own) is added
//   after every MaxEmbeddingsInRow embeddings, which gives the level it stands in content.
// Text of ordinary runs is left as it is. What is added is marked, so that it is told apart
// from the same characters in the text itself and taken out wherever the text leaves the
// screen (copy, save, print): in a document by the character format property AddedProperty,
// in markup by an anchor named LayoutAnchor around it (a name the markup writers never
// write). A group set apart has the property ApartProperty in a document, and such an
// anchor around it in markup. Either mark also sets what it marks apart from the text
// around it, so that Qt shapes the text on either side separately.
// A plain text shown by a label or a tip, which has no formats and which nothing takes
// from again, gets an empty inline object (U+FFFC) between groups of marks and after every
// MaxEmbeddingsInRow embeddings: Qt lays it out with no width, draws nothing, shapes the
// text on either side of it separately, and counts it as content of its level.
class LayoutRuns
{
public:
    static constexpr int MaxUnbrokenRun = 256;
    static constexpr int MaxMarksInRow = 30;
    static constexpr int MaxEmbeddingsInRow = 30;
    static constexpr int AddedProperty = QTextFormat::UserProperty + 0x4c52;
    static constexpr int ApartProperty = AddedProperty + 1;
    static constexpr char LayoutAnchor[] = "vu-layout";
    static constexpr QChar BreakCharacter = QChar(0x200b);
    static constexpr QChar JoinerCharacter = QChar(0x034f);
    // Follows a place to break added inside a run that Qt's Thai dictionary is given: a
    // character of no width, of a script of its own, that ends the run there.
    static constexpr QChar SeparatorCharacter = QChar(0x180e);
    // Ends a group of marks or a run of embeddings in a plain text.
    static constexpr QChar ObjectCharacter = QChar(QChar::ObjectReplacementCharacter);

    // Whether a run without a place to break is ended too (where lines break inside a word).
    enum class Words
    {
        Kept,
        Broken
    };

    // One character to add before the text's character at position.
    struct Addition
    {
        int position;
        QChar character;
    };
    struct Range
    {
        int start;
        int end;
    };
    // What a text needs, each in order of position: nothing for ordinary text.
    struct Plan
    {
        QVector<Addition> additions;
        QVector<Range> apart;
        bool isEmpty() const { return additions.isEmpty() && apart.isEmpty(); }
        // The part of the plan between start and end, its positions from start.
        Plan within(int start, int end) const;
    };

    static Plan plan(const QString& text, Words words);

    // Whether markup may hold runs that need something, once read: a stretch of its text
    // (its tags left out) longer than MaxUnbrokenRun without a blank (or with blanks only,
    // where markup keeps words from wrapping), or a combining mark or an embedding, written or
    // as a numeric reference. Never false where they do.
    static bool markupMayNeed(const QString& markup);

    // A plain text as a label or a tip (which do not break inside a word) lays it out: the
    // text itself unless it needs something.
    static QString plainText(const QString& text);

    // Markup that shows a text literally, its line breaks and blanks kept, with what its
    // layout needs in a label or a tip.
    static QString literalMarkup(const QString& text);

    // Markup of a text with what a label's or a tip's layout needs (Words::Kept), each
    // addition and each group set apart in an anchor named LayoutAnchor; written(from, to)
    // gives the markup of the text's characters from from to to. An empty string where the
    // text needs nothing.
    static QString markedMarkup(const QString& text, const std::function<QString(int, int)>& written);
    // The same for a text of the given length that needs what the plan holds.
    static QString markedMarkup(const Plan& plan, int length, const std::function<QString(int, int)>& written);

    // Whether a character of a document in the given format was added (and not typed next
    // to an added one, which takes its format).
    static bool isAdded(QChar character, const QTextFormat& format);
};
