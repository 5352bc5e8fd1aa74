#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QIODevice;
class QObject;

// Reads length-prefixed frames (a 4-byte big-endian length, then exactly that many bytes)
// from a socket, for the hub link and for local debug sockets alike.
//
// A frame is taken out of the device only once it is complete: partial data stays in the
// device's buffer, and the pending length survives between calls. Frames are handed to
// the caller one at a time, in arrival order. A handler may run a nested event loop (a
// modal dialog) in which the device signals new data again; such a nested read is refused
// (Busy) and the outer read goes on with the new bytes once the handler returns.
class FrameReader
{
public:
    // No frame of any of our protocols comes near this; a longer one is an error.
    static constexpr quint32 MaxFrameLength = 256u * 1024u * 1024u;

    enum class Outcome
    {
        Busy, // a read further up the call stack is running; it picks the new bytes up
        Drained, // every complete frame was handled and no byte is left
        HeaderFragment, // 1 to 3 bytes of a length field are waiting
        BodyFragment, // a length was read and fewer bytes than it are waiting
        Stopped, // the handler asked to stop (its link is gone or was aborted)
        OwnerGone, // the handler deleted the reader's owner: nothing of it may be touched
        Oversized, // a length above MaxFrameLength: the stream can no longer be trusted
    };

    // Gets one frame's body (it may be moved from). Returns false to stop reading.
    using FrameHandler = std::function<bool(QByteArray& body)>;

    // Reads every complete frame waiting on device. owner is the object that holds this
    // reader: when a handler deletes it, OwnerGone is returned without touching the reader.
    Outcome readFrames(QObject* owner, QIODevice* device, const FrameHandler& handler);

    // Forgets a pending length: the next bytes are a length field. For a new connection.
    void reset();

    bool isReading() const { return m_reading; }
    bool headerPending() const { return m_headerRead; }
    // The pending frame's length, when headerPending(); after Oversized, the refused length.
    quint32 pendingLength() const { return m_messageLength; }
    // The bytes that were waiting when the last read stopped.
    qint64 available() const { return m_available; }

private:
    bool m_reading = false;
    bool m_headerRead = false;
    quint32 m_messageLength = 0;
    qint64 m_available = 0;
};
