#include "base/SelfContainedSvg.h"

#include "base/ImageDecodeSize.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace {

// Ends the zlib stream on every way out.
struct GzipStream
{
    z_stream stream {};
    bool open = false;
    ~GzipStream()
    {
        if (open)
            inflateEnd(&stream);
    }
};

bool gunzip(const QByteArray& bytes, QByteArray* out, QString* error)
{
    GzipStream zs;
    // 16 more than the largest window: a gzip header and trailer around the stream.
    if (inflateInit2(&zs.stream, 15 + 16) != Z_OK) {
        *error = QStringLiteral("the compressed picture cannot be inflated");
        return false;
    }
    zs.open = true;
    z_stream& stream = zs.stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    constexpr int step = 64 * 1024;
    const qint64 limit = qMin<qint64>(
        SelfContainedSvg::MaxBytes,
        qMax<qint64>(SelfContainedSvg::LeastInflatedBytes, qint64(SelfContainedSvg::InflatedPerByte) * bytes.size()));
    for (;;) {
        if (out->size() > SelfContainedSvg::MaxBytes - step) {
            *error
                = QStringLiteral("the compressed picture inflates past %1 MiB").arg(SelfContainedSvg::MaxBytes >> 20);
            return false;
        }
        if (out->size() > limit) {
            *error = QStringLiteral("the compressed picture inflates to more than %1 times its size")
                         .arg(SelfContainedSvg::InflatedPerByte);
            return false;
        }
        const int produced = out->size();
        out->resize(produced + step);
        stream.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
        stream.avail_out = step;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out->resize(produced + step - int(stream.avail_out));
        if (rc == Z_STREAM_END)
            return true;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (stream.avail_out > 0 && stream.avail_in == 0)) {
            *error = QStringLiteral("the compressed picture is damaged or cut short");
            return false;
        }
    }
}

bool isReference(const QStringRef& name)
{
    return name == QLatin1String("href") || name.endsWith(QLatin1String(":href"));
}

// An element as the SVG reader knows it: by its local name, whatever its prefix and
// namespace ("s:image" is drawn as an image, with the SVG namespace bound to "s" or not).
bool isElement(const QXmlStreamReader& reader, const char* element)
{
    return reader.name() == QLatin1String(element);
}

// CSS text with every url() that names no part of the picture replaced by none, and every
// @import taken out.
QString withoutOutsideUrls(const QString& css)
{
    QString out;
    out.reserve(css.size());
    int at = 0;
    while (at < css.size()) {
        const int url = css.indexOf(QLatin1String("url("), at, Qt::CaseInsensitive);
        const int import = css.indexOf(QLatin1String("@import"), at, Qt::CaseInsensitive);
        if (url < 0 && import < 0) {
            out += css.midRef(at);
            break;
        }
        if (import >= 0 && (url < 0 || import < url)) {
            out += css.midRef(at, import - at);
            const int end = css.indexOf(QLatin1Char(';'), import);
            at = end < 0 ? css.size() : end + 1;
            continue;
        }
        out += css.midRef(at, url - at);
        const int close = css.indexOf(QLatin1Char(')'), url);
        const int end = close < 0 ? css.size() : close + 1;
        QString target = css.mid(url + 4, end - url - 5).trimmed();
        if (target.startsWith(QLatin1Char('"')) || target.startsWith(QLatin1Char('\'')))
            target = target.mid(1).trimmed();
        if (target.startsWith(QLatin1Char('#')))
            out += css.midRef(url, end - url);
        else
            out += QLatin1String("none");
        at = end;
    }
    return out;
}

// The picture of an <image>'s data address as the SVG reader decodes it: what follows the
// last "base64," of an address that starts with "data". Empty when there is none.
QByteArray dataPicture(const QString& reference)
{
    if (!reference.startsWith(QLatin1String("data")))
        return QByteArray();
    const int at = reference.lastIndexOf(QLatin1String("base64,"));
    return at < 0 ? QByteArray() : QByteArray::fromBase64(reference.mid(at + 7).toLatin1());
}

class Rewriter
{
public:
    Rewriter(const QByteArray& svg, qint64 maxPixels)
        : m_reader(svg)
        , m_pixelsLeft(maxPixels)
    {
        // As the SVG reader reads: namespaces not resolved, so that a prefix bound to none is
        // no error, and elements known by their local names.
        m_reader.setNamespaceProcessing(false);
        m_out.open(QIODevice::WriteOnly);
        m_writer.setDevice(&m_out);
    }

