#pragma once

#include "menu.pb.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class LocalFileWrite;
class RemoteFileRequests;

// A menu envelope that carries a file, read while its bytes arrive, so that a download
// saved to a local file is written as it comes instead of after the whole message.
//
// Only an envelope whose first field is the file is read this way, and only when a
// pending save takes that file (RemoteFileRequests::streamTarget): the fields before the
// file's bytes (its name, perhaps its request id) are read once they are all held, then
// each piece of the bytes goes to the save's LocalFileWrite, and the fields after them
// are read when the envelope is complete. Anything else is left to be read whole.
class FileAnswerStream
{
public:
    // Smaller envelopes are read whole: writing them as they come gains nothing.
    static constexpr qint64 MinimumLength = 256 * 1024;
    // The fields before the bytes are a name and a few numbers; an envelope that has not
    // reached its bytes within this many bytes is read whole.
    static constexpr int MaximumHead = 64 * 1024;

    explicit FileAnswerStream(RemoteFileRequests& requests);
    ~FileAnswerStream();

    // See MainConnection::offerArriving.
    int offer(const char* data, int size, qint64 length, qint64 taken);
    // The envelope is complete; rest holds the bytes after the file's. Answers the save
    // and returns the envelope's fields after the file, if any.
    QByteArray finish(const char* rest, int size);
    // Drops the envelope being read; the save's file keeps what it held.
    void abandon();

private:
    // Reads the fields before the bytes; returns how many bytes it took (0: more needed,
    // -1: not an envelope to read this way).
    int start(const char* data, int size, qint64 length);

    RemoteFileRequests& m_requests;
    std::unique_ptr<LocalFileWrite> m_write;
    quint32 m_chosenId = 0;
    Menu::File m_head;
    qint64 m_remaining = 0; // bytes of the file still to come
    qint64 m_size = 0; // the file's size
    qint64 m_fileTail = 0; // bytes of the file's own fields after its bytes
};
