/*
 * Watches one widget through an event filter and keeps the rectangle of each paint event, so a
 * test can tell full repaints from partial ones. Clearing rects starts a new count.
 */
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

namespace vutest {

// Records the rectangles of a widget's paint events.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    QList<QRect> rects;
    // Paints of the whole widget.
    int fullPaints() const
    {
        int n = 0;
        for (const QRect& r : rects)
            n += (r == m_widget->rect());
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        // False passes the event on, so the widget still paints.
        return false;
    }

private:
    QWidget* m_widget;
};

} // namespace vutest
