/*
 * Shows a text cut to the label's width. setText and resizeEvent refresh the cut text through
 * cacheElidedText, and painting and the tool tip read that cache instead of measuring again.
 */
#include "base/ElidedLabel.h"

#include "base/ServerText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>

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

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
    , m_elideMode(mode)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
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
    // The whole width is used, margins left aside, to match the width the text was cut to.
    painter.drawText(QRect(0, 0, width(), height()), static_cast<int>(alignment()), m_elidedText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    if (m_elideMode == Qt::ElideNone)
        return size;
    const QMargins margins = contentsMargins();
    const int ellipsis
        = fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right() + 2 * margin();
    // With an ellipsis of 12, contents margins of 1 on each side and a margin() of 2, the bound is
    // 18: a label wanting 300 gets 18, one wanting 10 keeps 10.
    size.setWidth(std::min(size.width(), ellipsis));
    return size;
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && m_elideMode != Qt::ElideNone
        && m_elidedText != text()) {
        // QToolTip guesses whether a text is rich, while this one is plain, so it goes through
        // ServerText::forAutoText first.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ServerText::forAutoText(text()), this);
        return true;
    }
    return QLabel::event(event);
}
