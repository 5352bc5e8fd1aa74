/*
 * Keeps the list of lines and the written range in step: whatever adds, drops or clears lines must
 * leave every line outside the range empty, because clear and dropOldest skip those lines.
 * Scrolling first grows the list to its maximum and only then drops lines from the top.
 */
#include "terminal/QVTLayout.h"

#include <algorithm>
#include <utility>

QVTLayout::QVTLayout()
{
    clear();
}

void QVTLayout::markWritten(int index)
{
    if (m_writtenBegin >= m_writtenEnd) {
        m_writtenBegin = index;
        m_writtenEnd = index + 1;
        return;
    }
    m_writtenBegin = std::min(m_writtenBegin, index);
    m_writtenEnd = std::max(m_writtenEnd, index + 1);
}

void QVTLayout::clear()
{
    // The constructor arrives with no lines, so the list is built below; later calls find it
    // complete and reset only the written lines.
    if (m_lines.size() == m_lineCount) {
        for (int i = m_writtenBegin; i < m_writtenEnd; ++i)
            m_lines[i] = QVTLine();
    } else {
        m_lines.clear();
        m_lines.reserve(m_lineCount);
        while (m_lines.size() < m_lineCount)
            m_lines.append(QVTLine());
    }
    m_writtenBegin = m_writtenEnd = 0;
}

QPoint QVTLayout::scroll(const QPoint& cursor)
{
    return scroll(cursor, 1);
}

QPoint QVTLayout::scroll(const QPoint& cursor, int lines)
{
    if (lines <= 0)
        return cursor;
    // At 790 lines, scrolling 15 adds 10 lines, moves the cursor row down 10 and drops 5 lines
    // from the top. The lower bound of 0 matters when setLineCount has gone beyond MaxLines.
    const int grown = std::clamp(int(MaxLines) - m_lineCount, 0, lines);
    if (grown > 0) {
        m_lineCount += grown;
        for (int i = 0; i < grown; ++i)
            m_lines.append(QVTLine());
    }
    dropOldest(lines - grown);
    return QPoint(cursor.x(), cursor.y() + grown);
}

void QVTLayout::dropOldest(int count)
{
    count = std::min(count, int(m_lines.size()));
    if (count <= 0)
        return;
    if (count <= m_writtenEnd - m_writtenBegin) {
        m_lines.erase(m_lines.begin(), m_lines.begin() + count);
        for (int i = 0; i < count; ++i)
            m_lines.append(QVTLine());
    } else {
        // More lines leave than were written: only the written ones move up, and the
        // places they leave become empty; every other line is empty already.
        for (int i = std::max(m_writtenBegin - count, 0); i < m_writtenEnd - count; ++i)
            m_lines[i] = std::move(m_lines[i + count]);
        // With [790, 800) written and 50 lines leaving, 740 to 749 have taken the text and 790 to
        // 799 are emptied here.
        for (int i = std::max(m_writtenEnd - count, m_writtenBegin); i < m_writtenEnd; ++i)
            m_lines[i] = QVTLine();
    }
    m_writtenBegin = std::max(m_writtenBegin - count, 0);
    m_writtenEnd = std::max(m_writtenEnd - count, 0);
    if (m_writtenBegin >= m_writtenEnd)
        m_writtenBegin = m_writtenEnd = 0;
}

QPoint QVTLayout::setLineCount(int count, const QPoint& cursor)
{
    if (count == m_lineCount)
        return cursor;
    m_lineCount = std::max(count, int(MinLines));
    QPoint result = cursor;
    while (m_lines.size() > m_lineCount) {
        if (m_lines.last().size() == 0) {
            m_lines.removeLast();
            result.setY(std::min(result.y(), int(m_lines.size()) - 1));
        } else {
            m_lines.removeFirst();
            result.setY(std::max(int(m_lines.size()) - 1, 0));
        }
    }
    while (m_lines.size() < m_lineCount)
        m_lines.append(QVTLine());
    // Lines moved: any of them may hold text.
    m_writtenBegin = 0;
    m_writtenEnd = m_lines.size();
    return result;
}
