#pragma once

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTransform>

class QImage;

// Paints on an image what a painter draws, with every shape that reaches far outside the
// image cut to the image first. Qt's rasterizer walks each edge of a shape over its whole
// height, once for every band of the image it fills, and cuts a shape to the image only
// past 32,767 pixels: a shape whose edges run thousands of pixels outside a picture costs
// as much more as its edges are longer than the picture. Cut to the image, it costs what
// its part inside costs.
//
// A shape that stays within Margin pixels of the image is handed on as it came, so that
// what real pictures draw is drawn exactly as before. A shape that reaches further is
// handed on as its area inside the image: a fill cut to the image, a solid stroke as the
// area of its outline cut alike; what lies inside the image is unchanged. A dashed stroke
// is handed on as it came: Qt draws only the dashes that reach the image. Images and text
// are handed on as they came, text far outside as the outline of its letters.
class ViewBoundPaintEngine : public QPaintEngine
{
public:
    // How far outside the image a shape may reach and still be handed on as it came.
    static constexpr qreal Margin = 16;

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

    QImage* m_image;
    QPainter m_target;
    // The image, grown by a pixel or two so that the edges a cut adds lie outside it.
    QRectF m_cutTo;
    QRectF m_near;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    int m_shapesCut = 0;
};
