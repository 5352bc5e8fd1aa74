#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// A frameless pop-up balloon beside an anchor rectangle, with a pointed tip toward it.
// A subclass fills the widget with a layout and calls flyout() with the anchor in global
// coordinates; the base chooses the screen and the side, places, shapes and paints the
// balloon, and closes it (deleting it) after five seconds when asked to.
class Flyout : public QWidget
{
    Q_OBJECT
public:
    // Every flyout is a top-level pop-up deleted on close; autoClose starts the close
    // timer when the flyout is shown.
    Flyout(QWidget* parent, bool autoClose);
    ~Flyout() override;

    // Places, shapes and shows the flyout beside the anchor. An anchor on no screen is
    // logged and the flyout stays hidden.
    void flyout(const QRect& anchor);

    // Id of the running close timer, -1 when there is none.
    int closeTimerId() const { return m_closeTimerId; }
    const QPixmap& balloon() const { return m_balloon; }

    // Whether a flyout of the given width goes to the right of the anchor within the
    // available area (the tip takes 8 pixels; the room must be strictly larger).
    static bool fitsRight(const QRect& anchor, const QRect& available, int width);
    // The flyout's rectangle of the given size beside the anchor: vertically centred on
    // the anchor and kept within the available area's top and bottom, never moved
    // sideways.
    static QRect placement(const QRect& anchor, const QRect& available, const QSize& size, bool right);
    // The balloon outline in widget coordinates, its tip at height tipY on the anchor's side.
    static QPainterPath outline(int width, int height, bool right, int tipY);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_balloon;
    int m_closeTimerId = -1;
    bool m_autoClose;
};
