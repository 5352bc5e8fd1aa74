#include "connection/PayloadInflater.h"

#include <QDebug>
#include <QtEndian>

#include <zlib.h>

namespace {

// Ends the zlib stream on every way out.
struct InflateStream
{
    z_stream stream {};
    bool open = false;
    ~InflateStream()
    {
        if (open)
            inflateEnd(&stream);
    }
};

} // namespace

PayloadInflater::Result PayloadInflater::inflate(const char* data, int size, quint32 limit, QByteArray& out,
                                                 quint32* statedSize)
{
    out.clear();
    if (statedSize)
        *statedSize = 0;
    if (limit > MaxLimit) {
        qWarning() << "PayloadInflater::inflate() - limit above what a byte array holds:" << limit;
        return Result::TooLarge;
    }
    if (!data || size < 4)
        return Result::Corrupt;
    const quint32 expected = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data));
    if (statedSize)
        *statedSize = expected;
    if (expected > limit)
        return Result::TooLarge;
    // qCompress writes an empty input as the size field alone.
    if (size == 4)
        return expected == 0 ? Result::Ok : Result::Corrupt;

    InflateStream zs;
    if (inflateInit(&zs.stream) != Z_OK)
        return Result::Corrupt;
    zs.open = true;
    z_stream& stream = zs.stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + 4));
    stream.avail_in = static_cast<uInt>(size - 4);

    // reserve() before resize(): resize alone would round the room up to a power of two.
    QByteArray buffer;
    quint32 room = qMin<quint32>(expected, FirstStep);
    buffer.reserve(static_cast<int>(room));
    buffer.resize(static_cast<int>(room));
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = room;
    for (;;) {
        const int rc = ::inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return Result::Corrupt;
        if (stream.avail_out > 0) {
            // Room is left, so the stream stopped for want of input: it is cut short.
            if (rc == Z_BUF_ERROR || stream.avail_in == 0)
                return Result::Corrupt;
            continue;
        }
        const quint32 produced = room;
        if (produced == expected) {
            // The stated size is reached: the stream is whole only if it ends here,
            // giving nothing more.
            char probe;
            stream.next_out = reinterpret_cast<Bytef*>(&probe);
            stream.avail_out = 1;
            if (::inflate(&stream, Z_NO_FLUSH) != Z_STREAM_END || stream.avail_out == 0)
                return Result::Corrupt;
            break;
        }
        room = static_cast<quint32>(qMin<quint64>(expected, quint64(room) * 2));
        buffer.reserve(static_cast<int>(room));
        buffer.resize(static_cast<int>(room));
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data()) + produced;
        stream.avail_out = room - produced;
    }
    if (stream.total_out != expected)
        return Result::Corrupt;
    out = std::move(buffer);
    return Result::Ok;
}
