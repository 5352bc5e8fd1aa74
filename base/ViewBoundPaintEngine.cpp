#include "base/ViewBoundPaintEngine.h"

#include <QImage>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTextItem>

#include <cmath>
#include <limits>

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

// The rows of pixels the edges of the path cross once transformed, added up; a curve counted
// by its control points, which bound it. A subpath is closed by the edge back to its start,
// as it is filled.
qreal rowsCrossed(const QPainterPath& path, const QTransform& transform = QTransform())
{
    qreal rows = 0;
    qreal start = 0;
    qreal last = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const qreal y = transform.m12() * element.x + transform.m22() * element.y;
        if (element.isMoveTo()) {
            rows += std::abs(last - start);
            start = y;
        } else {
            rows += std::abs(y - last);
        }
        last = y;
    }
    return rows + std::abs(last - start);
}

qreal rowsCrossed(const QList<QPolygonF>& polygons)
{
    qreal rows = 0;
    for (const QPolygonF& polygon : polygons) {
        for (int i = 0; i < polygon.size(); ++i)
            rows += std::abs(polygon.at(i).y() - polygon.at(i == 0 ? polygon.size() - 1 : i - 1).y());
    }
    return rows;
}

// The part of a closed polygon on one side of a line along a pixel's edge, what lies beyond
// replaced by that line: every point on the kept side keeps its winding, so that the part
// fills there what the polygon fills, under either fill rule. The line is the row edge at
// "at" (a column's when across), and the side kept the one before it (after it when after).
// Empty when nothing is kept.
QPolygonF keptSide(const QPolygonF& polygon, qreal at, bool across, bool after)
{
    const auto along = [across](const QPointF& point) { return across ? point.x() : point.y(); };
    const auto kept = [&](const QPointF& point) { return after ? along(point) >= at : along(point) <= at; };
    QPolygonF side;
    bool crossed = false;
    bool beyond = false;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& from = polygon.at(i == 0 ? polygon.size() - 1 : i - 1);
        const QPointF& to = polygon.at(i);
        if (kept(to) != kept(from)) {
            crossed = true;
            const QPointF step = to - from;
            const qreal share = (at - along(from)) / (along(to) - along(from));
            side.append(across ? QPointF(at, from.y() + step.y() * share) : QPointF(from.x() + step.x() * share, at));
        }
        if (kept(to))
            side.append(to);
        else
            beyond = true;
    }
    if (!beyond)
        return polygon;
    // A polygon wholly beyond, or touching the line only, fills nothing on this side.
    return crossed && side.size() >= 3 ? side : QPolygonF();
}

QPainterPath polygonPath(const QPointF* points, int count, QPaintEngine::PolygonDrawMode mode)
{
    QPainterPath path;
    path.setFillRule(mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    if (mode != QPaintEngine::PolylineMode)
        path.closeSubpath();
    return path;
}

// The decimal of at most nine digits nearest to the value, when it lies a few units in the last
// place from it, else the value.
qreal nearDecimal(qreal value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    const int places = qBound(0, 8 - int(std::floor(std::log10(std::abs(value)))), 22);
    // A power of ten to 22 is exact, and the quotient the double nearest the decimal.
    const qreal scale = std::pow(10.0, places);
    const qreal decimal = std::round(value * scale) / scale;
    return std::abs(decimal - value) <= 1e-12 * std::abs(value) ? decimal : value;
}

// Whether the path is a rounded rectangle as a painter that draws through this engine makes
// one (QPainterPath::addRoundedRect), and which: its rectangle and its corners' radii. The
// path's points were worked out from the rectangle and radii the painter was given, to a few
// units in the last place; those, given in decimals as pictures give them, are found again
// as such, since the rasterizer can tell a side a unit in the last place off.
bool isRoundedRect(const QPainterPath& path, QRectF* rect, qreal* xRadius, qreal* yRadius)
{
    // A start on the left side, then four corners of a curve each, with the sides between them
    // that are not empty, and the line back to the start unless it is empty.
    if (path.elementCount() < 13 || path.elementCount() > 17 || !path.elementAt(1).isCurveTo())
        return false;
    const QRectF corners = path.controlPointRect();
    *rect = QRectF(nearDecimal(corners.left()), nearDecimal(corners.top()), nearDecimal(corners.width()),
                   nearDecimal(corners.height()));
    *xRadius = nearDecimal(path.elementAt(3).x - corners.left());
    *yRadius = nearDecimal(path.elementAt(0).y - corners.top());
    if (!(*xRadius > 0 && *yRadius > 0 && rect->width() > 0 && rect->height() > 0))
        return false;
    QPainterPath made;
    made.addRoundedRect(*rect, *xRadius, *yRadius);
    if (made.elementCount() != path.elementCount())
        return false;
    // The same points, to a far smaller part of a pixel than the rasterizer sees.
    const qreal near = 1e-9 * qMax(rect->width(), rect->height());
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i);
        const QPainterPath::Element b = made.elementAt(i);
        if (a.type != b.type || std::abs(a.x - b.x) > near || std::abs(a.y - b.y) > near)
            return false;
    }
    return true;
}

} // namespace

