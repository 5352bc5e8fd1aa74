#pragma once

#include <QByteArray>
#include <QtGlobal>

// Inflates a payload compressed by qCompress (a 4-byte big-endian uncompressed size, then
// a zlib stream) without trusting the sender: the stated size is checked against a limit
// before any memory is taken, and the stream must inflate to exactly the stated size.
// (qUncompress takes the stated size as a hint only and grows its buffer as far as the
// stream goes, so a small frame could make it allocate without bound.)
class PayloadInflater
{
public:
    enum class Result
    {
        Ok,
        Corrupt, // not a complete zlib stream of the stated size
        TooLarge, // the stated size is above the limit
    };

    // On Ok, out holds the inflated bytes; otherwise it is empty. statedSize (may be null)
    // receives the size the payload claims, 0 when it is too short to claim one.
    static Result inflate(const char* data, int size, quint32 limit, QByteArray& out, quint32* statedSize = nullptr);
};
