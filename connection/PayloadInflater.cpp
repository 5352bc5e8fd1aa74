#include "connection/PayloadInflater.h"

#include <QtEndian>

#include <zlib.h>

PayloadInflater::Result PayloadInflater::inflate(const char* data, int size, quint32 limit, QByteArray& out,
                                                 quint32* statedSize)
{
    out.clear();
    if (statedSize)
        *statedSize = 0;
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

    QByteArray buffer;
    buffer.resize(static_cast<int>(expected));
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return Result::Corrupt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + 4));
    stream.avail_in = static_cast<uInt>(size - 4);
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(expected);
    int rc = ::inflate(&stream, Z_FINISH);
    if (rc == Z_BUF_ERROR && stream.avail_out == 0) {
        // The output is full: the stream is complete only if nothing more comes out of it.
        char probe;
        stream.next_out = reinterpret_cast<Bytef*>(&probe);
        stream.avail_out = 1;
        rc = ::inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0)
            rc = Z_DATA_ERROR;
    }
    const bool complete = rc == Z_STREAM_END && stream.total_out == expected;
    inflateEnd(&stream);
    if (!complete)
        return Result::Corrupt;
    out = std::move(buffer);
    return Result::Ok;
}
