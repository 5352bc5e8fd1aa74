#pragma once

#include <QColor>
#include <QFont>

// The look of one terminal cell: font, text colour and background colour.
//
// A value class: copies read as independent copies, but share one body until one of
// them is changed (copy on write), so writing a cell costs a pointer copy, not a font
// copy. The share count is not atomic: a format, and every cell holding it, belongs to
// one thread (the terminal lives on the GUI thread).
class QVTCharFormat
{
public:
    // The default font and two invalid colours.
    QVTCharFormat();
    QVTCharFormat(const QVTCharFormat& other) noexcept
        : m_d(other.m_d)
    {
        ++m_d->refs;
    }
    // A moved-from format stays usable: it shares the body it gave away.
    QVTCharFormat(QVTCharFormat&& other) noexcept
        : QVTCharFormat(static_cast<const QVTCharFormat&>(other))
    {
    }
    QVTCharFormat& operator=(const QVTCharFormat& other) noexcept
    {
        if (m_d != other.m_d) {
            ++other.m_d->refs;
            release();
            m_d = other.m_d;
        }
        return *this;
    }
    QVTCharFormat& operator=(QVTCharFormat&& other) noexcept
    {
        return *this = static_cast<const QVTCharFormat&>(other);
    }
    ~QVTCharFormat() { release(); }

    const QFont& font() const { return m_d->font; }
    QFont& font();
    void setFont(const QFont& font);

    const QColor& foreground() const { return m_d->foreground; }
    void setForeground(const QColor& color);

    const QColor& background() const { return m_d->background; }
    void setBackground(const QColor& color);

    // Same font and colours.
    bool operator==(const QVTCharFormat& other) const;
    bool operator!=(const QVTCharFormat& other) const { return !(*this == other); }
    // Whether both are copies of one body (then they are equal without comparing).
    bool sharesWith(const QVTCharFormat& other) const { return m_d == other.m_d; }

private:
    struct Data
    {
        QFont font;
        QColor foreground;
        QColor background;
        int refs = 1;
    };

    void detach();
    void release() noexcept
    {
        if (--m_d->refs == 0)
            destroy(m_d);
    }
    static void destroy(Data* d) noexcept;

    Data* m_d;
};

Q_DECLARE_TYPEINFO(QVTCharFormat, Q_MOVABLE_TYPE);
