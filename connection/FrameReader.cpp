#include "connection/FrameReader.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QtEndian>

FrameReader::Outcome FrameReader::readFrames(QObject* owner, QIODevice* device, const FrameHandler& handler,
                                             const BodyTap& tap)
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
            m_taken = 0;
            m_tapDeclined = false;
        }
        const int have = m_body.size();
        const int take
            = static_cast<int>(qMin<qint64>(available, static_cast<qint64>(m_messageLength) - m_taken - have));
        if (take > 0) {
            makeRoom(have + take);
            m_body.resize(have + take);
            if (device->read(m_body.data() + have, take) != take) {
                reset();
                outcome = Outcome::Stopped;
                break;
            }
        }
        if (tap && !m_tapDeclined && take > 0) {
            const int taken = tap(m_body, m_messageLength, m_taken);
            if (taken < 0) {
                m_tapDeclined = true;
            } else if (taken > 0) {
                m_taken += taken;
                // What is left is at most a few fields' worth: the tap takes what it can.
                m_body.remove(0, qMin(taken, m_body.size()));
            }
        }
        if (m_taken + m_body.size() < static_cast<qint64>(m_messageLength)) {
            m_available = m_taken + m_body.size();
            outcome = Outcome::BodyFragment;
            break;
        }
        // The handler owns the body from here: a nested read (refused) or a reset during
        // the handler cannot touch it, and it is freed as soon as the handler is done.
        QByteArray body = std::move(m_body);
        m_body = QByteArray();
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
    m_taken = 0;
    m_tapDeclined = false;
    m_headerRead = false;
    m_messageLength = 0;
    m_available = 0;
    m_body = QByteArray();
}

void FrameReader::makeRoom(int size)
{
    if (size <= m_body.capacity())
        return;
    // reserve() takes exactly the room asked for (resize() alone would round it up); a
    // length field stating much costs only what has arrived, at most doubled.
    const qint64 doubled = qMax<qint64>(FirstStep, 2 * static_cast<qint64>(m_body.capacity()));
    m_body.reserve(static_cast<int>(qMin<qint64>(m_messageLength, qMax<qint64>(size, doubled))));
}
