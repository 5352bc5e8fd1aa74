/*
 * Adds the channel id to what is sent and feeds what arrives into the base class, which handles
 * the handshake. It holds no link itself: sending merely emits channelDataSend, so without a
 * connected receiver the data goes nowhere.
 */
#include "connection/ChannelTranceiver.h"

ChannelTranceiver::ChannelTranceiver(ushort channelId, QObject* parent)
    : AppTranceiver(parent)
    , m_channelId(channelId)
{
}

ushort ChannelTranceiver::channelId() const
{
    return m_channelId;
}

void ChannelTranceiver::rawMessageSend(const QByteArray& data)
{
    emit channelDataSend(m_channelId, data);
}

void ChannelTranceiver::channelDataRcvd(const char* data, int dataLength)
{
    processIncomingMessage(data, dataLength);
}

void ChannelTranceiver::channelDisconnected()
{
    emit disconnected();
}
