#include "connection/FrameReader.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QtEndian>

FrameReader::Outcome FrameReader::readFrames(QObject* owner, QIODevice* device, const FrameHandler& handler)
{
    if (m_reading)
        return Outcome::Busy;
    if (!device)
        return Outcome::Stopped;
    m_reading = true;
    const QPointer<QObject> ownerAlive(owner);

    Outcome outcome = Outcome::Drained;
    for (;;) {
        qint64 available = device->bytesAvailable();
        m_available = available;
        if (!m_headerRead) {
            if (available == 0) {
                outcome = Outcome::Drained;
                break;
            }
            if (available < 4) {
                outcome = Outcome::HeaderFragment;
                break;
            }
            uchar header[4];
            if (device->read(reinterpret_cast<char*>(header), 4) != 4) {
                outcome = Outcome::Stopped;
                break;
            }
            m_messageLength = qFromBigEndian<quint32>(header);
            available -= 4;
            m_available = available;
            if (m_messageLength > MaxFrameLength) {
                outcome = Outcome::Oversized;
                break;
            }
            m_headerRead = true;
        }
        if (available < static_cast<qint64>(m_messageLength)) {
            outcome = Outcome::BodyFragment;
            break;
        }
        QByteArray body;
        if (m_messageLength > 0) {
            body.resize(static_cast<int>(m_messageLength));
            if (device->read(body.data(), m_messageLength) != static_cast<qint64>(m_messageLength)) {
                m_headerRead = false;
                outcome = Outcome::Stopped;
                break;
            }
        }
        m_headerRead = false;
        const bool goOn = handler(body);
        if (!ownerAlive)
            return Outcome::OwnerGone;
        if (!goOn) {
            outcome = Outcome::Stopped;
            break;
        }
    }
    m_reading = false;
    return outcome;
}

void FrameReader::reset()
{
    m_headerRead = false;
    m_messageLength = 0;
    m_available = 0;
}
