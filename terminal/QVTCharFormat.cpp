#include "terminal/QVTCharFormat.h"

#include <utility>

QVTCharFormat::QVTCharFormat()
    : m_d(new Data)
{
}

QVTCharFormat::QVTCharFormat(const QVTCharFormat& other) noexcept
    : m_d(other.m_d)
{
    ++m_d->refs;
}

QVTCharFormat::QVTCharFormat(QVTCharFormat&& other) noexcept
    : m_d(other.m_d)
{
    // A moved-from format stays usable: it shares the body it gave away.
    ++m_d->refs;
}

QVTCharFormat& QVTCharFormat::operator=(const QVTCharFormat& other) noexcept
{
    if (m_d != other.m_d) {
        ++other.m_d->refs;
        release();
        m_d = other.m_d;
    }
    return *this;
}

QVTCharFormat& QVTCharFormat::operator=(QVTCharFormat&& other) noexcept
{
    return *this = static_cast<const QVTCharFormat&>(other);
}

QVTCharFormat::~QVTCharFormat()
{
    release();
}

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
    Data* copy = new Data { m_d->font, m_d->foreground, m_d->background, 1 };
    --m_d->refs;
    m_d = copy;
}

void QVTCharFormat::release() noexcept
{
    if (--m_d->refs == 0)
        delete m_d;
}
