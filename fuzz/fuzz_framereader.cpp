// The length-prefixed frame reader, fed the input in pieces of random sizes (the first
// byte of each piece says how long it is), as a socket hands bytes over.

#include "FuzzSupport.h"

#include "connection/FrameReader.h"

#include <QBuffer>
#include <QObject>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray stream;
    QBuffer device(&stream);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QObject owner;
    FrameReader reader;
    qint64 consumed = 0;
    size_t at = 0;
    while (at < size) {
        const size_t piece = qMin<size_t>(size - at - 1, data[at] % 64 + 1);
        stream.append(reinterpret_cast<const char*>(data + at + 1), static_cast<int>(piece));
        at += piece + 1;
        const FrameReader::Outcome outcome = reader.readFrames(&owner, &device, [&](QByteArray& body) {
            if (static_cast<quint32>(body.size()) > FrameReader::MaxFrameLength)
                vufuzz::fail("a frame over the limit was handed on");
            const quint32 length = qFromBigEndian<quint32>(stream.constData() + consumed);
            if (length != static_cast<quint32>(body.size())
                || stream.mid(static_cast<int>(consumed) + 4, body.size()) != body)
                vufuzz::fail("a frame's body is not the bytes its length field announced");
            vufuzz::touch(body.constData(), body.size());
            consumed += 4 + body.size();
            return true;
        });
        if (outcome == FrameReader::Outcome::Oversized)
            return 0;
        // Nothing is read past a complete frame but a pending length field and the part of
        // its body that has arrived.
        if (device.pos() != consumed + (reader.headerPending() ? 4 + reader.available() : 0))
            vufuzz::fail("the reader took bytes that belong to no complete frame");
    }
    return 0;
}
