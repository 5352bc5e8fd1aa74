/*
 * Translates between a message and its frame on a byte stream. On the way out, write() settles
 * compression first, because the length field and the type's top bit both depend on the result,
 * and then sends header and data. On the way in, decode() hands back a view of the payload, so the
 * body and the inflate buffer must outlive its use. A caller can run compressedHead() first to
 * look at the start of a compressed frame at little cost.
 */
#include "connection/HubFrameCodec.h"

#include "connection/FrameReader.h"
#include "connection/PayloadInflater.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

void HubFrameCodec::write(QIODevice* device, quint16 type, const char* prefix, int prefixLength, QByteArray data) const
{
    quint16 wireType = type;
    const int plainSize = prefixLength + data.size();
    if (m_compression && plainSize >= CompressionThreshold) {
        // Compression covers the prefix (a channel id) and the data together.
        if (prefixLength > 0) {
            data.prepend(prefix, prefixLength);
            // The prefix is now part of data, even if compression is then rejected, so it must not
            // be counted or copied a second time.
            prefixLength = 0;
        }
        QByteArray compressed = qCompress(data, -1);
        if (compressed.size() >= data.size()) {
            qDebug() << "Message did not compress. size:" << data.size();
        } else {
            qDebug() << "Send compressed message. orig:" << data.size() << " comp:" << compressed.size();
            wireType |= CompressedFlag;
            data = std::move(compressed);
        }
    }
    // Length, type and any prefix go out in one write, the data (never copied) in another.
    char header[8];
    // The 2 added is the type field: a 2-byte prefix with 10 bytes of data gives a length of 14.
    // Such a prefix also fills the 8-byte header exactly, so a longer one would overrun it.
    qToBigEndian<quint32>(static_cast<quint32>(prefixLength + data.size()) + 2u, header);
    qToBigEndian<quint16>(wireType, header + 4);
    if (prefixLength > 0)
        std::memcpy(header + 6, prefix, static_cast<size_t>(prefixLength));
    device->write(header, 6 + prefixLength);
    device->write(data);
}

HubFrameCodec::Decoded HubFrameCodec::decode(const QByteArray& body, QByteArray& inflated, quint16* type,
                                             const char** payload, int* length, bool* compressed, quint32* statedSize)
{
    if (body.size() < 2)
        return Decoded::TooShort;
    const quint16 wireType = qFromBigEndian<quint16>(body.constData());
    *type = wireType & ~CompressedFlag;
    *compressed = (wireType & CompressedFlag) != 0;
    if (!*compressed) {
        *payload = body.constData() + 2;
        *length = body.size() - 2;
        return Decoded::Ok;
    }
    // On failure the type and the compressed flag are already set, but payload and length are left
    // untouched.
    switch (PayloadInflater::inflate(body.constData() + 2, body.size() - 2, FrameReader::MaxFrameLength, inflated,
                                     statedSize)) {
    case PayloadInflater::Result::Ok:
        break;
    case PayloadInflater::Result::TooLarge:
        return Decoded::TooLarge;
    case PayloadInflater::Result::Corrupt:
        return Decoded::Corrupt;
    }
    *payload = inflated.constData();
    *length = inflated.size();
    return Decoded::Ok;
}

bool HubFrameCodec::compressedHead(const QByteArray& body, quint16* type, char* head, int count)
{
    if (body.size() < 2)
        return false;
    const quint16 wireType = qFromBigEndian<quint16>(body.constData());
    if (!(wireType & CompressedFlag))
        return false;
    *type = wireType & ~CompressedFlag;
    return PayloadInflater::inflateHead(body.constData() + 2, body.size() - 2, FrameReader::MaxFrameLength, head, count)
        == PayloadInflater::Result::Ok;
}
