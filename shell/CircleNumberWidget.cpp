#include "shell/CircleNumberWidget.h"

#include <QPaintEvent>
#include <QPainter>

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
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
}
