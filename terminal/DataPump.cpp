/*
 * Queues received bytes until the reader asks for them, while written bytes skip the buffer and
 * leave at once as a signal.
 */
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
    return m_readBuffer.size() - m_readPos;
}

void DataPump::dataIn(const QByteArray& data)
{
    m_readBuffer.append(data);
    emit readyRead();
}

qint64 DataPump::readData(char* data, qint64 maxlen)
{
    // An empty buffer gives 0, which for a sequential device means no data yet, not an error.
    const int n = int(std::min<qint64>(maxlen, bytesAvailable()));
    if (n <= 0)
        return 0;
    std::memcpy(data, m_readBuffer.constData() + m_readPos, size_t(n));
    m_readPos += n;
    // Fully drained: the buffer is dropped without moving a byte, and the position must return to
    // 0 with it.
    if (m_readPos == m_readBuffer.size()) {
        m_readBuffer.clear();
        m_readPos = 0;
    } else if (m_readPos > m_readBuffer.size() / 2) {
        // Moving the rest forward only once half is read keeps the total work linear.
        m_readBuffer.remove(0, m_readPos);
        m_readPos = 0;
    }
    return n;
}

qint64 DataPump::writeData(const char* data, qint64 len)
{
    emit dataOut(QByteArray(data, int(len)));
    return len;
}
