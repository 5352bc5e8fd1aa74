#include "terminal/QVTLayout.h"

#include <algorithm>

QVTLayout::QVTLayout()
{
    clear();
}

void QVTLayout::clear()
{
    m_lines.clear();
    m_lines.reserve(m_lineCount);
    while (m_lines.size() < m_lineCount)
        m_lines.append(QVTLine());
}

QPoint QVTLayout::scroll(const QPoint& cursor)
{
    if (m_lineCount < MaxLines) {
        ++m_lineCount;
        m_lines.append(QVTLine());
        return QPoint(cursor.x(), cursor.y() + 1);
    }
    if (!m_lines.isEmpty())
        m_lines.removeFirst();
    m_lines.append(QVTLine());
    return cursor;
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
    return result;
}
