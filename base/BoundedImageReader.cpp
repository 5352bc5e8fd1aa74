#include "base/BoundedImageReader.h"

#include "base/SelfContainedSvg.h"

#include <QBuffer>
#include <QImageReader>

BoundedImageReader::Result BoundedImageReader::read(const QByteArray& data, qint64 maxPixels)
{
    Result result;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The format is told once and the reader held to it, so that what is read as a raster
    // picture here is never read as an SVG document, unrewritten, later.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "svg" || format == "svgz") {
        // Even its size is read by drawing it, and drawing it opens what it names.
        const SelfContainedSvg::Result svg = SelfContainedSvg::contain(data, format == "svgz", maxPixels);
        if (!svg.error.isEmpty()) {
            result.error = svg.error;
            return result;
        }
        buffer.close();
        buffer.setData(svg.svg);
        buffer.open(QIODevice::ReadOnly);
    }
    QImageReader reader(&buffer, format == "svgz" ? QByteArray("svg") : format);
    reader.setAutoDetectImageFormat(false);
    result.declaredSize = reader.size();
    if (!result.declaredSize.isValid()) {
        result.error = reader.errorString();
        return result;
    }
    if (qint64(result.declaredSize.width()) * result.declaredSize.height() > maxPixels) {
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
