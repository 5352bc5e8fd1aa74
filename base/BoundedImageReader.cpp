#include "base/BoundedImageReader.h"

#include <QBuffer>
#include <QImageReader>

BoundedImageReader::Result BoundedImageReader::read(const QByteArray& data, qint64 maxPixels)
{
    Result result;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
