#pragma once

#include "terminal/QVTChar.h"

#include <QVector>

// One line of the terminal buffer. It holds cells only up to the last column written (an
// empty line has none) and has no fixed width.
class QVTLine
{
public:
    QVector<QVTChar>& chars() { return m_chars; }
    const QVector<QVTChar>& chars() const { return m_chars; }
    void append(const QVTChar& c) { m_chars.append(c); }
    int size() const { return m_chars.size(); }

private:
    QVector<QVTChar> m_chars;
};

Q_DECLARE_TYPEINFO(QVTLine, Q_MOVABLE_TYPE);
