#pragma once

#include "connection/AppTranceiver.h"

// An application channel multiplexed over the hub link: one hub channel message is one
// message. The main window routes the channel's messages here and its sends to the hub.
class ChannelTranceiver : public AppTranceiver
{
    Q_OBJECT
public:
    ChannelTranceiver(ushort channelId, QObject* parent = nullptr);

    ushort channelId() const override;

public slots:
    void rawMessageSend(const QByteArray& data) override;
    void channelDataRcvd(const char* data, int dataLength);
    void channelDisconnected();

signals:
    void channelDataSend(ushort channelId, QByteArray data);

private:
    ushort m_channelId;
};
