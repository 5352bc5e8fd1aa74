#pragma once

#include <QHash>
#include <QVector>

class MarkupTree;

// Which tables of the server's markup are kept as tables, decided by the work their layout
// implies against the markup's length. Qt lays each table out about twice over for every
// table around it (to find its columns' widths), so whatever a table holds (text and the
// places of its grid, each place of the grid costing as much as CellWork characters) weighs
// twice as much for each table around it. The work of the whole is kept within
// WorkPerCharacter for each character of the markup (at least MinWork):
// - tables nest as deep as the work of all of them together allows, their text and their
//   grids: a table nested deeper is written as its cells' paragraphs (its rows and cells
//   become plain blocks), its text weighing as if at that depth;
// - then, in the document's order, each table is kept while its grid and what it does to
//   the weight of its text fit what is left; a table past that is written as its cells'
//   paragraphs, and the tables inside it weigh less.
// A kept table's cells span at most MaxSpan columns and rows, no further down than the
// table's last row, and no further right than the last column at which a cell of the table
// starts.
class MarkupTables
{
public:
    static constexpr int MaxSpan = 32;
    static constexpr qint64 WorkPerCharacter = 32;
    static constexpr qint64 CellWork = 64;
    static constexpr qint64 MinWork = 1 << 14;

    struct Spans
    {
        int columns = 1;
        int rows = 1;
    };

    // Marks in plainBlock (one flag for each node of the tree) the tables, sections, captions,
    // rows and cells that are written as plain blocks.
    MarkupTables(const MarkupTree& tree, QVector<bool>* plainBlock);

    // A kept table's grid: its rows (each with its cells), and the number of its columns.
    QVector<int> rowsOf(int table) const;
    QVector<int> cellsOf(int row) const;
    int columns(int table) const { return m_columns.value(table, 0); }
    // The spans of a kept table's cell, as written.
    bool spans(int cell, Spans* spans) const;

    // The work of what is kept, for the bound's tests.
    qint64 work() const { return m_work; }

private:
    struct Placed
    {
        int cell;
        int column;
        Spans spans;
    };
    struct Grid
    {
        int depth = 0; // tables around it and itself, all of them
        qint64 places = 0;
        int columns = 0;
        QVector<Placed> placed;
    };

    Spans writtenSpans(int cell) const;
    Grid place(int table) const;
    qint64 survey(int index, int depth);
    void decide(int index, int keptAround, qint64* left);
    void flatten(int table);
    void flattenRow(int row);

    const MarkupTree& m_tree;
    QVector<bool>& m_plainBlock;
    QHash<int, Grid> m_grids;
    QHash<int, int> m_columns;
    QHash<int, Spans> m_spans;
    QVector<qint64> m_charactersAt; // text by the tables around it
    QVector<qint64> m_placesAt; // places of grids by the tables around them and themselves
    QHash<int, qint64> m_charactersIn; // text inside each table
    int m_deepest = 0;
    int m_depthKept = 0;
    qint64 m_work = 0;
};
