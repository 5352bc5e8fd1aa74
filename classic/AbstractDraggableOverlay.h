#pragma once

#include "classic/AbstractOverlay.h"

#include <QPoint>
#include <QScopedPointer>
#include <QSize>

class OverlayBoxFit;
class QTableView;

// An overlay whose one box carries a drop shadow, is centred (a third of the free height
// from the top) whenever the overlay is resized, and can be dragged by its frame. Once the
// user has pressed on the box it stays where it is put, and is only pulled back inside
// when a resize leaves it sticking out.
//
// The box's size comes from the page, never from the length of the server's texts: it is
// the size its contents ask for while the page holds it, and never larger than the page
// (nor the screen it is on); past that its titles elide, its messages wrap and scroll and
// its rows of buttons scroll (OverlayBoxFit). This sizing is done when the overlay is made
// (fitBox), and again on a resize that leaves the box too large for the page or finds it
// fitted, or on every resize for an overlay whose box follows the page's size; then the
// box is placed.
class AbstractDraggableOverlay : public AbstractOverlay
{
    Q_OBJECT

public:
    explicit AbstractDraggableOverlay(QWidget* parent = nullptr);
    ~AbstractDraggableOverlay() override;

    // Names the box (a child made by the subclass's form) and gives it its shadow; the box
    // is neither reparented nor resized.
    void setWidget(QWidget* box);
    QWidget* widget() const { return m_box; }
    bool placedByUser() const { return m_placedByUser; }
    // The room the box may take: the page under the overlay (the overlay itself without a
    // parent), within the screen.
    QSize room() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The placement step of a resize.
    void placeBox();

    // Sizes the box within room(): sizeBox, then the fitting of the parts named to
    // boxFit() when the box is larger than the room.
    void fitBox();
    // Gives the box the size its contents ask for; by default the box adjusts its size.
    virtual void sizeBox();
    // True for an overlay whose sizeBox follows the page's size (a list that grows up to a
    // part of the page): its box is sized again on every resize.
    virtual bool sizesWithPage() const { return false; }
    // Where a subclass names the parts of its box that hold the server's texts; null
    // before setWidget.
    OverlayBoxFit* boxFit() const { return m_fit.data(); }

    // The sizing of boxes that show the server's rows. The room is what room() leaves
    // after the reserve for the box's frame, title and buttons, never less than nothing; a
    // table or list asks for no more.
    QSize roomOnPage(const QSize& reserve) const;
    // Gives every column of the table its contents' width and a little more, the user still
    // free to resize it, and returns the width the columns and the table's frame want.
    static int fitColumns(QTableView* table);

private:
    QWidget* m_box = nullptr;
    QScopedPointer<OverlayBoxFit> m_fit;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_boxStart;
    bool m_placedByUser = false;
};
