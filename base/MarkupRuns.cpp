#include "base/MarkupRuns.h"

#include "base/MarkupTree.h"

#include <QPair>

MarkupRuns::MarkupRuns(const MarkupTree& tree)
    : m_tree(tree)
{
    QString text;
    QVector<QPair<int, int>> parts;
    const auto planBlock = [&] {
        const LayoutRuns::Plan plan = LayoutRuns::plan(text, LayoutRuns::Words::Kept);
        if (!plan.isEmpty()) {
            m_plans.append(plan);
            for (const QPair<int, int>& part : qAsConst(parts))
                m_parts.insert(part.first, { m_plans.size() - 1, part.second });
        }
        text.clear();
        parts.clear();
    };
    // In the order they were read. An element laid out as a block ends the block before it;
    // the text after its end is taken with it, which may plan more than its layout needs,
    // never less.
    for (int index = 0; index < tree.size(); ++index) {
        const MarkupTree::Node& here = tree.node(index);
        if (here.kind == MarkupTree::Kind::Element && here.block) {
            planBlock();
        } else if (here.kind == MarkupTree::Kind::Text && !here.hidden) {
            parts.append({ index, text.size() });
            text += tree.resolvedText(here);
        }
    }
    planBlock();
}

QString MarkupRuns::marked(int index) const
{
    const auto part = m_parts.constFind(index);
    if (part == m_parts.cend())
        return QString();
    const MarkupTree::Node& here = m_tree.node(index);
    QVector<int> rawStarts;
    const QString resolved = m_tree.resolvedText(here, &rawStarts);
    rawStarts.append(here.first + here.count);
    const LayoutRuns::Plan mine = m_plans.at(part->plan).within(part->offset, part->offset + resolved.size());
    if (mine.isEmpty())
        return QString();
    return LayoutRuns::markedMarkup(mine, resolved.size(), [&](int from, int to) {
        return m_tree.source().mid(rawStarts.at(from), rawStarts.at(to) - rawStarts.at(from));
    });
}
