#include "base/ImageDecodeSize.h"

#include <QList>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// The bytes of a picture, read with bounds: what lies past the end reads as absent.
class Bytes
{
public:
    explicit Bytes(const QByteArray& data)
        : m_data(reinterpret_cast<const uchar*>(data.constData()))
        , m_size(data.size())
    {
    }

    qint64 size() const { return m_size; }
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= m_size - count; }
    uchar byte(qint64 at) const { return m_data[at]; }
    quint16 little16(qint64 at) const { return qFromLittleEndian<quint16>(m_data + at); }
    quint16 big16(qint64 at) const { return qFromBigEndian<quint16>(m_data + at); }
    quint32 little32(qint64 at) const { return qFromLittleEndian<quint32>(m_data + at); }
    quint32 big32(qint64 at) const { return qFromBigEndian<quint32>(m_data + at); }
    // The first byte of value in [from, to), or -1.
    qint64 find(uchar value, qint64 from, qint64 to) const
    {
        if (from >= to)
            return -1;
        const void* found = std::memchr(m_data + from, value, size_t(to - from));
        return found ? static_cast<const uchar*>(found) - m_data : -1;
    }
    bool startsWith(qint64 at, const char* text, qint64 count) const
    {
        return has(at, count) && std::memcmp(m_data + at, text, size_t(count)) == 0;
    }

private:
    const uchar* m_data;
    qint64 m_size;
};

// A decoder's dimension, as large as the header says: a value past what a size holds is
// held at the largest it holds, which no bound lets through.
int dimension(quint32 value)
{
    return int(qMin<quint32>(value, quint32(std::numeric_limits<int>::max())));
}

