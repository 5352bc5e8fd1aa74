/*
 * Assembles PNG, icon, gzip and GIF data in memory. Small helpers write integers in the byte order
 * each format demands, big-endian for PNG and little-endian for icons and GIF, and the builders
 * join the pieces in file order. Stated sizes are written as given and not compared with the
 * contents.
 */
#include "support/PictureContainers.h"

#include <QtEndian>

#include <zlib.h>

namespace vutest {

namespace {

    QByteArray bigEndian32(quint32 value)
    {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    }

    QByteArray littleEndian16(quint16 value)
    {
        QByteArray bytes(2, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    }

    QByteArray littleEndian32(quint32 value)
    {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    }

    // The length counts the data alone, while the checksum covers type and data: two bytes of IDAT
    // data give a length of 2 and a CRC over 6 bytes.
    QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
    {
        const QByteArray body = type + data;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        return bigEndian32(quint32(data.size())) + body + bigEndian32(crc);
    }

} // namespace

// After the sample depth come colour type 6 and zeros for compression, filter and interlace. The
// explicit length keeps those zeros, where a plain C string would end.
QByteArray pngHeaderOnly(quint32 width, quint32 height, int bitsPerSample)
{
    // Red, green, blue and alpha.
    const QByteArray header
        = bigEndian32(width) + bigEndian32(height) + char(bitsPerSample) + QByteArray("\x06\x00\x00\x00", 4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray("\x78\x9c", 2));
}

QByteArray iconFile(const QList<IconEntry>& entries, bool cursor)
{
    QByteArray directory = littleEndian16(0) + littleEndian16(cursor ? 2 : 1) + littleEndian16(quint16(entries.size()));
    QByteArray images;
    // Images follow the 6-byte header and 16 bytes per directory entry. With two entries the first
    // starts at 38; if it holds 100 bytes, the second starts at 138.
    quint32 offset = quint32(6 + 16 * entries.size());
    for (const IconEntry& entry : entries) {
        directory += char(entry.directory.width() & 0xff);
        directory += char(entry.directory.height() & 0xff);
        // No palette, nothing reserved; one plane of 32 bits (a cursor's hot spot at 1, 32).
        directory += QByteArray(2, '\0') + littleEndian16(1) + littleEndian16(32);
        directory += littleEndian32(quint32(entry.bytes.size())) + littleEndian32(offset);
        images += entry.bytes;
        offset += quint32(entry.bytes.size());
    }
    return directory + images;
}

QByteArray gzip(const QByteArray& bytes)
{
    z_stream stream {};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // The bound is the worst case for these settings, so a single deflate call with Z_FINISH has
    // room for everything.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Each frame's pixel data are the same: the 3-bit codes 4, 0 and 5, packed from the low bit up,
// make 0x144, stored as 44 01.
QByteArray gifOnScreen(const QSize& screen, const QList<QRect>& frames)
{
    QByteArray gif("GIF89a");
    gif += littleEndian16(quint16(screen.width())) + littleEndian16(quint16(screen.height()));
    // A global table of two colours, black and white.
    gif += QByteArray("\x80\x00\x00", 3) + QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    for (const QRect& frame : frames) {
        gif += ',';
        gif += littleEndian16(quint16(frame.x())) + littleEndian16(quint16(frame.y()));
        gif += littleEndian16(quint16(frame.width())) + littleEndian16(quint16(frame.height()));
        gif += '\0';
        // Codes of two bits: clear, one pixel of colour 0, end.
        gif += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    gif += ';';
    return gif;
}

} // namespace vutest
