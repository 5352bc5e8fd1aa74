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
// The scale keeps the document within MaxExtent: the lengths that the markup sets for the
// height are written scaled so that the estimate, which grows no faster than in proportion
// to that scale, fits; a document that does not fit even without them is past the largest
// bound, and is shown as its text. MaxExtent is a quarter of where Qt's layout stops, so that
// a view narrower than the reference width (more lines than estimated) still stays clear.
class MarkupExtent
{
public:
    static constexpr qreal MaxExtent = 1 << 21;
    static constexpr qreal ReferenceWidth = 400;

    struct Estimate
    {
        qreal full = 0;
        qreal neutral = 0;
    };

    static Estimate estimate(const MarkupTree& tree, const MarkupTables& tables, const MarkupStyles& styles,
                             const QVector<bool>& plainBlock);
    // 1 when the full estimate fits, less when only a scaled one does, and negative when
    // not even the neutral one does.
    static qreal scale(const Estimate& estimate);
};
