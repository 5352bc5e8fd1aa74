#pragma once

#include "base/LayoutRuns.h"

#include <QHash>
#include <QString>
#include <QVector>

class MarkupTree;

// What the layout of long runs needs (LayoutRuns, as in a label or a tip) in markup written
// again. Qt lays out the text of a block as one, across the elements inside it (a run of
// marks, embeddings or Thai may be written a few characters to an element), so each block's
// text is planned whole and every text of the block written with its part of the plan.
class MarkupRuns
{
public:
    explicit MarkupRuns(const MarkupTree& tree);

    // The markup of the text node at index with what its layout needs, each addition and
    // each group set apart in an anchor named LayoutRuns::LayoutAnchor; an empty string
    // where it needs nothing.
    QString marked(int index) const;

private:
    struct Part
    {
        int plan;
        int offset;
    };

    const MarkupTree& m_tree;
    QVector<LayoutRuns::Plan> m_plans;
    QHash<int, Part> m_parts;
};