bool ViewBoundPaintEngine::isCostly(qreal rows, qreal height)
{
    // Each edge crossing a row walks the cells the row already holds: about as many as the
    // edges that cross each row.
    return rows > RowsFilledWhole || rows * rows / qMax<qreal>(height, 1) > CellWalksWhole;
}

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
    m_asked = RasterWork();
    m_handedOn = RasterWork();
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
    if (!inside.isEmpty())
        fillPixels(inside, brush, toPainter);
}

void ViewBoundPaintEngine::fillPixels(const QPainterPath& pixels, const QBrush& brush, const QTransform& toPainter)
{
    m_target.setPen(Qt::NoPen);
    m_target.setBrush(brush);
    if (!isCostly(rowsCrossed(pixels), pixels.controlPointRect().height()))
        handOnPixels(pixels, toPainter);
    else
        fillTiles(pixels.toSubpathPolygons(), pixels.fillRule(), pixels.controlPointRect().toAlignedRect(), toPainter);
    m_target.setPen(m_pen);
    m_target.setBrush(m_brush);
}

void ViewBoundPaintEngine::fillTiles(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& tile,
                                     const QTransform& toPainter)
{
    if (polygons.isEmpty())
        return;
    const qreal rows = rowsCrossed(polygons);
    // Cut across its rows while the tile's part crosses many, then along them while it crosses
    // each of its rows many times.
    const bool cutRows = rows > RowsInATile && tile.height() >= 2 * LeastTileSide;
    const bool cutColumns = !cutRows && rows > EdgesInARow * tile.height() && tile.width() >= 2 * LeastTileSide;
    if (!cutRows && !cutColumns) {
        QPainterPath part;
        part.setFillRule(rule);
        for (const QPolygonF& polygon : polygons) {
            part.addPolygon(polygon);
            part.closeSubpath();
        }
        handOnPixels(part, toPainter);
        return;
    }
    // Cut on a pixel's edge, each half covers its pixels as the whole shape covers them.
    const int middle = cutRows ? tile.top() + tile.height() / 2 : tile.left() + tile.width() / 2;
    QList<QPolygonF> before;
    QList<QPolygonF> after;
    for (const QPolygonF& polygon : polygons) {
        QPolygonF part = keptSide(polygon, middle, cutColumns, false);
        if (!part.isEmpty())
            before.append(part);
        part = keptSide(polygon, middle, cutColumns, true);
        if (!part.isEmpty())
            after.append(part);
    }
    if (cutRows) {
        fillTiles(before, rule, QRect(QPoint(tile.left(), tile.top()), QPoint(tile.right(), middle - 1)), toPainter);
        fillTiles(after, rule, QRect(QPoint(tile.left(), middle), tile.bottomRight()), toPainter);
    } else {
        fillTiles(before, rule, QRect(tile.topLeft(), QPoint(middle - 1, tile.bottom())), toPainter);
        fillTiles(after, rule, QRect(QPoint(middle, tile.top()), tile.bottomRight()), toPainter);
    }
}

