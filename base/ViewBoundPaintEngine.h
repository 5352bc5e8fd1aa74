#pragma once

#include "base/RasterWork.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QList>

class QImage;

// Paints on an image what a painter draws, with every shape that reaches far outside the
// image cut to the image first. Qt's rasterizer walks each edge of a shape over its whole
// height, once for every band of the image it fills, and cuts a shape to the image only
// past 32,767 pixels: a shape whose edges run thousands of pixels outside a picture costs
// as much more as its edges are longer than the picture. Cut to the image, it costs what
// its part inside costs.
//
// A shape that stays within Margin pixels of the image is handed on as it came, so that
// what real pictures draw is drawn exactly as before; a rounded rectangle, which a painter
// hands a paint engine of its own as a path, is handed on as the rounded rectangle it was. A shape that reaches further
// is handed on as its area inside the image: a fill cut to the image, a solid stroke as the area of its outline cut
// alike; what lies inside the image is unchanged. A dashed stroke is handed on as it came: Qt draws only the dashes
// that reach the image. Images and text are handed on as they came, text far outside as the outline of its letters.
//
// Inside the image Qt's rasterizer costs as much again: it keeps the cells of a shape's
// outline in a pool of a few thousand, and walks every edge of the shape once for each band
// of rows whose cells fill the pool, and it finds each cell of a row by walking that row's
// cells, so that a shape whose edges cross many rows costs the square of their count, and
// one whose edges cross each row many times the square of that (3 KB of a zigzag of 200
// legs filled through 4,096 rows: 12 s; 4 KB of 500 legs through 900 rows stroked 2 pixels
// wide: 9 s; 19 KB of 2,000 such legs filled, cut in bands of rows only: 2 s). A fill or a wide stroke
// whose edges cross more than RowsFilledWhole rows in all is handed on in tiles, each its
// part of the shape cut at the tile's edges, so that it costs what the rows it crosses cost;
// the shapes of real pictures, which cross far fewer, are handed on as they came (a shape
// as tall as the largest picture, an edge on each side, is handed on whole).
class ViewBoundPaintEngine : public QPaintEngine
{
public:
    // How far outside the image a shape may reach and still be handed on as it came.
    static constexpr qreal Margin = 16;
    // The rows a shape's edges may cross, added up, and the cells its rows may walk (the rows
    // crossed times the edges crossing each row), and still be handed on whole.
    static constexpr qreal RowsFilledWhole = 32768;
    static constexpr qreal CellWalksWhole = 1 << 24;
    // Whether a shape whose edges cross these many rows in all, within this height, is costly
    // enough to be handed on in tiles.
    static bool isCostly(qreal rows, qreal height);
    // A shape that crosses more is cut into tiles: a tile is halved across its rows while its
    // part crosses more than RowsInATile rows, then along them while that part crosses each
    // of its rows more than EdgesInARow times, down to tiles of LeastTileSide pixels a side.
    static constexpr qreal RowsInATile = 4096;
    static constexpr qreal EdgesInARow = 32;
    static constexpr int LeastTileSide = 4;
    // The most dashes a wide stroke is drawn with: Qt's stroker makes an outline of each, so
    // that 4 KB of a path across its picture, dashed every pixel, took 2.6 s. A stroke of more
    // is drawn solid, in tiles (a real dashed line of as many is tens of thousands of pixels
    // long).
    static constexpr qreal DashesOutlined = 10000;

    explicit ViewBoundPaintEngine(QImage* image);
    ~ViewBoundPaintEngine() override;

    bool begin(QPaintDevice* device) override;
    bool end() override;
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override;

    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawRects(const QRectF* rects, int rectCount) override;
    void drawLines(const QLineF* lines, int lineCount) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPoints(const QPointF* points, int pointCount) override;
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override;
    void drawTextItem(const QPointF& at, const QTextItem& item) override;

    // How many shapes were cut to the image since begin().
    int shapesCut() const { return m_shapesCut; }
    // What filling the shapes drawn since begin() costs Qt's rasterizer: as they were drawn,
    // and as this engine handed them on, cut or in tiles.
    const RasterWork& asked() const { return m_asked; }
    const RasterWork& handedOn() const { return m_handedOn; }

private:
    // Whether a shape within these bounds (in the painter's coordinates), stroked with the
    // pen when stroked, stays within Margin of the image.
    bool staysNear(const QRectF& bounds, bool stroked) const;
    // How far the pen's stroke reaches from the line it follows, in pixels.
    qreal penReach() const;
    // The transform from pixels back to the painter's coordinates for a shape of these
    // bounds that is cut; false when nothing of the shape can show.
    bool prepareCut(const QRectF& bounds, QTransform* toPainter);
    // Fills and strokes the path as the painter's pen and brush ask, cut to the image.
    void drawCut(const QPainterPath& path, bool filled);
    // Fills the area (in pixels) with the brush, its part inside the image.
    void fillCut(const QPainterPath& pixels, const QBrush& brush, const QTransform& toPainter);
    // Fills the area (in pixels) with the brush, whole or, when its edges cross many rows, in
    // tiles.
    void fillPixels(const QPainterPath& pixels, const QBrush& brush, const QTransform& toPainter);
    // Fills the polygons' area (in pixels) inside the tile, in smaller tiles when they cross
    // many rows or each row many times.
    void fillTiles(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& tile, const QTransform& toPainter);
    // The dashes the pen draws along the path.
    qreal dashesAlong(const QPainterPath& path) const;
    // Whether the pen is dashed and draws more than DashesOutlined dashes along the path.
    bool hasManyDashes(const QPainterPath& path) const;
    // What filling the path, or its wide stroke, costs Qt's rasterizer.
    RasterWork workOf(const QPainterPath& path, bool filled, bool stroked) const;
    // Counts the shape as drawn; when it stays near the image counts it as handed on and
    // returns true for the caller to hand it on as it came, else draws it cut and returns false.
    bool handedOnAsItCame(const QPainterPath& path, bool filled);
    // Fills the area (in pixels) as it is, counted.
    void handOnPixels(const QPainterPath& pixels, const QTransform& toPainter);
    // Strokes the path as it came, counted.
    void strokeAsItCame(const QPainterPath& path);
    // The area (in pixels) the pen covers along the path, its dashes included, but solid
    // where it has many.
    QPainterPath strokeArea(const QPainterPath& path) const;
    // Whether the pen is thin enough for Qt to draw the path's stroke as lines of a pixel,
    // whose cost is the pixels it covers.
    bool isThinPen() const;
    // Draws the path, which stays near the image, as the painter's pen and brush ask, in tiles
    // when its edges cross many rows; false, with nothing drawn, when they do not.
    bool drewInTiles(const QPainterPath& path, bool filled);

    QImage* m_image;
    QPainter m_target;
    // The image, grown by a pixel or two so that the edges a cut adds lie outside it.
    QRectF m_cutTo;
    QRectF m_near;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    int m_shapesCut = 0;
    RasterWork m_asked;
    RasterWork m_handedOn;
};
