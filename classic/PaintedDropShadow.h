#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <QWidget>

// A drop shadow under a widget, drawn by a sibling placed beneath it. The shadow is the
// blurred outline of the widget's visible children (the parts that paint), made once per
// size and painted from that picture: the look of a drop-shadow graphics effect with the
// same radius, colour and offset, without re-rendering and blurring the whole widget on
// every repaint inside it (a caret blink, a keystroke, a hover).
class PaintedDropShadow : public QWidget
{
public:
    PaintedDropShadow(QWidget* target, qreal blurRadius, const QColor& color, const QPoint& offset);

    qreal blurRadius() const { return m_radius; }
    QColor color() const { return m_color; }
    QPoint offset() const { return m_offset; }

    // The shape casting the shadow, in the target's coordinates.
    QRect castingRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One axis of the picture: stretches of the made picture drawn onto stretches of the
    // widget (a single column or row of the flat middle drawn across the middle).
    struct Stretch
    {
        int from;
        int fromLength;
        int to;
        int toLength;
    };
    static QVector<Stretch> stretches(int casterStart, int casterLength, int total, int madeCasterLength);
    static int madeLength(int casterLength);

    void follow();
    QImage picture(const QRect& casting, const QSize& size) const;

    QWidget* m_target;
    qreal m_radius;
    QColor m_color;
    QPoint m_offset;
    // The shadow of a caster no larger than its corners and edges need: a page is as large
    // as its longest page of fields, and blurring it whole would cost what the effect did.
    QImage m_picture;
    QRect m_pictureCasting;
    QSize m_pictureSize;
};
