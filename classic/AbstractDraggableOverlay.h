#pragma once

#include "classic/AbstractOverlay.h"

#include <QPoint>
#include <QSize>

class QTableView;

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

    // The sizing of boxes that show the server's rows. The room is what the page under the
    // overlay (the overlay itself without a parent) leaves after the reserve for the box's
    // frame, title and buttons, never less than nothing; a table or list asks for no more.
    QSize roomOnPage(const QSize& reserve) const;
    // Gives every column of the table its contents' width and a little more, the user still
    // free to resize it, and returns the width the columns and the table's frame want.
    static int fitColumns(QTableView* table);

private:
    QWidget* m_box = nullptr;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_boxStart;
    bool m_placedByUser = false;
};
