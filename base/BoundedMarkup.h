#pragma once

#include <QString>

// Markup from the server, written out again before Qt reads it, so that what Qt builds and
// lays out from it costs what its length allows and names nothing outside it. The markup is
// read once, as Qt's reader reads it (MarkupTree), and each element is written out again,
// explicitly closed where that matters, with:
// - tables kept as deep and as many as the work of laying them out allows (MarkupTables);
// - the items of lists numbered while the work of numbering them (which grows with the square
//   of a list's length) stays within ListWorkPerCharacter for each character (at least
//   MinListWork): further items are written as plain blocks;
// - elements nested at most MaxElementDepth deep: deeper ones are left out, their text kept;
// - the names of anchors (an anchor's name, any element's id) kept while their count squared
//   stays within AnchorWorkPerCharacter for each character (at least MinAnchorWork): Qt
//   compares the text format of each with that of every one before it (their names hash
//   alike), and no link leads to them (every link names the document itself);
// - style written again plainly, each length within its bound (BoundedStyle), style sheets
//   left out past the work of matching them, at most so many floating tables (MarkupStyles);
// - the lengths that make the document taller or wider scaled down, where the whole would be
//   too tall to lay out, or wider than its length allows (MarkupExtent), or than a tool tip's
//   window may be;
// - for a label or a tip, what the layout of long runs of marks and embeddings needs;
// - nothing that names what lies outside the markup: no picture, no linked or imported style
//   sheet, no background picture, no link target (a link keeps its look, and points at the
//   document itself); a title (shown as a tool tip) shows its text as it is.
// Everything else is written as it came: text as it was written, every attribute that Qt's
// reader reads, so that markup within these bounds shows as it would have.
//
// Markup longer than MaxMarkupLength, or too tall to lay out even without the lengths it
// sets, is past the largest bound: it is not read as markup, and shows as its text without
// its tags (MarkupPlainText).
class BoundedMarkup
{
public:
    static constexpr int MaxMarkupLength = 4 << 20;
    static constexpr int MaxElementDepth = 64;
    static constexpr qint64 ListWorkPerCharacter = 64;
    static constexpr qint64 MinListWork = 1 << 16;
    static constexpr qint64 AnchorWorkPerCharacter = 4;
    static constexpr qint64 MinAnchorWork = 1 << 21;

    // What a widget that sizes itself to the document may take (a tool tip, whose window is
    // as large as what it shows): at most so many pixels tall and wide, in place of what the
    // markup's length allows (0).
    struct Size
    {
        qreal height;
        qreal width;
    };
    // A tool tip shows what about a screen holds.
    static constexpr Size ToolTip { 4096, 2048 };

    struct Contained
    {
        QString text;
        // Whether text is markup; else it is the plain text to show.
        bool markup = true;
    };

    // Where the text's runs that cost the layout far more than their length are bounded: by
    // the text box that shows the markup (DocumentRuns), or in the markup written here, for a
    // label or a tip that reads it with a document of its own (LayoutRuns::markedMarkup).
    enum class Runs
    {
        InTextBox,
        InMarkup
    };

    static Contained contain(const QString& markup, const Size& size = Size(), Runs runs = Runs::InTextBox);
};
