#pragma once

#include "terminal/QVTLine.h"

#include <QList>
#include <QPoint>

// The terminal's whole buffer: the history and the visible rows in one list of lines,
// line 0 the oldest. It holds at least MinLines lines and grows by one line per scroll
// up to MaxLines; from then on each scroll drops the oldest line. Cursor points are
// (column, row), the row indexing this list.
class QVTLayout
{
public:
    static constexpr int MinLines = 24;
    static constexpr int MaxLines = 800;
    static constexpr int Columns = 80;

    // MinLines empty lines.
    QVTLayout();

    int lineCount() const { return m_lines.size(); }
    int columnCount() const { return Columns; }
    // index is 0 to lineCount() - 1.
    QVTLine& lineAt(int index) { return m_lines[index]; }
    const QVTLine& lineAt(int index) const { return m_lines.at(index); }

    // Empties every line; the number of lines stays.
    void clear();
    // One line feed at the bottom: adds an empty line and returns the cursor one row lower,
    // or, at MaxLines, drops the oldest line and returns the cursor unchanged (its row then
    // names the new empty last line).
    QPoint scroll(const QPoint& cursor);
    // Sets the number of lines (at least MinLines). Shrinking removes empty lines from the
    // end and, once the last line holds text, lines from the top; the returned cursor row
    // follows (never below 0), its column never changes.
    QPoint setLineCount(int count, const QPoint& cursor);

private:
    QList<QVTLine> m_lines;
    int m_lineCount = MinLines;
};