bool ViewBoundPaintEngine::isThinPen() const
{
    // Qt draws a pen of a pixel or less as lines, whatever the shape's edges.
    return penReach() <= 1.5;
}

qreal ViewBoundPaintEngine::dashesAlong(const QPainterPath& path) const
{
    // A cosmetic pen's dashes are in pixels, whatever the transform; another's in the
    // painter's units, as its width.
    const qreal width = qMax<qreal>(m_pen.widthF(), 1);
    qreal period = 0;
    for (const qreal dash : m_pen.dashPattern())
        period += qMax<qreal>(dash, 0) * width;
    const qreal length = m_pen.isCosmetic() ? m_transform.map(path).length() : path.length();
    return period > 0 ? length / period : std::numeric_limits<qreal>::infinity();
}

bool ViewBoundPaintEngine::hasManyDashes(const QPainterPath& path) const
{
    if (m_pen.style() == Qt::SolidLine || m_pen.style() == Qt::NoPen)
        return false;
    return !(dashesAlong(path) <= DashesOutlined);
}

QPainterPath ViewBoundPaintEngine::strokeArea(const QPainterPath& path) const
{
    QPainterPathStroker stroker(m_pen);
    if (hasManyDashes(path))
        stroker.setDashPattern(Qt::SolidLine);
    if (m_pen.isCosmetic()) {
        // Its width is in pixels, whatever the transform.
        stroker.setWidth(qMax<qreal>(m_pen.widthF(), 1));
        return stroker.createStroke(m_transform.map(path));
    }
    return m_transform.map(stroker.createStroke(path));
}

bool ViewBoundPaintEngine::drewInTiles(const QPainterPath& path, bool filled)
{
    const bool fill = filled && m_brush.style() != Qt::NoBrush;
    const bool stroke = m_pen.style() != Qt::NoPen;
    if (m_transform.type() == QTransform::TxProject || (!fill && (!stroke || isThinPen())))
        return false;
    // A wide pen's stroke crosses the rows its path crosses on both sides of it.
    const qreal rows = rowsCrossed(path, m_transform);
    const qreal height = m_transform.mapRect(path.controlPointRect()).height();
    const bool fillInTiles = fill && isCostly(rows, height);
    const bool strokeInTiles = stroke && !isThinPen() && (isCostly(2 * rows, height) || hasManyDashes(path));
    bool invertible = false;
    const QTransform toPainter = m_transform.inverted(&invertible);
    if ((!fillInTiles && !strokeInTiles) || !invertible)
        return false;
    if (fillInTiles) {
        m_asked += workOf(path, true, false);
        fillPixels(m_transform.map(path), m_brush, toPainter);
    } else if (fill) {
        const RasterWork work = workOf(path, true, false);
        m_asked += work;
        m_handedOn += work;
        m_target.fillPath(path, m_brush);
    }
    if (strokeInTiles) {
        const QPainterPath area = strokeArea(path);
        // What Qt would have filled: the stroke's outline, or, dashed, the outline of each dash.
        m_asked += hasManyDashes(path) ? workOf(path, false, true)
                                       : RasterWork::ofPath(area, QTransform(), m_image->height());
        fillPixels(area, m_pen.brush(), toPainter);
    } else if (stroke) {
        m_asked += workOf(path, false, true);
        strokeAsItCame(path);
    }
    return true;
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
        strokeAsItCame(path);
        return;
    }
    fillCut(strokeArea(path), m_pen.brush(), toPainter);
}

