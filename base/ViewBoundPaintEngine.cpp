#include "base/ViewBoundPaintEngine.h"

#include <QImage>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTextItem>

#include <cmath>

namespace {

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

QRectF boundsOf(const QPointF* points, int count)
{
    if (count <= 0)
        return QRectF();
    qreal left = points[0].x();
    qreal right = left;
    qreal top = points[0].y();
    qreal bottom = top;
    for (int i = 1; i < count; ++i) {
        left = qMin(left, points[i].x());
        right = qMax(right, points[i].x());
        top = qMin(top, points[i].y());
        bottom = qMax(bottom, points[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

ViewBoundPaintEngine::ViewBoundPaintEngine(QImage* image)
    : QPaintEngine(QPaintEngine::AllFeatures)
    , m_image(image)
    , m_cutTo(QRectF(image->rect()).adjusted(-2, -2, 2, 2))
    , m_near(QRectF(image->rect()).adjusted(-Margin, -Margin, Margin, Margin))
{
}

ViewBoundPaintEngine::~ViewBoundPaintEngine() = default;

bool ViewBoundPaintEngine::begin(QPaintDevice*)
{
    m_shapesCut = 0;
    return m_target.begin(m_image);
}

bool ViewBoundPaintEngine::end()
{
    return m_target.end();
}

void ViewBoundPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags dirty = state.state();
    // The transform first: a clip is set in the coordinates of the transform it comes with.
    if (dirty & DirtyTransform) {
        m_transform = state.transform();
        m_target.setTransform(m_transform);
    }
    if (dirty & DirtyPen) {
        m_pen = state.pen();
        m_target.setPen(m_pen);
    }
    if (dirty & DirtyBrush) {
        m_brush = state.brush();
        m_target.setBrush(m_brush);
    }
    if (dirty & DirtyBrushOrigin)
        m_target.setBrushOrigin(state.brushOrigin());
    if (dirty & DirtyBackground)
        m_target.setBackground(state.backgroundBrush());
    if (dirty & DirtyBackgroundMode)
        m_target.setBackgroundMode(state.backgroundMode());
    if (dirty & DirtyFont)
        m_target.setFont(state.font());
    if (dirty & DirtyHints) {
        m_target.setRenderHints(m_target.renderHints() & ~state.renderHints(), false);
        m_target.setRenderHints(state.renderHints(), true);
    }
    if (dirty & DirtyCompositionMode)
        m_target.setCompositionMode(state.compositionMode());
    if (dirty & DirtyOpacity)
        m_target.setOpacity(state.opacity());
    if (dirty & DirtyClipRegion)
        m_target.setClipRegion(state.clipRegion(), state.clipOperation());
    if (dirty & DirtyClipPath)
        m_target.setClipPath(state.clipPath(), state.clipOperation());
    if (dirty & DirtyClipEnabled)
        m_target.setClipping(state.isClipEnabled());
}

qreal ViewBoundPaintEngine::penReach() const
{
    qreal half = qMax<qreal>(m_pen.widthF(), m_pen.isCosmetic() ? 1 : 0) / 2;
    if (!m_pen.isCosmetic()) {
        // At least the longest a unit of the painter's coordinates becomes in pixels.
        half *= std::sqrt(m_transform.m11() * m_transform.m11() + m_transform.m12() * m_transform.m12()
                          + m_transform.m21() * m_transform.m21() + m_transform.m22() * m_transform.m22());
    }
    // A miter reaches the miter limit times half the width from its corner, a square cap
    // the diagonal of half the width; a pixel more for antialiasing.
    const qreal joins = m_pen.joinStyle() == Qt::MiterJoin || m_pen.joinStyle() == Qt::SvgMiterJoin
        ? qMax<qreal>(m_pen.miterLimit(), 1)
        : 1;
    return half * qMax<qreal>(joins, M_SQRT2) + 1;
}

bool ViewBoundPaintEngine::staysNear(const QRectF& bounds, bool stroked) const
{
    // Pictures never draw in perspective; such a transform is left to the painter.
    if (m_transform.type() == QTransform::TxProject)
        return true;
    const qreal reach = stroked && m_pen.style() != Qt::NoPen ? penReach() : 1;
    return m_near.contains(m_transform.mapRect(bounds).adjusted(-reach, -reach, reach, reach));
}

void ViewBoundPaintEngine::fillCut(const QPainterPath& pixels, const QBrush& brush, const QTransform& toPainter)
{
    QPainterPath image;
    image.addRect(m_cutTo);
    // Cut to a rectangle, a path keeps its fill rule, and every point inside the rectangle
    // keeps its winding.
    const QPainterPath inside = pixels.intersected(image);
    if (inside.isEmpty())
        return;
    m_target.setPen(Qt::NoPen);
    m_target.setBrush(brush);
    m_target.drawPath(toPainter.map(inside));
    m_target.setPen(m_pen);
    m_target.setBrush(m_brush);
}

bool ViewBoundPaintEngine::prepareCut(const QRectF& bounds, QTransform* toPainter)
{
    if (!isFinite(m_transform.mapRect(bounds)))
        return false;
    bool invertible = false;
    *toPainter = m_transform.inverted(&invertible);
    // A transform that cannot be undone flattens the shape to a line or a point.
    if (!invertible)
        return false;
    ++m_shapesCut;
    return true;
}

void ViewBoundPaintEngine::drawCut(const QPainterPath& path, bool filled)
{
    QTransform toPainter;
    if (!prepareCut(path.controlPointRect(), &toPainter))
        return;
    if (filled && m_brush.style() != Qt::NoBrush)
        fillCut(m_transform.map(path), m_brush, toPainter);
    if (m_pen.style() == Qt::NoPen)
        return;
    if (m_pen.style() != Qt::SolidLine) {
        // Qt draws only the dashes that reach the image.
        m_target.setBrush(Qt::NoBrush);
        m_target.drawPath(path);
        m_target.setBrush(m_brush);
        return;
    }
    QPainterPathStroker stroker(m_pen);
    QPainterPath outline;
    if (m_pen.isCosmetic()) {
        // Its width is in pixels, whatever the transform.
        stroker.setWidth(qMax<qreal>(m_pen.widthF(), 1));
        outline = stroker.createStroke(m_transform.map(path));
    } else {
        outline = m_transform.map(stroker.createStroke(path));
    }
    fillCut(outline, m_pen.brush(), toPainter);
}

void ViewBoundPaintEngine::drawPath(const QPainterPath& path)
{
    if (staysNear(path.controlPointRect(), true))
        m_target.drawPath(path);
    else
        drawCut(path, true);
}

void ViewBoundPaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode)
{
    if (staysNear(boundsOf(points, pointCount), true)) {
        if (mode == PolylineMode)
            m_target.drawPolyline(points, pointCount);
        else
            m_target.drawPolygon(points, pointCount, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        return;
    }
    if (pointCount <= 0)
        return;
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < pointCount; ++i)
        path.lineTo(points[i]);
    if (mode != PolylineMode)
        path.closeSubpath();
    drawCut(path, mode != PolylineMode);
}

void ViewBoundPaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        if (staysNear(rects[i], true)) {
            m_target.drawRect(rects[i]);
        } else {
            QPainterPath path;
            path.addRect(rects[i]);
            drawCut(path, true);
        }
    }
}

void ViewBoundPaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i) {
        const QPointF ends[2] = { lines[i].p1(), lines[i].p2() };
        drawPolygon(ends, 2, PolylineMode);
    }
}