qint64 area(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

// An icon entry as the decoder makes it: a PNG entry at the size of its own header, which
// must come first in it; a bitmap entry at the directory's size, or where the directory
// says 0, at its header's width and half its height (the mask's rows being counted
// there). An entry whose header is not there decodes to nothing.
QSize iconEntrySize(const Bytes& bytes, qint64 entry)
{
    const int directoryWidth = bytes.byte(entry);
    const int directoryHeight = bytes.byte(entry + 1);
    const qint64 length = bytes.little32(entry + 8);
    const qint64 offset = bytes.little32(entry + 12);
    if (bytes.startsWith(offset, "\x89PNG\r\n\x1a\n", 8)) {
        // The decoder reads the entry's stated length and no further.
        const qint64 held = qMin(length, bytes.size() - offset);
        if (held < 24 || !bytes.startsWith(offset + 12, "IHDR", 4))
            return QSize(0, 0);
        return QSize(dimension(bytes.big32(offset + 16)), dimension(bytes.big32(offset + 20)));
    }
    if (!bytes.has(offset, 40))
        return QSize(0, 0);
    const int width = directoryWidth != 0 ? directoryWidth : dimension(bytes.little32(offset + 4));
    const int height = directoryHeight != 0 ? directoryHeight : dimension(bytes.little32(offset + 8) / 2);
    return QSize(width, height);
}

// The bytes a pixel of an icon's PNG entry decodes to: 8 for 16 bits a channel (its header's
// bit depth), else ImageDecodeSize::ShownBytesPerPixel. A bitmap entry decodes to 4 bytes.
int iconEntryBytesPerPixel(const Bytes& bytes, qint64 entry)
{
    const qint64 offset = bytes.little32(entry + 12);
    if (bytes.startsWith(offset, "\x89PNG\r\n\x1a\n", 8) && bytes.startsWith(offset + 12, "IHDR", 4)
        && bytes.has(offset + 24, 1) && bytes.byte(offset + 24) == 16)
        return 8;
    return ImageDecodeSize::ShownBytesPerPixel;
}

int iconBytesPerPixel(const Bytes& bytes)
{
    if (!bytes.has(0, 6))
        return ImageDecodeSize::ShownBytesPerPixel;
    const int count = bytes.little16(4);
    int widest = ImageDecodeSize::ShownBytesPerPixel;
    for (int index = 0; index < count && bytes.has(6 + 16 * qint64(index), 16); ++index)
        widest = qMax(widest, iconEntryBytesPerPixel(bytes, 6 + 16 * qint64(index)));
    return widest;
}

QSize iconSize(const Bytes& bytes)
{
    if (!bytes.has(0, 6))
        return QSize();
    const int count = bytes.little16(4);
    QSize largest(0, 0);
    for (int index = 0; index < count && bytes.has(6 + 16 * qint64(index), 16); ++index) {
        const QSize entry = iconEntrySize(bytes, 6 + 16 * qint64(index));
        if (area(entry) > area(largest))
            largest = entry;
    }
    return largest;
}

// Steps over a run of data sub-blocks (each a length byte and that many bytes, the run
// ended by a length of 0).
qint64 pastSubBlocks(const Bytes& bytes, qint64 at)
{
    while (bytes.has(at, 1)) {
        const int length = bytes.byte(at++);
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

// The decoder makes one image for the logical screen and draws each frame on it; where
// the screen is 0 (or, in some versions, much smaller than the frame) it takes the frame's
// extent instead. The largest of the screen and every frame's extent covers each case.
QSize gifSize(const Bytes& bytes)
{
    if (!bytes.has(0, 13))
        return QSize();
    int width = bytes.little16(6);
    int height = bytes.little16(8);
    const int screenFlags = bytes.byte(10);
    qint64 at = 13;
    if (screenFlags & 0x80)
        at += 3 << ((screenFlags & 7) + 1);
    while (bytes.has(at, 1)) {
        const int introducer = bytes.byte(at++);
        if (introducer == 0x2c) {
            if (!bytes.has(at, 9))
                break;
            width = qMax(width, bytes.little16(at) + bytes.little16(at + 4));
            height = qMax(height, bytes.little16(at + 2) + bytes.little16(at + 6));
            const int frameFlags = bytes.byte(at + 8);
            at += 9;
            if (frameFlags & 0x80)
                at += 3 << ((frameFlags & 7) + 1);
            // The code size, then the frame's data.
            at = pastSubBlocks(bytes, at + 1);
        } else if (introducer == 0x21) {
            at = pastSubBlocks(bytes, at + 1);
        } else {
            // The trailer, or what the decoder stops at.
            break;
        }
    }
    return QSize(width, height);
}

// Where a scan's coded data end: at the first 0xff that is followed by neither 0 (a coded
// 0xff) nor a restart marker's code, or where two bytes no longer fit. The data are searched
// for 0xff as a block, not a byte at a time: a photograph's scans are most of its bytes.
qint64 pastCodedData(const Bytes& bytes, qint64 at)
{
    while (bytes.has(at, 2)) {
        const qint64 found = bytes.find(0xff, at, bytes.size() - 1);
        if (found < 0)
            return bytes.size() - 1;
        const int next = bytes.byte(found + 1);
        if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7))
            return found;
        at = found + 1;
    }
    return at;
}

// The scans of a JPEG, counted up to one past limit: each start-of-scan segment, found by
// stepping from segment to segment and over each scan's coded data to the marker that ends
// it (0xff followed by neither 0 nor a restart marker's code).
int jpegScans(const Bytes& bytes, int limit)
{
    int scans = 0;
    qint64 at = 2;
    while (scans <= limit && bytes.has(at, 2)) {
        if (bytes.byte(at) != 0xff) {
            ++at;
            continue;
        }
        const int marker = bytes.byte(at + 1);
        // A marker may be preceded by any number of fill bytes.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xd9)
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x00)
            continue;
        if (!bytes.has(at, 2))
            break;
        at += bytes.big16(at);
        if (marker != 0xda)
            continue;
        ++scans;
        at = pastCodedData(bytes, at);
    }
    return scans;
}

} // namespace

bool ImageDecodeSize::isKnown(const QByteArray& format)
{
    static const QList<QByteArray> known { "png", "jpeg", "jpg", "bmp", "pbm", "pgm",
                                           "ppm", "xbm",  "xpm", "gif", "ico", "cur" };
    return known.contains(format);
}

QSize ImageDecodeSize::of(const QByteArray& data, const QByteArray& format, const QSize& declared)
{
    if (format == "ico" || format == "cur")
        return iconSize(Bytes(data));
    if (format == "gif")
        return gifSize(Bytes(data));
    return declared;
}

int ImageDecodeSize::bytesPerPixel(const QByteArray& data, const QByteArray& format, QImage::Format decoded)
{
    if (format == "ico" || format == "cur")
        return iconBytesPerPixel(Bytes(data));
    const int bits = decoded == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(decoded).bitsPerPixel();
    return qMax(ShownBytesPerPixel, (bits + 7) / 8);
}

qint64 ImageDecodeSize::weight(const QSize& size, int bytesPerPixel)
{
    const qint64 pixels = qint64(qMax(0, size.width())) * qMax(0, size.height());
    // Sides are at most 2^31, so pixels times 8 bytes stays far inside 64 bits.
    return (pixels * qMax(bytesPerPixel, ShownBytesPerPixel) + ShownBytesPerPixel - 1) / ShownBytesPerPixel;
}

int ImageDecodeSize::passes(const QByteArray& data, const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg")
        return qMax(1, jpegScans(Bytes(data), MaxPasses));
    return 1;
}
