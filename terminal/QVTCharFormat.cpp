/*
 * Separates a format from the copies that share its body just before a change, so that those
 * copies keep their old look.
 */
#include "terminal/QVTCharFormat.h"

#include <utility>

QVTCharFormat::QVTCharFormat()
    : m_d(new Data)
{
}

// Detaches even for a caller that only reads, since the returned reference can be written through.
QFont& QVTCharFormat::font()
{
    detach();
    return m_d->font;
}

void QVTCharFormat::setFont(const QFont& font)
{
    detach();
    m_d->font = font;
}

void QVTCharFormat::setForeground(const QColor& color)
{
    detach();
    m_d->foreground = color;
}

void QVTCharFormat::setBackground(const QColor& color)
{
    detach();
    m_d->background = color;
}

bool QVTCharFormat::operator==(const QVTCharFormat& other) const
{
    return m_d == other.m_d
        || (m_d->foreground == other.m_d->foreground && m_d->background == other.m_d->background
            && m_d->font == other.m_d->font);
}

void QVTCharFormat::detach()
{
    if (m_d->refs == 1)
        return;
    // Allocating before the count drops leaves this format intact if the allocation throws.
    // Another holder remains, so the old count cannot reach 0 here.
    Data* copy = new Data { m_d->font, m_d->foreground, m_d->background, 1 };
    --m_d->refs;
    m_d = copy;
}

void QVTCharFormat::destroy(Data* d) noexcept
{
    delete d;
}
