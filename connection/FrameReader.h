#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QIODevice;
class QObject;

// Reads length-prefixed frames (a 4-byte big-endian length, then exactly that many bytes)
// from a socket, for the hub link and for local debug sockets alike.
//
// A frame's body is taken out of the device as its bytes arrive and kept here until it is
// complete, so a large frame is never held twice (once in the device's buffer, once here)
// and its room grows with what has arrived, never past its length; the pending length and
// body survive between calls, and nothing past a complete frame but a length field is
// read. Frames are handed to the caller one at a time, in arrival order. A handler may run a nested event loop (a
// modal dialog) in which the device signals new data again; such a nested read is refused
// (Busy) and the outer read goes on with the new bytes once the handler returns.
class FrameReader
{
public:
    // No frame of any of our protocols comes near this; a longer one is an error.
    static constexpr quint32 MaxFrameLength = 256u * 1024u * 1024u;
    // The read buffer every socket read through a FrameReader gets. A handler may run a
    // nested event loop while more data arrives; past this the socket takes nothing more
    // from the network until the reader goes on, so the sender is held back instead of the
    // client holding whatever it sends. A frame's body leaves the buffer as it arrives, so a
    // frame longer than this still comes through.
    static constexpr qint64 DeviceBufferLimit = 1024 * 1024;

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

    // Is offered a frame's body while it arrives, each time bytes came: the bytes held
    // (those not taken before), the frame's length and how many of its bytes were taken
    // before. Returns how many of the held bytes it takes, from their start (they are no
    // longer held), or -1 to be left out for the rest of the frame. The frame's handler
    // then gets only the bytes that were not taken.
    using BodyTap = std::function<int(const QByteArray& held, quint32 length, qint64 taken)>;

    // Reads every complete frame waiting on device. owner is the object that holds this
    // reader: when a handler deletes it, OwnerGone is returned without touching the reader.
    Outcome readFrames(QObject* owner, QIODevice* device, const FrameHandler& handler, const BodyTap& tap = {});

    // The room a body takes before more has arrived; it doubles as the body fills it.
    static constexpr int FirstStep = 64 * 1024;

    // Forgets a pending length and body: the next bytes are a length field. For a new
    // connection, or one that is gone.
    void reset();

    // Whether a tap took bytes of the frame now pending or just handed to the handler.
    bool tapped() const { return m_taken > 0; }

    bool isReading() const { return m_reading; }
    bool headerPending() const { return m_headerRead; }
    // The pending frame's length, when headerPending(); after Oversized, the refused length.
    quint32 pendingLength() const { return m_messageLength; }
    // When the last read stopped: the bytes of a length field waiting on the device, or
    // the bytes of the pending body received so far.
    qint64 available() const { return m_available; }

private:
    // Makes room in m_body for size bytes (at most the pending length).
    void makeRoom(int size);

    bool m_reading = false;
    bool m_headerRead = false;
    quint32 m_messageLength = 0;
    qint64 m_available = 0;
    QByteArray m_body;
    // Bytes of the pending body a tap took, and whether it asked to be left out.
    qint64 m_taken = 0;
    bool m_tapDeclined = false;
};