void ViewBoundPaintEngine::drawEllipse(const QRectF& rect)
{
    if (staysNear(rect, true)) {
        m_target.drawEllipse(rect);
    } else {
        QPainterPath path;
        path.addEllipse(rect);
        drawCut(path, true);
    }
}

void ViewBoundPaintEngine::drawPoints(const QPointF* points, int pointCount)
{
    m_target.drawPoints(points, pointCount);
}

void ViewBoundPaintEngine::drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source)
{
    m_target.drawPixmap(rect, pixmap, source);
}

void ViewBoundPaintEngine::drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                                     Qt::ImageConversionFlags flags)
{
    m_target.drawImage(rect, image, source, flags);
}

void ViewBoundPaintEngine::drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset)
{
    m_target.drawTiledPixmap(rect, pixmap, offset);
}

void ViewBoundPaintEngine::drawTextItem(const QPointF& at, const QTextItem& item)
{
    const QRectF bounds(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    if (staysNear(bounds, false)) {
        m_target.drawTextItem(at, item);
        return;
    }
    // Letters far outside the image, or large enough to reach far past it: their outlines,
    // filled as the pen fills text, cut to the image.
    QPainterPath letters;
    letters.addText(at, item.font(), item.text());
    QTransform toPainter;
    if (prepareCut(letters.controlPointRect(), &toPainter))
        fillCut(m_transform.map(letters), m_pen.brush(), toPainter);
}
