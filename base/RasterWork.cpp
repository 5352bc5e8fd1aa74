#include "base/RasterWork.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <vector>

namespace {

// The rows from "from" to "to" (in either order) that a line between them crosses, within 0
// to rows - 1, as a range [first, last).
void rowsOf(qreal from, qreal to, int rows, int* first, int* last)
{
    const qreal top = std::floor(qMin(from, to));
    const qreal bottom = std::ceil(qMax(from, to));
    *first = int(qBound<qreal>(0, top, rows));
    *last = int(qBound<qreal>(0, bottom, rows));
}

} // namespace

RasterWork RasterWork::ofPath(const QPainterPath& path, const QTransform& toPixels, int rows, int sides)
{
    RasterWork work;
    if (path.elementCount() < 2 || rows <= 0)
        return work;
    const auto yOf = [&](const QPainterPath::Element& element) {
        const qreal y = toPixels.m12() * element.x + toPixels.m22() * element.y + toPixels.dy();
        // Far past the image, what lies beyond is the same rows.
        return std::isfinite(y) ? y : (y > 0 ? qreal(rows) : qreal(-1));
    };
    // How many edges begin and end crossing at each row the path spans, then added up row by
    // row: a small shape costs its own rows, not the image's.
    int least = rows;
    int most = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        int first = 0;
        int last = 0;
        const qreal y = yOf(path.elementAt(i));
        rowsOf(y, y, rows, &first, &last);
        least = qMin(least, first);
        most = qMax(most, qMax(first + 1, last));
    }
    most = qMin(most, rows);
    if (least >= most)
        return work;
    std::vector<qint64> starts(size_t(most - least) + 1, 0);
    const auto edge = [&](qreal from, qreal to) {
        int first = 0;
        int last = 0;
        rowsOf(from, to, rows, &first, &last);
        const qreal crossed = std::ceil(qMax(from, to)) - std::floor(qMin(from, to));
        work.outside += sides * (qint64(qMin<qreal>(crossed, 1 << 30)) - qMax(0, last - first));
        if (first >= last)
            return;
        starts[size_t(first - least)] += sides;
        starts[size_t(last - least)] -= sides;
    };
    qreal start = yOf(path.elementAt(0));
    qreal last = start;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const qreal y = yOf(element);
        if (element.isMoveTo()) {
            edge(last, start);
            start = y;
        } else {
            edge(last, y);
        }
        last = y;
    }
    edge(last, start);
    // The pixels across the shape, and one more for a shape between two.
    const QRectF bounds = toPixels.mapRect(path.controlPointRect());
    const qreal across = std::isfinite(bounds.width()) ? std::ceil(bounds.width()) + 1 : qreal(1 << 30);
    const qint64 cells = qint64(qMin<qreal>(across, 1 << 30));
    qint64 crossing = 0;
    for (size_t row = 0; row + 1 < starts.size(); ++row) {
        crossing += starts[row];
        work.crossings += crossing;
        work.walks += crossing * qMin(crossing, cells);
    }
    return work;
}

RasterWork& RasterWork::operator+=(const RasterWork& other)
{
    crossings += other.crossings;
    walks += other.walks;
    dashes += other.dashes;
    outside += other.outside;
    return *this;
}
