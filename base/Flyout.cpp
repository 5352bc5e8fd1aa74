/*
 * Shapes a pop-up as a balloon whose tip points at an anchor. flyout() does the work in a fixed
 * order: screen, side, margins for that side, size, position, and then one outline drawn twice,
 * into the window's mask and into m_balloon, so that shape and picture agree. paintEvent only
 * copies m_balloon, and timerEvent ends what the close timer started.
 */
#include "base/Flyout.h"

#include "base/StyleManager.h"

#include <QBitmap>
#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {
// The tip reaches this far beyond the balloon's body.
constexpr int tipLength = 8;
constexpr int closeAfterMs = 5000;
} // namespace

Flyout::Flyout(QWidget* parent, bool autoClose)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_autoClose(autoClose)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

Flyout::~Flyout() = default;

bool Flyout::fitsRight(const QRect& anchor, const QRect& available, int width)
{
    // With an anchor ending at 499 and a width of 200 the sum is 707, so the area must end at 708
    // or later.
    return anchor.right() + width + tipLength < available.right();
}

QRect Flyout::placement(const QRect& anchor, const QRect& available, const QSize& size, bool right)
{
    const int w = size.width();
    const int h = size.height();
    const int x = right ? anchor.right() : anchor.left() - w - tipLength;
    const int centreY = anchor.top() + anchor.height() / 2;
    // An anchor at 100, 20 high, has its centre at 110, so a height of 60 gives 80; an area
    // starting at 90 moves that down to 90.
    int y = centreY - h / 2;
    if (y < available.top())
        y = available.top();
    else if (y + h > available.bottom())
        y = available.bottom() - h;
    // A balloon as tall as the whole area would otherwise rise a pixel above it: its
    // top edge must stay reachable.
    if (y < available.top())
        y = available.top();
    return QRect(x, y, w, h);
}

QPainterPath Flyout::outline(int w, int h, bool right, int tipY)
{
    // Either side fills the width w. For w = 200 the right-hand balloon has its body from 8 to 199
    // and its tip at 0; the left-hand one has its body from 0 to 191 and its tip at 199.
    const qreal left = right ? tipLength : 0;
    const qreal body = w + left - 9;
    QPainterPath path;
    path.moveTo(left + 7, 0);
    path.lineTo(w + left - 16, 0);
    // Positive angles turn anticlockwise, so sweeps of -90 follow the path, which runs clockwise
    // round corners of radius 7.
    path.arcTo(QRectF(w + left - 23, 0, 14, 14), 90, -90);
    if (!right) {
        path.lineTo(body, tipY - 8);
        path.lineTo(body + 8, tipY);
        path.lineTo(body, tipY + 8);
    }
    path.lineTo(body, h - 8);
    path.arcTo(QRectF(w + left - 23, h - 15, 14, 14), 0, -90);
    path.lineTo(left + 7, h - 1);
    path.arcTo(QRectF(left, h - 15, 14, 14), -90, -90);
    if (right) {
        path.lineTo(left, tipY + 8);
        path.lineTo(left - 8, tipY);
        path.lineTo(left, tipY - 8);
    }
    path.lineTo(left, 7);
    path.arcTo(QRectF(left, 0, 14, 14), 180, -90);
    path.closeSubpath();
    return path;
}

void Flyout::flyout(const QRect& anchor)
{
    QScreen* screen = nullptr;
    // The first corner found on a screen decides, so an anchor partly off the screen still gets
    // one.
    for (const QPoint& corner : { anchor.topLeft(), anchor.topRight(), anchor.bottomLeft(), anchor.bottomRight() }) {
        screen = QGuiApplication::screenAt(corner);
        if (screen)
            break;
    }
    if (!screen) {
        qCritical("Flyout::flyout() - Could not find screen for flyout.");
        return;
    }
    const QRect available = screen->availableGeometry();

    const int firstWidth = qMin(sizeHint().width(), available.width());
    const bool right = fitsRight(anchor, available, firstWidth);
    // The tip lies outside the content, on the anchor's side.
    if (right)
        setContentsMargins(tipLength + 1, 2, 1, 2);
    else
        setContentsMargins(1, 2, tipLength + 1, 2);
    updateGeometry();

    // The margins just set count toward the hint, so it is read again.
    const QSize hint = sizeHint();
    const QSize size(qMin(hint.width(), available.width()), qMin(hint.height(), available.height()));
    const QRect geometry = placement(anchor, available, size, right);
    move(geometry.topLeft());
    resize(geometry.size());

    const int centreY = anchor.top() + anchor.height() / 2;
    // The tip is measured from where placement put the balloon, so it still points at the anchor's
    // centre after a shift: centre 110 and top 90 give 20.
    const QPainterPath path = outline(size.width(), size.height(), right, centreY - geometry.y());

    QBitmap mask(sizeHint());
    mask.clear();
    {
        // The inner block ends the painter before the bitmap is used as the mask.
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::color1, 1, Qt::SolidLine));
        painter.setBrush(QBrush(Qt::color1, Qt::SolidPattern));
        painter.drawPath(path);
    }
    setMask(mask);

    QPixmap balloon(size);
    balloon.fill(Qt::transparent);
    {
        QPainter painter(&balloon);
        painter.setPen(QPen(QColor(StyleManager::varValue(QStringLiteral("color_page_border"))), 1, Qt::SolidLine));
        painter.setBrush(QBrush(palette().color(QPalette::Window), Qt::SolidPattern));
        painter.drawPath(path);
    }
    m_balloon = balloon;

    if (m_autoClose)
        m_closeTimerId = startTimer(closeAfterMs, Qt::CoarseTimer);
    show();
}

void Flyout::timerEvent(QTimerEvent* event)
{
    if (m_closeTimerId == -1 || event->timerId() != m_closeTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // startTimer repeats, so the timer is stopped at its first tick, whether or not the flyout
    // closes now.
    killTimer(m_closeTimerId);
    m_closeTimerId = -1;
    // A flyout the user is pointing at stays until clicked or replaced.
    if (testAttribute(Qt::WA_UnderMouse))
        return;
    close();
}

void Flyout::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_balloon);
}

void Flyout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}
