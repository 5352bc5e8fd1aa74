#pragma once

#include "terminal/QVTLine.h"

#include <QList>
#include <QPoint>

// The terminal's whole buffer: the history and the visible rows in one list of lines,
// line 0 the oldest. It holds at least MinLines lines and grows by one line per scroll
// up to MaxLines; from then on each scroll drops the oldest line. Cursor points are
// (column, row), the row indexing this list.
//
// The layout knows which lines may hold cells (every line handed out modifiable counts as
// written), so that scrolling many lines at once and clearing cost what changes on the
// screen, not the number of lines.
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
    // index is 0 to lineCount() - 1. The modifiable form counts the line as written.
    QVTLine& lineAt(int index)
    {
        markWritten(index);
        return m_lines[index];
    }
    const QVTLine& lineAt(int index) const { return m_lines.at(index); }

    // Empties every line; the number of lines stays.
    void clear();
    // One line feed at the bottom: adds an empty line and returns the cursor one row lower,
    // or, at MaxLines, drops the oldest line and returns the cursor unchanged (its row then
    // names the new empty last line).
    QPoint scroll(const QPoint& cursor);
    // As many line feeds at the bottom as lines (none when it is 0 or less), with the
    // result of that many scrolls.
    QPoint scroll(const QPoint& cursor, int lines);
    // Sets the number of lines (at least MinLines). Shrinking removes empty lines from the
    // end and, once the last line holds text, lines from the top; the returned cursor row
    // follows (never below 0), its column never changes.
    QPoint setLineCount(int count, const QPoint& cursor);

private:
    void markWritten(int index);
    // count lines leave at the top and as many empty lines come at the bottom.
    void dropOldest(int count);

    QList<QVTLine> m_lines;
    int m_lineCount = MinLines;
    // Lines outside [m_writtenBegin, m_writtenEnd) are empty; the range is empty (0, 0)
    // when every line is.
    int m_writtenBegin = 0;
    int m_writtenEnd = 0;
};
