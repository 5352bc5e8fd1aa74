/*
 * Weighs the tables of a parsed markup tree by the layout work they imply and splits them into
 * tables kept with a grid and tables written as plain blocks. The constructor does this in two
 * walks. The first places each table's cells and totals text and grid places by nesting depth,
 * from which a depth limit follows; the second spends the budget table by table and needs the
 * grids and text counts of the first. Afterwards column counts and spans come from stored results,
 * while rows and cells are read from the tree again.
 */
#include "base/MarkupTables.h"

#include "base/MarkupTree.h"

namespace {

using Element = MarkupTree::Element;
using Kind = MarkupTree::Kind;

bool isCell(Element element)
{
    return element == Element::Td || element == Element::Th;
}

bool isSection(Element element)
{
    return element == Element::Thead || element == Element::Tbody || element == Element::Tfoot;
}

bool isTable(const MarkupTree::Node& node)
{
    return node.kind == Kind::Element && node.element == Element::Table;
}

// Doubles for each table around: 1, 2, 4 and so on. The cap at 40 keeps the shift within a qint64
// however deep the nesting.
qint64 weight(int depth)
{
    return qint64(1) << qBound(0, depth, 40);
}

} // namespace

// The vector must already hold a flag for each node, since it is indexed by node number; flags are
// set here but not cleared. The tree is kept by reference and must outlive this object.
MarkupTables::MarkupTables(const MarkupTree& tree, QVector<bool>* plainBlock)
    : m_tree(tree)
    , m_plainBlock(*plainBlock)
{
    survey(0, 0);
    const qint64 budget = qMax(MinWork, WorkPerCharacter * tree.source().size());
    // The deepest nesting whose work fits: the text inside at its weight, no more than that
    // depth's, and the grids of the tables kept.
    const auto workAt = [this](int depth) {
        qint64 work = 0;
        for (int d = 0; d < m_charactersAt.size(); ++d)
            work += m_charactersAt.at(d) * weight(qMin(d, depth));
        // A grid weighs by the tables around it, without itself, hence d - 1: six places at depth
        // 2 cost 6 * 64 * 2 = 768.
        for (int d = 1; d <= depth && d < m_placesAt.size(); ++d)
            work += m_placesAt.at(d) * CellWork * weight(d - 1);
        return work;
    };
    // The work does not shrink as the depth grows, so the first depth that fits, counting down, is
    // the deepest. At 0 just the text at weight 1 remains.
    m_depthKept = m_deepest;
    while (m_depthKept > 0 && workAt(m_depthKept) > budget)
        --m_depthKept;
    // All text is paid for once up front, so decide charges a table only for what keeping it adds.
    qint64 left = budget - workAt(0);
    decide(0, 0, &left);
    m_work = budget - left;
}

// Returns the characters of text under the node, nested tables included, and files them by the
// number of tables around them.
qint64 MarkupTables::survey(int index, int depth)
{
    const MarkupTree::Node& node = m_tree.node(index);
    if (node.kind == Kind::Text) {
        if (m_charactersAt.size() <= depth)
            m_charactersAt.resize(depth + 1);
        m_charactersAt[depth] += node.count;
        return node.count;
    }
    if (node.kind != Kind::Element)
        return 0;
    const bool table = isTable(node);
    if (table) {
        ++depth;
        Grid grid = place(index);
        grid.depth = depth;
        m_deepest = qMax(m_deepest, depth);
        if (m_placesAt.size() <= depth)
            m_placesAt.resize(depth + 1);
        m_placesAt[depth] += grid.places;
        m_grids.insert(index, grid);
    }
    qint64 characters = 0;
    for (int child = node.firstChild; child >= 0; child = m_tree.node(child).next)
        characters += survey(child, depth);
    if (table)
        m_charactersIn.insert(index, characters);
    return characters;
}

void MarkupTables::decide(int index, int keptAround, qint64* left)
{
    const MarkupTree::Node& node = m_tree.node(index);
    if (node.kind != Kind::Element)
        return;
    if (isTable(node)) {
        // For 6 places and 100 characters, an outermost table costs 6 * 64 + 100 = 484, and the
        // same table inside one kept table 968. A table that does not fit leaves the budget
        // untouched, so a smaller one later may still be kept.
        const Grid& grid = m_grids[index];
        // Its grid, and the text inside it weighing twice what it weighed.
        const qint64 cost
            = grid.places * CellWork * weight(keptAround) + m_charactersIn.value(index) * weight(keptAround);
        if (grid.depth <= m_depthKept && cost <= *left) {
            *left -= cost;
            ++keptAround;
            m_columns.insert(index, grid.columns);
            for (Placed entry : grid.placed) {
                // A column counts only if a cell starts there, so a lone cell with colspan 5 gets
                // one column. The result is at least 1, as the grid reaches past each cell's
                // start.
                entry.spans.columns = qMin(entry.spans.columns, grid.columns - entry.column);
                m_spans.insert(entry.cell, entry.spans);
            }
        } else {
            flatten(index);
        }
    }
    // The children of a flattened table are visited too, with keptAround unchanged, so tables
    // inside it can still be kept.
    for (int child = node.firstChild; child >= 0; child = m_tree.node(child).next)
        decide(child, keptAround, left);
}

