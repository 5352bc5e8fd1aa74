/*
 * Weighs a parsed document in two passes: the frame tree gives text, tables and floating frames,
 * then the blocks give lists and pictures. The frame walk carries the number of tables around it,
 * and each one doubles the weight by a left shift. The allowed functions give the limits to
 * compare with, from the markup's length.
 */
#include "support/MarkupCost.h"

#include "base/BoundedMarkup.h"
#include "base/MarkupTables.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace vutest {

MarkupCost::MarkupCost(const QTextDocument& document)
{
    visit(document.rootFrame(), 0);
    QHash<QTextList*, qint64> items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList()) {
            // Adding odd numbers makes the square: three items of one list add 1, 3 and 5, which
            // is 9.
            listWork += 2 * items[list]++ + 1;
            deepestList = qMax(deepestList, list->format().indent());
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            pictures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
}

MarkupCost MarkupCost::ofMarkup(const QString& markup)
{
    // A document that loads nothing, as the widgets' own would read the markup.
    struct Reader : QTextDocument
    {
        QVariant loadResource(int, const QUrl&) override { return QVariant(); }
    } document;
    document.setHtml(markup);
    return MarkupCost(document);
}

qint64 MarkupCost::allowedWork(int markupLength)
{
    // The fixed minimum governs short markup, and the length takes over once its product is
    // larger.
    return qMax(MarkupTables::MinWork, MarkupTables::WorkPerCharacter * markupLength);
}

qint64 MarkupCost::allowedListWork(int markupLength)
{
    return qMax(BoundedMarkup::MinListWork, BoundedMarkup::ListWorkPerCharacter * markupLength);
}

void MarkupCost::visit(QTextFrame* frame, int depth)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        QTextFrame* child = it.currentFrame();
        if (!child) {
            // Its text, without what ends the block.
            work += qint64(it.currentBlock().length() - 1) << depth;
            continue;
        }
        int childDepth = depth;
        if (child->frameFormat().position() != QTextFrameFormat::InFlow)
            ++floating;
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            // Only tables raise the depth; the contents of other frames weigh as much as what
            // surrounds them.
            childDepth = depth + 1;
            tableDepth = qMax(tableDepth, childDepth);
            // The grid is weighed at the outer depth, its contents one deeper: an outermost table
            // of 2 by 3 adds 6 times CellWork, and ten characters in a cell add 20. The cast
            // widens rows before multiplying, so that the product is not worked out in int.
            work += (qint64(table->rows()) * table->columns() * MarkupTables::CellWork) << depth;
        }
        visit(child, childDepth);
    }
}

} // namespace vutest
