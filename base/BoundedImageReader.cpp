#include "base/BoundedImageReader.h"

#include "base/ImageDecodeSize.h"
#include "base/SelfContainedSvg.h"
#include "base/ViewBoundPaintDevice.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Qt's SVG reader takes a side past this for a damaged picture.
constexpr int LargestSvgSide = 0xffff;

// Draws the (self-contained) SVG picture as Qt's SVG image reader draws it, at its own size on
// a transparent image, but with every shape that reaches far outside the picture cut to it
// first (ViewBoundPaintDevice), within the bound.
void drawSvg(const QByteArray& svg, qint64 maxPixels, BoundedImageReader::Result* result)
{
    QSvgRenderer renderer;
    if (!renderer.load(svg)) {
        result->error = QStringLiteral("the picture is not a readable SVG document");
        return;
    }
    result->declaredSize = renderer.defaultSize();
    if (ImageDecodeSize::weight(result->declaredSize, result->bytesPerPixel) > maxPixels) {
        result->outcome = BoundedImageReader::Outcome::TooLarge;
        return;
    }
    const QSize size = result->declaredSize;
    if (size.isEmpty() || qMax(size.width(), size.height()) > LargestSvgSide) {
        result->error = QStringLiteral("the picture has no size that can be drawn");
        return;
    }
    QImage image(result->declaredSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        result->error = QStringLiteral("no memory for the picture");
        return;
    }
    image.fill(Qt::transparent);
    {
        ViewBoundPaintDevice device(&image);
        QPainter painter(&device);
        renderer.render(&painter);
    }
    result->image = image;
    result->outcome = BoundedImageReader::Outcome::Read;
}

} // namespace

BoundedImageReader::Result BoundedImageReader::read(const QByteArray& data, qint64 maxPixels)
{
    Result result;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The format is told once and the reader held to it, so that what is read as a raster
    // picture here is never read as an SVG document, unrewritten, later.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    result.format = format;
    const bool isSvg = format == "svg" || format == "svgz";
    if (!isSvg && !format.isEmpty() && !ImageDecodeSize::isKnown(format)) {
        result.error = QStringLiteral("pictures in the %1 format are not shown").arg(QString::fromLatin1(format));
        return result;
    }
    if (isSvg) {
        // Even its size is read by drawing it, and drawing it opens what it names.
        const SelfContainedSvg::Result svg = SelfContainedSvg::contain(data, format == "svgz", maxPixels);
        if (!svg.error.isEmpty()) {
            result.error = svg.error;
            return result;
        }
        drawSvg(svg.svg, maxPixels, &result);
        return result;
    }
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    result.declaredSize = reader.size();
    if (!result.declaredSize.isValid()) {
        result.error = reader.errorString();
        return result;
    }
    // What the decoder allocates for, which a picture holding pictures inside it can make
    // larger than what its reader declares, and at the bytes a pixel it decodes to.
    result.declaredSize = ImageDecodeSize::of(data, format, result.declaredSize);
    if (!result.declaredSize.isValid()) {
        result.error = QStringLiteral("the picture's structure cannot be read");
        return result;
    }
    result.bytesPerPixel = ImageDecodeSize::bytesPerPixel(data, format, reader.imageFormat());
    if (ImageDecodeSize::passes(data, format) > ImageDecodeSize::MaxPasses) {
        result.error = QStringLiteral("the picture is made in more than %1 passes, far more than pictures need")
                           .arg(ImageDecodeSize::MaxPasses);
        return result;
    }
    if (ImageDecodeSize::weight(result.declaredSize, result.bytesPerPixel) > maxPixels) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    result.outcome = Outcome::Read;
    return result;
}
