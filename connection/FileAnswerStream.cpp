#include "connection/FileAnswerStream.h"

#include "base/LocalFileWrite.h"
#include "connection/RemoteFileRequests.h"

#include <QCoreApplication>
#include <QDebug>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

constexpr quint32 lengthDelimitedTag(int field)
{
    return (static_cast<quint32>(field) << 3) | WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
}

} // namespace

FileAnswerStream::FileAnswerStream(RemoteFileRequests& requests)
    : m_requests(requests)
{
}

FileAnswerStream::~FileAnswerStream() = default;

int FileAnswerStream::offer(const char* data, int size, qint64 length, qint64 taken)
{
    if (taken == 0) {
        // A new envelope: whatever was left of an earlier one is gone with its link.
        abandon();
        return start(data, size, length);
    }
    if (!m_write)
        return -1;
    const int part = static_cast<int>(qMin<qint64>(m_remaining, size));
    // A write that failed keeps failing: the rest of the bytes are only counted, and the
    // failure is reported when the envelope is complete.
    m_write->append(data, part);
    m_remaining -= part;
    return part;
}

int FileAnswerStream::start(const char* data, int size, qint64 length)
{
    if (length < MinimumLength)
        return -1;
    // Truncated fields read as failures below: with fewer than MaximumHead bytes held
    // that means "not yet", past it the envelope is read whole.
    const int notYet = size < MaximumHead ? 0 : -1;
    CodedInputStream in(reinterpret_cast<const quint8*>(data), size);
    quint32 fileLength = 0;
    if (in.ReadTag() != lengthDelimitedTag(Menu::Envelope::kFileFieldNumber))
        return size == 0 ? 0 : -1;
    if (!in.ReadVarint32(&fileLength))
        return notYet;
    const int fileStart = in.CurrentPosition();
    const qint64 fileEnd = fileStart + static_cast<qint64>(fileLength);
    if (fileEnd > length)
        return -1;
    for (;;) {
        const int fieldStart = in.CurrentPosition();
        const quint32 tag = in.ReadTag();
        if (tag == 0)
            return notYet;
        if (tag != lengthDelimitedTag(Menu::File::kFileFieldNumber)) {
            if (!WireFormatLite::SkipField(&in, tag))
                return notYet;
            if (in.CurrentPosition() > fileEnd)
                return -1;
            continue;
        }
        quint32 bytes = 0;
        if (!in.ReadVarint32(&bytes))
            return notYet;
        const int bytesStart = in.CurrentPosition();
        if (bytesStart + static_cast<qint64>(bytes) > fileEnd)
            return -1;
        Menu::File head;
        if (!head.ParseFromArray(data + fileStart, fieldStart - fileStart))
            return -1;
        const quint32 chosen
            = m_requests.streamTarget(QString::fromLatin1(head.filename().data(), int(head.filename().size())),
                                      head.has_request_id() ? head.request_id() : 0);
        if (chosen == 0)
            return -1;
        auto write = std::make_unique<LocalFileWrite>(m_requests.pending().value(chosen).saveTo);
        // A file that cannot be opened is left to the whole-message road, which says so.
        if (!write->open().isEmpty())
            return -1;
        m_write = std::move(write);
        m_chosenId = chosen;
        m_head = std::move(head);
        m_size = bytes;
        m_remaining = bytes;
        m_fileTail = fileEnd - bytesStart - bytes;
        return bytesStart + offer(data + bytesStart, size - bytesStart, length, bytesStart);
    }
}

QByteArray FileAnswerStream::finish(const char* rest, int size)
{
    if (!m_write)
        return QByteArray();
    std::unique_ptr<LocalFileWrite> write = std::move(m_write);
    Menu::File file = std::move(m_head);
    Menu::File tail;
    const bool whole = m_remaining == 0 && m_fileTail <= size && tail.ParseFromArray(rest, static_cast<int>(m_fileTail))
        && !tail.has_file();
    const quint32 chosen = m_chosenId;
    const qint64 fileSize = m_size;
    const int fileTail = static_cast<int>(m_fileTail);
    abandon();
    if (!whole) {
        qWarning() << "MainConnection::processMessage() - Unable to parse envelope";
        write->cancel();
        m_requests.failStreamedFile(chosen,
                                    QCoreApplication::translate("MainConnection", "The file did not arrive whole."));
        return QByteArray();
    }
    file.MergeFrom(tail);
    m_requests.answerStreamedFile(chosen, file, fileSize, std::move(write));
    return QByteArray(rest + fileTail, size - fileTail);
}

void FileAnswerStream::abandon()
{
    // The write's end without a commit leaves the final name as it was.
    m_write.reset();
    m_chosenId = 0;
    m_head.Clear();
    m_remaining = 0;
    m_fileTail = 0;
}
