#pragma once

#include <QVector>

class MarkupStyles;
class MarkupTables;
class MarkupTree;

// How tall the server's markup can be laid out, estimated before Qt lays it out. Qt's
// document layout stops returning once the heights it stacks pass about 8.4 million pixels,
// however they got there: one length far past any bound, or ordinary ones summed over many
// lines, blocks and cells. The estimate adds up, over the tree as it will be written, the
// lines of every block (its line breaks, and its text wrapped at a width of ReferenceWidth
// less the margins, paddings and indents around it, each column of a table taking its share),
// each line as tall as its font and line height make it, and every margin, padding, border
// and cell spacing above and below; a table's row is as tall as its tallest cell. It is
// worked out twice: with every length that the markup sets for the height (margins, paddings,
// borders and spacing above and below, line heights) as the markup sets it within its bound
// (full), and with none of them (neutral).
//
// The scale keeps the document within the extent its length allows: HeightPerCharacter for
// each character of the markup (what grows is what was sent; real documents reach a few
// pixels a character, a page of unclosed headings fifteen), at least MinExtent, at most
// MaxExtent, a quarter of where Qt's layout stops, so that a view narrower than the reference
// width (more lines than estimated) still stays clear. The lengths that the markup sets for
// the height are written scaled so that the estimate, which grows no faster than in
// proportion to that scale, fits; a document that does not fit even without them is past the
// largest bound, and is shown as its text. The lengths that make it wider are scaled the same
// way to keep it within the width its length allows (WidthPerCharacter for each character, at
// least MinWidth, at most MaxWidth); text that is wider by itself stays as it is.
class MarkupExtent
{
public:
    static constexpr qreal MaxExtent = 1 << 21;
    static constexpr qreal MinExtent = 1 << 14;
    static constexpr qreal HeightPerCharacter = 16;
    static constexpr qreal MaxWidth = 1 << 16;
    static constexpr qreal MinWidth = 1 << 12;
    static constexpr qreal WidthPerCharacter = 16;
    static constexpr qreal ReferenceWidth = 400;

    // How tall the document can be laid out, and how wide it needs to be at the least: with
    // every length the markup sets (full), and with none of them (neutral).
    struct Estimate
    {
        qreal full = 0;
        qreal neutral = 0;
        qreal fullWidth = 0;
        qreal neutralWidth = 0;
    };
    // Bounds of a road's own in place of what the length allows (0: that), for widgets that
    // size themselves to the document, as a tool tip does.
    struct Limits
    {
        qreal height;
        qreal width;
    };
    // The scales of the lengths that make the document taller and wider; whether it fits at
    // all (without its lengths, it is still too tall when not).
    struct Scales
    {
        qreal height = 1;
        qreal width = 1;
        bool fits = true;
    };

    static Estimate estimate(const MarkupTree& tree, const MarkupTables& tables, const MarkupStyles& styles,
                             const QVector<bool>& plainBlock);
    // The height and the width that markup of the given length may reach.
    static qreal allowedHeight(int markupLength);
    static qreal allowedWidth(int markupLength);
    static Scales scales(const Estimate& estimate, int markupLength, const Limits& limits = { 0, 0 });
};
