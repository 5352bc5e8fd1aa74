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

// Reads the size a payload states and checks it against the limit, before anything is
// inflated; Ok leaves *expected set.
PayloadInflater::Result readStatedSize(const char* data, int size, quint32 limit, const char* caller, quint32* expected,
                                       quint32* statedSize)
{
    if (statedSize)
        *statedSize = 0;
    if (limit > PayloadInflater::MaxLimit) {
        qWarning().nospace() << "PayloadInflater::" << caller << "() - limit above what a byte array holds: " << limit;
        return PayloadInflater::Result::TooLarge;
    }
    if (!data || size < 4)
        return PayloadInflater::Result::Corrupt;
    *expected = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data));
    if (statedSize)
        *statedSize = *expected;
    return *expected > limit ? PayloadInflater::Result::TooLarge : PayloadInflater::Result::Ok;
}

// Opens the stream on the zlib bytes after the size field.
bool openStream(InflateStream& zs, const char* data, int size)
{
    if (inflateInit(&zs.stream) != Z_OK)
        return false;
    zs.open = true;
    zs.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + 4));
    zs.stream.avail_in = static_cast<uInt>(size - 4);
    return true;
}

} // namespace

PayloadInflater::Result PayloadInflater::inflate(const char* data, int size, quint32 limit, QByteArray& out,
                                                 quint32* statedSize)
{
    out.clear();
    quint32 expected = 0;
    const Result stated = readStatedSize(data, size, limit, "inflate", &expected, statedSize);
    if (stated != Result::Ok)
        return stated;
    // qCompress writes an empty input as the size field alone.
    if (size == 4)
        return expected == 0 ? Result::Ok : Result::Corrupt;

    InflateStream zs;
    if (!openStream(zs, data, size))
        return Result::Corrupt;
    z_stream& stream = zs.stream;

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

PayloadInflater::Result PayloadInflater::inflateHead(const char* data, int size, quint32 limit, char* head, int count,
                                                     quint32* statedSize)
{
    quint32 expected = 0;
    const Result stated = readStatedSize(data, size, limit, "inflateHead", &expected, statedSize);
    if (stated != Result::Ok)
        return stated;
    if (count < 0 || expected < static_cast<quint32>(count))
        return Result::Corrupt;
    if (count == 0)
        return Result::Ok;
    if (size == 4)
        return Result::Corrupt;

    InflateStream zs;
    if (!openStream(zs, data, size))
        return Result::Corrupt;
    z_stream& stream = zs.stream;
    stream.next_out = reinterpret_cast<Bytef*>(head);
    stream.avail_out = static_cast<uInt>(count);
    // Each round either fills the head or takes input; once the input is spent without the
    // head filled, zlib reports no progress and the payload is cut short.
    while (stream.avail_out > 0) {
        const int rc = ::inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            return Result::Corrupt;
    }
    return stream.avail_out == 0 ? Result::Ok : Result::Corrupt;
}
