#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// The hub link's frames, both ways, for the hub session.
//
// Frame: a 4-byte big-endian length (of what follows), a 2-byte big-endian type (bit 15
// set when the payload is compressed by qCompress) and the payload. Complete frames are
// cut from the stream by FrameReader; this class decodes their bodies and writes frames.
class HubFrameCodec
{
public:
    static constexpr quint16 CompressedFlag = 0x8000;
    // Smaller payloads are never worth compressing.
    static constexpr int CompressionThreshold = 2000;

    enum class Decoded
    {
        Ok,
        TooShort, // no room for the type
        TooLarge, // the compressed payload states a size past the frame limit
        Corrupt, // the compressed payload does not inflate
    };

    // Whether the hub takes compressed frames from us.
    void setCompression(bool supported) { m_compression = supported; }
    bool compression() const { return m_compression; }

    // Writes one frame of type: prefix (at most 2 bytes, a channel id) and data, compressed
    // together when the hub allows it and that makes them smaller.
    void write(QIODevice* device, quint16 type, const char* prefix, int prefixLength, QByteArray data) const;

    // Decodes one frame's body into its type (without the flag) and payload. The payload
    // points into body, or into inflated when it was compressed (then *compressed is true);
    // statedSize is what a compressed payload says it inflates to.
    static Decoded decode(const QByteArray& body, QByteArray& inflated, quint16* type, const char** payload,
                          int* length, bool* compressed, quint32* statedSize);

    // The type (without the flag) of a compressed frame and the first count bytes of its
    // payload, inflating nothing past them: enough to drop a frame nobody will read
    // without inflating it whole. False when the body is not a compressed frame, or its
    // payload does not begin with count bytes within the frame limit (decode() then says
    // what is wrong with it).
    static bool compressedHead(const QByteArray& body, quint16* type, char* head, int count);

private:
    bool m_compression = false;
};
