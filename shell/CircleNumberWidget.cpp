#include "shell/CircleNumberWidget.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRectF>

namespace {

// Whether text's ink, centred on the disc painted in a square of the given side, lies within
// it: the corners of its tight rectangle are no farther from the centre than the disc's
// edge, which the pen's half pixel puts half a pixel outside the square's inscribed circle.
bool inkFits(const QFont& font, const QString& text, qreal side)
{
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    const qreal radius = side / 2 + 0.5;
    return ink.width() * ink.width() + ink.height() * ink.height() <= 4 * radius * radius;
}

} // namespace

CircleNumberWidget::CircleNumberWidget(int number, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
{
}

void CircleNumberWidget::setNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    update();
}

int CircleNumberWidget::heightForWidth(int width) const
{
    return width;
}

bool CircleNumberWidget::hasHeightForWidth() const
{
    return true;
}

QFont CircleNumberWidget::numberFont() const
{
    QFont fitted = font();
    const QString text = QString::number(m_number);
    const qreal side = qMin(width(), height());
    if (side <= 0 || inkFits(fitted, text, side))
        return fitted;
    // From the font's own pixel size down, the largest whose ink fits.
    for (int pixels = QFontInfo(fitted).pixelSize() - 1; pixels > 1; --pixels) {
        fitted.setPixelSize(pixels);
        if (inkFits(fitted, text, side))
            return fitted;
    }
    fitted.setPixelSize(1);
    return fitted;
}

void CircleNumberWidget::paintEvent(QPaintEvent* event)
{
    event->accept();
    if (m_number == 0)
        return;
    QPainter painter(this);
    const QColor disc = palette().color(QPalette::Base);
    painter.setPen(disc);
    painter.setBrush(disc);
    painter.drawEllipse(rect());
    // Centred on its ink, not on its line's height, which is for letters that reach
    // below the line: digits do not.
    const QFont fitted = numberFont();
    const QString text = QString::number(m_number);
    const QRectF ink = QFontMetricsF(fitted).tightBoundingRect(text);
    const QPointF centre = QRectF(rect()).center();
    painter.setFont(fitted);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(centre - ink.center(), text);
}
