// The hub link's dispatch of one frame body (a 2-byte type, bit 15 for compression, then
// the payload) to the control handlers, the menu session and the channels. A compressed
// payload is inflated as the link does, under the frame limit.

#include "FuzzSupport.h"

#include "connection/FrameReader.h"
#include "connection/HubConnection.h"
#include "connection/PayloadInflater.h"
#include "settings/SettingsManager.h"

#include <QtEndian>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    HubConnection hub;
    SettingsManager::instance()->setMainConnection(nullptr);
    QObject::connect(&hub, &HubConnection::channelMessageRcvd, &hub,
                     [](ushort, const char* bytes, int length) { vufuzz::touch(bytes, length); });
    const quint16 wireType = qFromBigEndian<quint16>(data);
    const QByteArray payload = vufuzz::bytes(data + 2, size - 2);
    if (!(wireType & HubConnection::CompressedFlag)) {
        hub.processRawMessage(wireType, payload.constData(), payload.size());
        return 0;
    }
    QByteArray inflated;
    if (PayloadInflater::inflate(payload.constData(), payload.size(), FrameReader::MaxFrameLength, inflated)
        == PayloadInflater::Result::Ok)
        hub.processRawMessage(wireType & 0x7fff, inflated.constData(), inflated.size());
    return 0;
}
