#include "base/BoundedImageReader.h"

#include "base/ImageDecodeSize.h"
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
    if (!isSvg) {
        // What the decoder allocates for, which a picture holding pictures inside it can
        // make larger than what its reader declares.
        result.declaredSize = ImageDecodeSize::of(data, format, result.declaredSize);
        if (!result.declaredSize.isValid()) {
            result.error = QStringLiteral("the picture's structure cannot be read");
            return result;
        }
        if (ImageDecodeSize::passes(data, format) > ImageDecodeSize::MaxPasses) {
            result.error = QStringLiteral("the picture is made in more than %1 passes, far more than pictures need")
                               .arg(ImageDecodeSize::MaxPasses);
            return result;
        }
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
