/*
 * Keeps a widget beneath its target and paints there a blurred, offset silhouette of the target's
 * visible children. An event filter on the target runs follow(), which matches geometry,
 * visibility and stacking and asks for a repaint. paintEvent() then measures the casting
 * rectangle, has picture() blur a shortened caster when the kept picture no longer fits, and draws
 * it in up to nine pieces with the flat middle stretched. The target needs a parent, since
 * stacking works only between siblings.
 */
#include "classic/PaintedDropShadow.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

QT_BEGIN_NAMESPACE
// The blur the drop-shadow graphics effect uses, exported by the widgets library; using the
// same one keeps the picture identical to the effect's.
extern Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                          int transposed);
QT_END_NAMESPACE

PaintedDropShadow::PaintedDropShadow(QWidget* target, qreal blurRadius, const QColor& color, const QPoint& offset)
    : QWidget(target->parentWidget())
    , m_target(target)
    , m_radius(blurRadius)
    , m_color(color)
    , m_offset(offset)
{
    setObjectName(target->objectName() + QStringLiteral("Shadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    follow();
}

QRect PaintedDropShadow::castingRect() const
{
    QRect united;
    for (QObject* child : m_target->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Tests for hidden, not for visible, so the children count even while the target itself is
        // off screen. Child windows are left out because their geometry is in screen coordinates.
        if (widget && !widget->isWindow() && !widget->isHidden())
            united |= widget->geometry();
    }
    return united;
}

bool PaintedDropShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaintedDropShadow::follow()
{
    const int reach = qCeil(m_radius);
    const QRect area = m_target->geometry();
    // Covers the target and the blurred shadow together. A 100x50 target at (10,10) with offset
    // (0,4) and radius 8 gives (2,6) with size 116x66.
    const QRect bounds = area.united(area.translated(m_offset).adjusted(-reach, -reach, reach, reach));
    setGeometry(bounds);
    setVisible(m_target->isVisibleTo(parentWidget()));
    stackUnder(m_target);
    // Needed even when the geometry is unchanged: the children may have moved inside the target,
    // and paintEvent() reads them afresh.
    update();
}

namespace {

// Past this distance from the caster's edges the blur leaves the shadow flat.
constexpr int FlatFrom = 48;

} // namespace

// Shortens a long caster to two flat margins and a middle of 2 or 3 pixels: 300 becomes 98, 301
// becomes 99, while 98 and less stay as they are.
int PaintedDropShadow::madeLength(int casterLength)
{
    // The same parity as the caster keeps the blur's halving on the same pixel grid.
    if (casterLength <= 2 * FlatFrom + 2)
        return casterLength;
    return 2 * FlatFrom + 2 + casterLength % 2;
}

QVector<PaintedDropShadow::Stretch> PaintedDropShadow::stretches(int casterStart, int casterLength, int total,
                                                                 int madeCasterLength)
{
    if (madeCasterLength == casterLength)
        return { { 0, total, 0, total } };
    // For a caster of 300 at 30 in a total of 360, made 98 long, head and tail are both 78. The
    // picture's column 78 fills 78 to 282, and its last 78 columns, from 80, go to 282.
    const int head = casterStart + FlatFrom;
    const int tail = total - (casterStart + casterLength - FlatFrom);
    return { { 0, head, 0, head },
             { head, 1, head, casterLength - 2 * FlatFrom },
             { casterStart + madeCasterLength - FlatFrom, tail, casterStart + casterLength - FlatFrom, tail } };
}

void PaintedDropShadow::paintEvent(QPaintEvent* event)
{
    const QRect casting = castingRect().translated(m_target->pos() - pos());
    if (casting.isEmpty())
        return;
    const QSize made(madeLength(casting.width()), madeLength(casting.height()));
    // The margins around the caster keep their full size; only the caster shrinks, so a width of
    // 360 around a caster of 300 becomes 158.
    const QSize size(width() - casting.width() + made.width(), height() - casting.height() + made.height());
    if (casting.topLeft() != m_pictureCasting.topLeft() || made != m_pictureCasting.size() || size != m_pictureSize
        || m_picture.isNull()) {
        m_pictureCasting = QRect(casting.topLeft(), made);
        m_pictureSize = size;
        m_picture = picture(m_pictureCasting, size);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QVector<Stretch> across = stretches(casting.left(), casting.width(), width(), made.width());
    const QVector<Stretch> down = stretches(casting.top(), casting.height(), height(), made.height());
    const qreal ratio = m_picture.devicePixelRatioF();
    for (const Stretch& x : across) {
        for (const Stretch& y : down) {
            const QRect to(x.to, y.to, x.toLength, y.toLength);
            if (to.isEmpty() || !event->region().intersects(to))
                continue;
            // Source rectangles count the image's device pixels, target rectangles the widget's
            // logical ones.
            const QRectF from(x.from * ratio, y.from * ratio, x.fromLength * ratio, y.fromLength * ratio);
            painter.drawImage(QRectF(to), m_picture, from);
        }
    }
}

QImage PaintedDropShadow::picture(const QRect& casting, const QSize& size) const
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(ratio);
    shape.fill(0);
    {
        // The inner block ends this painter before the blur reads the image.
        QPainter painter(&shape);
        painter.fillRect(casting.translated(m_offset), Qt::black);
    }
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(ratio);
    shadow.fill(0);
    {
        QPainter painter(&shadow);
        qt_blurImage(&painter, shape, m_radius, false, true, 0);
    }
    QPainter painter(&shadow);
    // Keeps the blurred alpha and replaces the black with the shadow colour, whose own alpha
    // scales the result.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), m_color);
    return shadow;
}
