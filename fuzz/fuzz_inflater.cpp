// The payload inflater under any limit (the first four bytes, big-endian), against
// qUncompress for the payloads it accepts; and its reading of a payload's first two bytes
// alone, against the whole payload's.

#include "FuzzSupport.h"

#include "connection/PayloadInflater.h"

#include <QtEndian>

// Each payload is inflated twice under one limit, whole and then for its head alone, and the two
// outcomes are compared before the whole result is checked by itself. The head comparisons come
// before the early return for refused payloads, so they cover those as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // Leading bytes 00 00 01 00 give a limit of 256.
    const quint32 limit = qFromBigEndian<quint32>(data);
    const QByteArray payload = vufuzz::bytes(data + 4, size - 4);
    // Starts non-empty so that a refusal that leaves the buffer untouched fails the emptiness
    // check below.
    QByteArray out("stale");
    quint32 stated = 0;
    const PayloadInflater::Result result
        = PayloadInflater::inflate(payload.constData(), payload.size(), limit, out, &stated);
    if (limit > PayloadInflater::MaxLimit && result != PayloadInflater::Result::TooLarge)
        vufuzz::fail("a limit above what a byte array holds was not refused");
    char head[2] = { 0, 0 };
    const PayloadInflater::Result headResult
        = PayloadInflater::inflateHead(payload.constData(), payload.size(), limit, head, 2);
    if ((headResult == PayloadInflater::Result::TooLarge) != (result == PayloadInflater::Result::TooLarge))
        vufuzz::fail("the head and the whole payload disagree on the stated size");
    // The reverse is not demanded: a payload damaged further on may still yield two good bytes.
    if (result == PayloadInflater::Result::Ok && stated >= 2
        && (headResult != PayloadInflater::Result::Ok || QByteArray(head, 2) != out.left(2)))
        vufuzz::fail("the head of a payload that inflates is not its first two bytes");
    if (headResult == PayloadInflater::Result::Ok && stated < 2)
        vufuzz::fail("a payload stating fewer than two bytes gave two");
    if (result != PayloadInflater::Result::Ok) {
        if (!out.isEmpty())
            vufuzz::fail("a refused payload left bytes behind");
        return 0;
    }
    if (limit > PayloadInflater::MaxLimit || static_cast<quint32>(out.size()) != stated || stated > limit)
        vufuzz::fail("an accepted payload is not of its stated size within the limit");
    // qUncompress takes no limit of its own, so it runs only once the payload has been accepted
    // within one.
    if (qUncompress(payload) != out)
        vufuzz::fail("an accepted payload inflates to other bytes than qUncompress gives");
    return 0;
}
