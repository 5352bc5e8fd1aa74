#pragma once

#include "terminal/QVTCharFormat.h"

#include <QChar>

// One terminal cell: a character and a copy of the format in force when it was written.
class QVTChar
{
public:
    QVTChar(QChar c, const QVTCharFormat& format)
        : m_c(c)
        , m_format(format)
    {
    }

    QChar c() const { return m_c; }
    void setC(QChar c) { m_c = c; }

    const QVTCharFormat& format() const { return m_format; }
    QVTCharFormat& format() { return m_format; }

private:
    QChar m_c;
    QVTCharFormat m_format;
};

Q_DECLARE_TYPEINFO(QVTChar, Q_MOVABLE_TYPE);
