#pragma once

#include "classic/AbstractOverlay.h"

#include <QPoint>

// An overlay whose one box carries a drop shadow, is centred (a third of the free height
// from the top) whenever the overlay is resized, and can be dragged by its frame. Once the
// user has pressed on the box it stays where it is put, and is only pulled back inside
// when a resize leaves it sticking out.
class AbstractDraggableOverlay : public AbstractOverlay
{
    Q_OBJECT

public:
    explicit AbstractDraggableOverlay(QWidget* parent = nullptr);

    // Names the box (a child made by the subclass's form) and gives it its shadow; the box
    // is neither reparented nor resized.
    void setWidget(QWidget* box);
    QWidget* widget() const { return m_box; }
    bool placedByUser() const { return m_placedByUser; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The placement step of a resize, for subclasses that size their box first.
    void placeBox();

private:
    QWidget* m_box = nullptr;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_boxStart;
    bool m_placedByUser = false;
};
