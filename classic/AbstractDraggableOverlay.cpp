/*
 * Keeps the box of an overlay sized, placed and draggable. A resize runs fitting first and
 * placement second, because placement reads the size that fitting may have changed. Fitting hands
 * OverlayBoxFit the room and a callback to the virtual sizeBox, so a subclass decides what size
 * the box asks for. The mouse handlers work on the same box and set the flag that switches
 * placement from centring to leaving it alone. Until setWidget names a box, all of these do
 * nothing.
 */
#include "classic/AbstractDraggableOverlay.h"

#include "classic/OverlayBoxFit.h"

#include <QColor>
#include <QHeaderView>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTableView>

#include <algorithm>

AbstractDraggableOverlay::AbstractDraggableOverlay(QWidget* parent)
    : AbstractOverlay(parent)
{
}

AbstractDraggableOverlay::~AbstractDraggableOverlay() = default;

void AbstractDraggableOverlay::setWidget(QWidget* box)
{
    m_box = box;
    // Replaces the fitter of a former box. m_fit is set exactly when a box is given, so
    // resizeEvent can test it alone before using m_box.
    m_fit.reset(m_box ? new OverlayBoxFit(m_box) : nullptr);
    if (!m_box)
        return;
    auto* shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 50));
    shadow->setOffset(4, 4);
    m_box->setGraphicsEffect(shadow);
}

void AbstractDraggableOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!m_box || event->button() != Qt::LeftButton)
        return;
    if (!m_box->geometry().contains(event->pos()))
        return;
    m_dragging = true;
    m_placedByUser = true;
    // Moves are reckoned from these two start points, not from the last event, so a pointer that
    // overshoots an edge and returns finds the box under it again.
    m_boxStart = m_box->pos();
    m_dragStart = event->globalPos();
}

void AbstractDraggableOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_box)
        return;
    const QPoint delta = event->globalPos() - m_dragStart;
    // The lower bound comes last and wins: in an overlay 400 wide, a box 500 wide gets at most
    // -100 here and then 0.
    int x = std::min(m_boxStart.x() + delta.x(), width() - m_box->width());
    x = std::max(x, 0);
    int y = std::min(m_boxStart.y() + delta.y(), height() - m_box->height());
    y = std::max(y, 0);
    m_box->move(x, y);
}

void AbstractDraggableOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    m_dragging = false;
}

void AbstractDraggableOverlay::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
    if (m_fit) {
        const QSize page = room();
        const QSize box = m_box->size();
        // A squeezed box is fitted again even if it is within the page, since a grown page may let
        // it widen.
        if (sizesWithPage() || m_fit->isSqueezed() || box.width() > page.width() || box.height() > page.height())
            fitBox();
    }
    placeBox();
}

QSize AbstractDraggableOverlay::room() const
{
    const QWidget* page = parentWidget() ? parentWidget() : this;
    QSize room = page->size();
    if (const QScreen* screen = this->screen())
        room = room.boundedTo(screen->availableGeometry().size());
    return room.expandedTo(QSize(0, 0));
}

void AbstractDraggableOverlay::fitBox()
{
    if (m_fit)
        m_fit->fit(room(), [this] { sizeBox(); });
}

void AbstractDraggableOverlay::sizeBox()
{
    if (m_box)
        m_box->adjustSize();
}

void AbstractDraggableOverlay::placeBox()
{
    if (!m_box)
        return;
    if (!m_placedByUser) {
        // In an overlay of 1000 x 700, a box of 400 x 100 goes to x 300, y 200.
        m_box->move(std::max(0, width() - m_box->width()) / 2, std::max(0, height() - m_box->height()) / 3);
        return;
    }
    const QRect box = m_box->geometry();
    if (box.right() <= width() && box.bottom() <= height())
        return;
    m_box->move(std::max(0, std::min(width() - box.width(), box.x())),
                std::max(0, std::min(height() - box.height(), box.y())));
}

QSize AbstractDraggableOverlay::roomOnPage(const QSize& reserve) const
{
    const QSize page = room();
    return QSize(std::max(0, page.width() - reserve.width()), std::max(0, page.height() - reserve.height()));
}

int AbstractDraggableOverlay::fitColumns(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    int width = 0;
    for (int column = 0; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        const int size = header->sectionSize(column);
        // The contents' width is read before this, while the header still computes it;
        // resizeSection needs the interactive mode. Columns of 50 and 80 become 54 and 84.
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, size + 4);
        width += size + 4;
    }
    return width + 25 + table->verticalHeader()->width() - 1;
}