void ViewBoundPaintEngine::drawPath(const QPainterPath& path)
{
    if (!staysNear(path.controlPointRect(), true)) {
        m_asked += workOf(path, true, true);
        drawCut(path, true);
        return;
    }
    if (drewInTiles(path, true))
        return;
    const RasterWork work = workOf(path, true, true);
    m_asked += work;
    m_handedOn += work;
    // A painter hands this engine a rounded rectangle as a path whose corners it draws a
    // little otherwise than Qt draws a rounded rectangle: it is handed on as one.
    QRectF rect;
    qreal xRadius = 0;
    qreal yRadius = 0;
    if (isRoundedRect(path, &rect, &xRadius, &yRadius))
        m_target.drawRoundedRect(rect, xRadius, yRadius);
    else
        m_target.drawPath(path);
}

void ViewBoundPaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode)
{
    if (pointCount <= 0)
        return;
    const QPainterPath path = polygonPath(points, pointCount, mode);
    if (staysNear(boundsOf(points, pointCount), true)) {
        if (drewInTiles(path, mode != PolylineMode))
            return;
        const RasterWork work = workOf(path, mode != PolylineMode, true);
        m_asked += work;
        m_handedOn += work;
        if (mode == PolylineMode)
            m_target.drawPolyline(points, pointCount);
        else if (mode == ConvexMode)
            m_target.drawConvexPolygon(points, pointCount);
        else
            m_target.drawPolygon(points, pointCount, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        return;
    }
    m_asked += workOf(path, mode != PolylineMode, true);
    drawCut(path, mode != PolylineMode);
}

void ViewBoundPaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        QPainterPath path;
        path.addRect(rects[i]);
        if (handedOnAsItCame(path, true))
            m_target.drawRect(rects[i]);
    }
}

void ViewBoundPaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i) {
        const QPointF ends[2] = { lines[i].p1(), lines[i].p2() };
        // A line near the image is handed on as a line, which Qt draws otherwise than a path
        // of two points.
        if (handedOnAsItCame(polygonPath(ends, 2, PolylineMode), false))
            m_target.drawLine(lines[i]);
    }
}

void ViewBoundPaintEngine::drawEllipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    if (handedOnAsItCame(path, true))
        m_target.drawEllipse(rect);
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

RasterWork ViewBoundPaintEngine::workOf(const QPainterPath& path, bool filled, bool stroked) const
{
    RasterWork work;
    if (filled && m_brush.style() != Qt::NoBrush)
        work += RasterWork::ofPath(path, m_transform, m_image->height());
    // A thin pen is drawn as lines, not filled as an outline.
    if (stroked && m_pen.style() != Qt::NoPen && !isThinPen()) {
        // The outline has an edge on each side of the path's.
        work += RasterWork::ofPath(path, m_transform, m_image->height(), 2);
        if (m_pen.style() != Qt::SolidLine)
            work.dashes += qint64(qMin<qreal>(dashesAlong(path), std::numeric_limits<qint32>::max()));
    }
    return work;
}

bool ViewBoundPaintEngine::handedOnAsItCame(const QPainterPath& path, bool filled)
{
    const RasterWork work = workOf(path, filled, true);
    m_asked += work;
    if (!staysNear(path.controlPointRect(), true)) {
        drawCut(path, filled);
        return false;
    }
    m_handedOn += work;
    return true;
}

void ViewBoundPaintEngine::handOnPixels(const QPainterPath& pixels, const QTransform& toPainter)
{
    m_handedOn += RasterWork::ofPath(pixels, QTransform(), m_image->height());
    m_target.drawPath(toPainter.map(pixels));
}

void ViewBoundPaintEngine::strokeAsItCame(const QPainterPath& path)
{
    m_handedOn += workOf(path, false, true);
    m_target.setBrush(Qt::NoBrush);
    m_target.drawPath(path);
    m_target.setBrush(m_brush);
}
