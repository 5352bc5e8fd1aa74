#include "terminal/DataPump.h"

#include <algorithm>
#include <cstring>

DataPump::DataPump(QObject* parent)
    : QIODevice(parent)
{
}

bool DataPump::isSequential() const
{
    return true;
}

qint64 DataPump::bytesAvailable() const
{
    return m_readBuffer.size();
}

void DataPump::dataIn(const QByteArray& data)
{
    m_readBuffer.append(data);
    emit readyRead();
}

qint64 DataPump::readData(char* data, qint64 maxlen)
{
    const int n = int(std::min<qint64>(maxlen, m_readBuffer.size()));
    if (n <= 0)
        return 0;
    std::memcpy(data, m_readBuffer.constData(), size_t(n));
    m_readBuffer.remove(0, n);
    return n;
}

qint64 DataPump::writeData(const char* data, qint64 len)
{
    emit dataOut(QByteArray(data, int(len)));
    return len;
}
