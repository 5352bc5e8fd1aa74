/*
 * Draws a label's text shortened to the label's width, from a copy made when the text or the width
 * changes, so that painting measures nothing.
 */
#include "shell/ElidedLabel.h"

#include <QPainter>
#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget* parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
    setTextFormat(Qt::PlainText);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
{
    setTextFormat(Qt::PlainText);
}

// Text given here is first shortened by the resize event that Qt sends before a widget is shown.
ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
    , m_elideMode(mode)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    // A new text at the same width brings no resize event.
    cacheElidedText(width());
}

void ElidedLabel::cacheElidedText(int width)
{
    m_elidedText = fontMetrics().elidedText(text(), m_elideMode, width, Qt::TextShowMnemonic);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    cacheElidedText(event->size().width());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    if (m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawText(QRect(0, 0, width(), height()), static_cast<int>(alignment()), m_elidedText);
}