QVector<int> MarkupTables::rowsOf(int table) const
{
    QVector<int> rows;
    for (int child = m_tree.node(table).firstChild; child >= 0; child = m_tree.node(child).next) {
        const MarkupTree::Node& node = m_tree.node(child);
        if (node.kind != Kind::Element)
            continue;
        if (node.element == Element::Tr) {
            rows.append(child);
        } else if (isSection(node.element)) {
            for (int row = node.firstChild; row >= 0; row = m_tree.node(row).next) {
                if (m_tree.node(row).kind == Kind::Element && m_tree.node(row).element == Element::Tr)
                    rows.append(row);
            }
        }
    }
    return rows;
}

QVector<int> MarkupTables::cellsOf(int row) const
{
    QVector<int> cells;
    for (int child = m_tree.node(row).firstChild; child >= 0; child = m_tree.node(child).next) {
        if (m_tree.node(child).kind == Kind::Element && isCell(m_tree.node(child).element))
            cells.append(child);
    }
    return cells;
}

// Returns false and leaves the output untouched for a cell that is not in a kept table.
bool MarkupTables::spans(int cell, Spans* spans) const
{
    const auto found = m_spans.constFind(cell);
    if (found == m_spans.constEnd())
        return false;
    *spans = found.value();
    return true;
}

// The spans Qt's reader reads from a cell's attributes, the last of each kind counting.
MarkupTables::Spans MarkupTables::writtenSpans(int cell) const
{
    Spans spans;
    const MarkupTree::Node& node = m_tree.node(cell);
    for (int i = node.first; i < node.first + node.count; ++i) {
        const MarkupTree::Attribute& attribute = m_tree.attribute(i);
        bool ok = false;
        const int value = attribute.value.toInt(&ok);
        // A value that is not a number is skipped, so an earlier valid one stands.
        if (!ok)
            continue;
        if (attribute.name == QLatin1String("colspan"))
            spans.columns = qBound(1, value, 20480);
        else if (attribute.name == QLatin1String("rowspan"))
            spans.rows = qMax(1, value);
    }
    return spans;
}

// Places the table's cells on its grid as Qt's reader does, each spanning at most MaxSpan
// columns and rows, and no further down than the table's last row.
MarkupTables::Grid MarkupTables::place(int table) const
{
    // The cell that last took a column: its starting row and its spans. With a rowspan of 2 at
    // column 0 of row 0, row 1 finds 0 + 2 > 1 and starts at column 1; row 2 finds the column
    // free. Spans are at least 1, so the search moves on.
    struct Taken
    {
        int row = 0;
        int rows = 0;
        int columns = 0;
    };
    Grid grid;
    const QVector<int> rows = rowsOf(table);
    QVector<Taken> byColumn;
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (int cell : cellsOf(rows.at(row))) {
            // Past the columns that cells of rows above still take.
            while (column < byColumn.size() && byColumn.at(column).row + byColumn.at(column).rows > row)
                column += byColumn.at(column).columns;
            const Spans written = writtenSpans(cell);
            Spans spans;
            spans.columns = qMin(written.columns, MaxSpan);
            // In row 1 of 3, a rowspan of 10 becomes 2.
            spans.rows = qMin(written.rows, qMin(MaxSpan, int(rows.size()) - row));
            grid.placed.append(Placed { cell, column, spans });
            grid.columns = qMax(grid.columns, column + 1);
            const int first = column;
            column += spans.columns;
            if (byColumn.size() < column)
                byColumn.resize(column);
            for (int i = first; i < column; ++i)
                byColumn[i] = Taken { row, spans.rows, spans.columns };
        }
    }
    grid.places = qint64(rows.size()) * grid.columns;
    return grid;
}

// The table, its sections and caption, its rows and its cells become plain blocks; what
// they hold stays.
void MarkupTables::flatten(int table)
{
    // Tables nested in the cells are not touched; decide judges each of them itself.
    m_plainBlock[table] = true;
    for (int child = m_tree.node(table).firstChild; child >= 0; child = m_tree.node(child).next) {
        const MarkupTree::Node& node = m_tree.node(child);
        if (node.kind != Kind::Element)
            continue;
        if (node.element == Element::Caption) {
            m_plainBlock[child] = true;
        } else if (node.element == Element::Tr) {
            flattenRow(child);
        } else if (isSection(node.element)) {
            m_plainBlock[child] = true;
            for (int row = node.firstChild; row >= 0; row = m_tree.node(row).next) {
                if (m_tree.node(row).kind == Kind::Element && m_tree.node(row).element == Element::Tr)
                    flattenRow(row);
            }
        }
    }
}

void MarkupTables::flattenRow(int row)
{
    m_plainBlock[row] = true;
    for (int cell : cellsOf(row))
        m_plainBlock[cell] = true;
}
