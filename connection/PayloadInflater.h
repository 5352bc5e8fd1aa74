#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <limits>

// Inflates a payload compressed by qCompress (a 4-byte big-endian uncompressed size, then
// a zlib stream) without trusting the sender: the stated size is checked against a limit
// before any memory is taken, and the stream must inflate to exactly the stated size.
// (qUncompress takes the stated size as a hint only and grows its buffer as far as the
// stream goes, so a small frame could make it allocate without bound.)
//
// Memory is taken as the stream actually inflates, in growing steps that never pass the
// stated size: a few bytes that state a large size cost a first step, not the size.
class PayloadInflater
{
public:
    enum class Result
    {
        Ok,
        Corrupt, // not a complete zlib stream of the stated size
        TooLarge, // the stated size is above the limit, or the limit above MaxLimit
    };

    // The largest limit: what one QByteArray can hold (its header and terminating zero
    // take part of the int range).
    static constexpr quint32 MaxLimit = static_cast<quint32>(std::numeric_limits<int>::max()) - 64u;
    // The room taken before anything has inflated; it doubles as the output fills it.
    static constexpr int FirstStep = 64 * 1024;

    // On Ok, out holds the inflated bytes; otherwise it is empty. statedSize (may be null)
    // receives the size the payload claims, 0 when it is too short to claim one. A limit
    // above MaxLimit is refused (TooLarge, with a warning) whatever the payload.
    static Result inflate(const char* data, int size, quint32 limit, QByteArray& out, quint32* statedSize = nullptr);

    // Inflates only the first count bytes of such a payload into head, which has room for
    // them: enough to tell what the payload is for without inflating the rest. Ok when the
    // stated size is at least count and within the limit and the stream begins with count
    // bytes; the rest of the stream is not read, so Ok says nothing of whether it is whole.
    // The work is bounded by the payload's own bytes, whatever size it states.
    static Result inflateHead(const char* data, int size, quint32 limit, char* head, int count,
                              quint32* statedSize = nullptr);
};