    SelfContainedSvg::Result rewrite()
    {
        SelfContainedSvg::Result result;
        m_writer.writeStartDocument();
        // How deep the reader is inside an element left out.
        int skipped = 0;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (skipped > 0 || leftOut())
                    ++skipped;
                else
                    writeElement();
                break;
            case QXmlStreamReader::EndElement:
                if (skipped > 0) {
                    --skipped;
                } else {
                    m_writer.writeEndElement();
                    m_inStyle.removeLast();
                }
                break;
            case QXmlStreamReader::Characters:
                if (skipped == 0) {
                    const QString text = m_reader.text().toString();
                    m_writer.writeCharacters(m_inStyle.isEmpty() || !m_inStyle.last() ? text
                                                                                      : withoutOutsideUrls(text));
                }
                break;
            default:
                // The document type with its entities, processing instructions (a style
                // sheet of the disk), comments and references to entities left unresolved.
                break;
            }
            if (m_out.size() > SelfContainedSvg::MaxBytes) {
                result.error
                    = QStringLiteral("the picture is larger than %1 MiB").arg(SelfContainedSvg::MaxBytes >> 20);
                return result;
            }
        }
        if (m_reader.hasError()) {
            result.error = m_reader.errorString();
            return result;
        }
        m_writer.writeEndDocument();
        result.svg = m_out.data();
        return result;
    }

private:
    // An element left out whole, with all it holds.
    bool leftOut()
    {
        if (isElement(m_reader, "script") || isElement(m_reader, "foreignObject") || isElement(m_reader, "handler"))
            return true;
        // The reader takes an image's picture from "xlink:href" alone.
        return isElement(m_reader, "image")
            && !keptPicture(m_reader.attributes().value(QLatin1String("xlink:href")).toString());
    }

    // A picture held in the image's own bytes, of a raster format, whose pixels keep within
    // what is left of the bound.
    bool keptPicture(const QString& reference)
    {
        const QByteArray picture = dataPicture(reference);
        if (picture.isEmpty())
            return false;
        QBuffer buffer;
        buffer.setData(picture);
        buffer.open(QIODevice::ReadOnly);
        // The reader decodes it in the format it finds there, at the size it decodes at.
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (!ImageDecodeSize::isKnown(format))
            return false;
        QImageReader reader(&buffer, format);
        const QSize size = ImageDecodeSize::of(picture, format, reader.size());
        if (!size.isValid() || ImageDecodeSize::passes(picture, format) > ImageDecodeSize::MaxPasses)
            return false;
        const qint64 pixels
            = ImageDecodeSize::weight(size, ImageDecodeSize::bytesPerPixel(picture, format, reader.imageFormat()));
        if (pixels > m_pixelsLeft)
            return false;
        m_pixelsLeft -= pixels;
        return true;
    }

    void writeElement()
    {
        m_writer.writeStartElement(m_reader.qualifiedName().toString());
        const bool image = isElement(m_reader, "image");
        for (const QXmlStreamAttribute& attribute : m_reader.attributes()) {
            const QStringRef attributeName = attribute.qualifiedName();
            const QString value = attribute.value().toString();
            if (isReference(attributeName)) {
                // An image here holds its picture in "xlink:href" (kept by leftOut());
                // elsewhere a reference is kept when it names a part of the picture.
                const bool kept = image ? attributeName == QLatin1String("xlink:href")
                                        : value.trimmed().startsWith(QLatin1Char('#'));
                if (kept)
                    m_writer.writeAttribute(attributeName.toString(), value);
                continue;
            }
            m_writer.writeAttribute(attributeName.toString(), withoutOutsideUrls(value));
        }
        m_inStyle.append(isElement(m_reader, "style"));
    }

    QXmlStreamReader m_reader;
    QBuffer m_out;
    QXmlStreamWriter m_writer;
    qint64 m_pixelsLeft;
    // For each element open in the output: whether it is a style sheet.
    QVector<bool> m_inStyle;
};

} // namespace

SelfContainedSvg::Result SelfContainedSvg::contain(const QByteArray& bytes, bool compressed, qint64 maxPixels)
{
    if (!compressed)
        return Rewriter(bytes, maxPixels).rewrite();
    QByteArray inflated;
    Result result;
    if (!gunzip(bytes, &inflated, &result.error))
        return result;
    return Rewriter(inflated, maxPixels).rewrite();
}
