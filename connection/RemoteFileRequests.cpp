/*
 * Sends remote-file operations as envelopes and matches each answer to its request by id. A
 * request is entered in m_pending by setPendingOperation, which also turns on the wait cursor
 * unless the cookie opts out, and only then goes to m_send. An answer takes its entry out through
 * clearPendingOperation before the worker's callback runs, so a repeated answer finds nothing and
 * is dropped. A file comes back whole through answerFile, or, for a save, written as it arrives:
 * streamTarget picks the request, and answerStreamedFile or failStreamedFile ends it. The table is
 * used without locking.
 */
#include "connection/RemoteFileRequests.h"

#include "base/BusyMouse.h"
#include "base/LocalFileWrite.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/ProtocolUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QVariantMap>

namespace {

// All requests hold the wait cursor under this one key, so ending one request has to take the
// others into account before the key is cleared.
const QString BusyFileRequested = QStringLiteral("fileRequested");

// One counter for the whole process: request ids are never reused within a run, so an
// answer to a request of an earlier connection cannot reach a later requester.
quint32 nextRequestId = 1;

// Text out of a received message; the overload for QString goes the other way, and the argument
// type picks between them.
QString latin1(const std::string& bytes)
{
    return Protocol::fromLatin1(bytes);
}

std::string latin1(const QString& text)
{
    return Protocol::toLatin1(text);
}

} // namespace

// The function must hold a callable: the requests invoke it without checking, and an empty
// std::function throws.
RemoteFileRequests::RemoteFileRequests(Send send)
    : m_send(std::move(send))
{
}

// Files the request in the table under a fresh id and returns that id for the message. The name
// matters later only for downloads, which streamTarget can match by it, and a non-empty saveTo is
// what turns a download into a save.
quint32 RemoteFileRequests::setPendingOperation(AbstractRemoteFileWorker* worker,
                                                MainConnection::PendingRequest::RequestType type,
                                                const QVariant& cookie, const QString& name, const QString& saveTo)
{
    MainConnection::PendingRequest request;
    // The worker interface is cast across to QObject here and back again when the answer comes. A
    // null result at that point is how a requester that has gone in the meantime is noticed.
    request.worker = dynamic_cast<QObject*>(worker);
    request.type = type;
    request.cookie = cookie;
    request.name = name;
    request.saveTo = saveTo;
    // The cursor is shown unless the cookie is a map with a false "busyMouse" entry. A cookie that
    // is no map converts to an empty one, so it shows the cursor too.
    const QVariantMap map = cookie.toMap();
    const auto busyEntry = map.constFind(QStringLiteral("busyMouse"));
    request.busy = busyEntry == map.constEnd() || busyEntry->toBool();
    if (request.busy) {
        request.busyUntil = QDateTime::currentMSecsSinceEpoch() + m_busyLimit;
        BusyMouse::instance()->p_setBusy(BusyFileRequested, static_cast<unsigned int>(m_busyLimit));
    }

    const quint32 id = nextRequestId++;
    if (nextRequestId == 0) // after a wrap-around: 0 reads as "no id" on the wire
        nextRequestId = 1;
    // Entered before the caller sends anything, so even an answer delivered from within the send
    // finds its request.
    m_pending.insert(id, request);
    return id;
}

// Removes the entry and works out anew how long the cursor has to stay. An unknown id would yield
// a default-constructed request, which is why the callers look the id up first.
MainConnection::PendingRequest RemoteFileRequests::clearPendingOperation(quint32 requestId)
{
    const MainConnection::PendingRequest request = m_pending.take(requestId);
    // A request holds the cursor only for its own time: one whose time has run out no
    // longer holds it, and the others only for what is left of theirs. Otherwise an
    // answer that never comes would keep the cursor on for later requests, or a later
    // request's fresh limit would keep it on for one that never gets its answer.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With a limit of 8000, take requests made at 0 and 3000 ms. When the first is answered at
    // 5000, the second still holds the cursor until 11000, so the cursor is set for another 6000
    // ms. When the first is answered at 12000 instead, nothing is left and the cursor is cleared.
    qint64 busyUntil = now;
    for (const MainConnection::PendingRequest& other : qAsConst(m_pending)) {
        if (other.busy)
            busyUntil = qMax(busyUntil, other.busyUntil);
    }
    if (busyUntil > now)
        BusyMouse::instance()->p_setBusy(BusyFileRequested, static_cast<unsigned int>(busyUntil - now));
    else
        BusyMouse::instance()->p_clearBusy(BusyFileRequested);
    return request;
}

void RemoteFileRequests::fileReqInfoData(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                         const QString& directory, bool includeHidden, const QString& filter)
{
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::InfoData, cookie, directory);
    Menu::Envelope envelope;
    Menu::FileInfoDataRequest* request = envelope.mutable_fileinfodatarequest();
    request->set_directory(latin1(directory));
    request->set_include_hidden(includeHidden);
    request->set_request_id(id);
    request->set_filter(latin1(filter));
    m_send(envelope);
}

void RemoteFileRequests::fileReqDownload(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                         const QString& filename)
{
    // The request is registered while the arguments are evaluated, so it is in the table before
    // the message goes out. Without a saveTo the bytes are handed to fileRespDownload in memory.
    sendDownloadRequest(setPendingOperation(worker, MainConnection::PendingRequest::Download, cookie, filename),
                        filename);
}

void RemoteFileRequests::fileReqSave(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                                     const QString& localPath)
{
    // The message is the same as for a plain download; the local path stays in the table and never
    // reaches the server. It must not be empty, or the answer would go to fileRespDownload instead
    // of fileRespSave.
    sendDownloadRequest(
        setPendingOperation(worker, MainConnection::PendingRequest::Download, cookie, filename, localPath), filename);
}

void RemoteFileRequests::sendDownloadRequest(quint32 id, const QString& filename)
{
    Menu::Envelope envelope;
    Menu::FileRequest* request = envelope.mutable_filerequest();
    request->set_filename(latin1(filename));
    request->set_request_id(id);
    m_send(envelope);
}

void RemoteFileRequests::fileReqRename(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                       const QString& currentName, const QString& newName)
{
    qDebug() << "RENAME:" << currentName << newName;
    // No name is stored, as with the other operations that only report success or failure: their
    // answers are found by id alone.
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::Rename, cookie, QString());
    Menu::Envelope envelope;
    Menu::RenameFile* request = envelope.mutable_renamefile();
    request->set_currentname(latin1(currentName));
    request->set_newname(latin1(newName));
    request->set_request_id(id);
    m_send(envelope);
}

void RemoteFileRequests::fileReqCopy(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                     const QString& sourceName, const QString& destName)
{
    qDebug() << "COPY:" << sourceName << destName;
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::Copy, cookie, QString());
    Menu::Envelope envelope;
    Menu::CopyFile* request = envelope.mutable_copyfile();
    request->set_sourcename(latin1(sourceName));
    request->set_destname(latin1(destName));
    request->set_request_id(id);
    m_send(envelope);
}

void RemoteFileRequests::fileReqDelete(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                       const QString& filename)
{
    qDebug() << "DELETE:" << filename;
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::Delete, cookie, QString());
    Menu::Envelope envelope;
    Menu::DeleteFile* request = envelope.mutable_deletefile();
    request->set_filename(latin1(filename));
    request->set_request_id(id);
    m_send(envelope);
}

void RemoteFileRequests::fileReqPrint(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                                      const QString& printer, const QString& formType)
{
    qDebug() << "PRINT:" << filename << printer << formType;
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::Print, cookie, QString());
    Menu::Envelope envelope;
    Menu::PrintFile* request = envelope.mutable_printfile();
    request->set_filename(latin1(filename));
    request->set_printer(latin1(printer));
    // An empty form type is left out of the message rather than sent as an empty text.
    if (!formType.isEmpty())
        request->set_formtype(latin1(formType));
    request->set_request_id(id);
    m_send(envelope);
}

void RemoteFileRequests::fileReqUpload(AbstractRemoteFileWorker* worker, const QVariant& cookie,
                                       const QString& filename, const QByteArray& data, bool allowOverwrite,
                                       bool allowHidden)
{
    qDebug() << "UPLOAD:" << filename;
    const quint32 id = setPendingOperation(worker, MainConnection::PendingRequest::Upload, cookie, QString());
    Menu::Envelope envelope;
    Menu::File* file = envelope.mutable_file();
    file->set_filename(latin1(filename));
    // The length is passed along, so zero bytes in the data do not cut the file short. The message
    // keeps its own copy.
    file->set_file(data.constData(), static_cast<size_t>(data.size()));
    file->set_request_id(id);
    // Both permissions are set only when granted; otherwise the field stays absent from the
    // message.
    if (allowOverwrite)
        file->set_allow_overwrite(true);
    if (allowHidden)
        file->set_allow_hidden(true);
    m_send(envelope);
}

void RemoteFileRequests::answerInfoData(const Menu::FileInfoData& data)
{
    deliverInfoData(data.request_id(), &data, QString());
}

void RemoteFileRequests::refuseInfoData(quint32 requestId, const QString& error)
{
    deliverInfoData(requestId, nullptr, error);
}

// The common end of a listing and of its refusal: the worker gets either data with an empty error,
// or null data with the reason. The data pointer refers to the caller's message and is not copied
// here.
void RemoteFileRequests::deliverInfoData(quint32 requestId, const Menu::FileInfoData* data, const QString& error)
{
    if (!m_pending.contains(requestId)) {
        qWarning() << "MainConnection::mh_fileinfodata() - unknown request ID. dropping";
        return;
    }
    const MainConnection::PendingRequest request = clearPendingOperation(requestId);
    auto* worker = dynamic_cast<AbstractRemoteFileWorker*>(request.worker.data());
    if (!worker) {
        qWarning() << "MainConnection::mh_fileinfodata() - Requestor has been destroyed";
        return;
    }
    worker->fileRespInfoData(request.cookie, data, error);
}

// For an unknown id the request is left untouched. When only the worker is gone, the entry has
// still been removed and the cursor updated, so a null result needs no further clearing up by the
// caller.
AbstractRemoteFileWorker* RemoteFileRequests::takeWorker(quint32 requestId, MainConnection::PendingRequest* request,
                                                         const char* where)
{
    if (!m_pending.contains(requestId)) {
        qWarning() << where << "- unknown request ID. dropping";
        return nullptr;
    }
    *request = clearPendingOperation(requestId);
    auto* worker = dynamic_cast<AbstractRemoteFileWorker*>(request->worker.data());
    if (!worker)
        qWarning() << where << "- Requestor has been destroyed";
    return worker;
}

void RemoteFileRequests::answerFile(const Menu::File& file)
{
    MainConnection::PendingRequest request;
    AbstractRemoteFileWorker* worker = takeWorker(file.request_id(), &request, "MainConnection::mh_file()");
    if (!worker)
        return;
    // A file may be as large as a frame: the requester reads the message's own bytes
    // rather than a copy of them (see AbstractRemoteFileWorker::fileRespDownload).
    const QByteArray bytes = QByteArray::fromRawData(file.file().data(), static_cast<int>(file.file().size()));
    qDebug() << "-=> -=> -=> download completed. size:" << bytes.size();
    // In fileRespSave the second argument carries a failure of the transfer and the third the
    // result of the local write, so the two can be told apart.
    if (request.saveTo.isEmpty())
        worker->fileRespDownload(request.cookie, bytes, QString());
    else
        worker->fileRespSave(request.cookie, QString(), LocalFileWrite::write(request.saveTo, bytes));
}

quint32 RemoteFileRequests::streamTarget(const QString& filename, quint32 requestId) const
{
    // True only for a pending download with a local path. A download wanted in memory has no file
    // to stream into, so it yields 0 even when it is clearly the one being answered.
    const auto savesTo = [this](quint32 id) {
        const auto it = m_pending.constFind(id);
        return it != m_pending.constEnd() && it->type == MainConnection::PendingRequest::Download
            && !it->saveTo.isEmpty();
    };
    // A given id decides alone: when it is no pending save, the name is not tried as a second
    // chance.
    if (requestId != 0)
        return savesTo(requestId) ? requestId : 0;
    // Without the id the answer is known only by its name: it is written as it comes
    // only when no other pending download could be the one it answers.
    quint32 named = 0;
    int namedCount = 0;
    quint32 only = 0;
    int downloads = 0;
    // The hash has no fixed order, which does no harm: named and only are used below just when
    // their count is 1. In-memory downloads are counted as well, since they too could be the one
    // answered.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it->type != MainConnection::PendingRequest::Download)
            continue;
        ++downloads;
        only = it.key();
        if (it->name == filename) {
            ++namedCount;
            named = it.key();
        }
    }
    // Let 5 be a save of a.txt and 6 a save of b.txt. A file named b.txt gives 6, and one named
    // c.txt gives 0, as either could be meant. With 5 alone pending, c.txt gives 5, which allows
    // for a server that spells the name differently. Two downloads of b.txt give 0 for that name.
    const quint32 chosen = namedCount == 1 ? named : (namedCount == 0 && downloads == 1 ? only : 0);
    return chosen != 0 && savesTo(chosen) ? chosen : 0;
}

void RemoteFileRequests::answerStreamedFile(quint32 chosenId, const Menu::File& file, qint64 size,
                                            std::unique_ptr<LocalFileWrite> write)
{
    if (file.request_id() != chosenId) {
        // Written for another request than the answer's: nothing is kept, and the
        // request the answer was for learns that its file did not come.
        write->cancel();
        // The request chosenId stays pending and still waits for its own answer. An id of 0 is
        // never in the table, so it ends here with a log line.
        failStreamedFile(file.request_id(),
                         QCoreApplication::translate("MainConnection", "The file did not arrive whole."));
        return;
    }
    MainConnection::PendingRequest request;
    AbstractRemoteFileWorker* worker = takeWorker(chosenId, &request, "MainConnection::mh_file()");
    // The request may have ended or its worker may have gone while the bytes were arriving; the
    // file is then given up instead of committed.
    if (!worker) {
        write->cancel();
        return;
    }
    qDebug() << "-=> -=> -=> download completed. size:" << size;
    // The commit is evaluated as an argument, so it is over before the callback starts and its
    // result is what the requester sees.
    worker->fileRespSave(request.cookie, QString(), write->commit());
}

void RemoteFileRequests::failStreamedFile(quint32 chosenId, const QString& error)
{
    MainConnection::PendingRequest request;
    AbstractRemoteFileWorker* worker = takeWorker(chosenId, &request, "MainConnection::mh_file()");
    if (!worker)
        return;
    // Both callbacks are needed: answerStreamedFile also passes the id the answer really carried,
    // which can belong to a download without a local path.
    if (request.saveTo.isEmpty())
        worker->fileRespDownload(request.cookie, QByteArray(), error);
    else
        worker->fileRespSave(request.cookie, error, QString());
}

void RemoteFileRequests::answerOperation(const Menu::FileOperationResponse& response)
{
    if (!m_pending.contains(response.request_id())) {
        qWarning() << "MainConnection::mh_fileoperationresponse() - unknown request ID. dropping";
        return;
    }
    // Taken out before the callback, so a worker can start its next request from there without
    // meeting the old entry.
    const MainConnection::PendingRequest request = clearPendingOperation(response.request_id());
    auto* worker = dynamic_cast<AbstractRemoteFileWorker*>(request.worker.data());
    if (!worker)
        return;

    QString error = latin1(response.fail_desc());
    // A failure must never read as success: an explicit false, or an operation response
    // in place of the listing or file that was asked for, is a failure even without a
    // reason from the server.
    const bool answersForData = request.type == MainConnection::PendingRequest::InfoData
        || request.type == MainConnection::PendingRequest::Download;
    // A delete answered with success false and no reason gets the general text; one with neither
    // field set keeps the empty error, which means success. A reason from the server counts as a
    // failure even beside success true.
    if (error.isEmpty() && ((response.has_success() && !response.success()) || answersForData))
        error = QCoreApplication::translate("MainConnection", "The server reported a failure.");

    switch (request.type) {
    case MainConnection::PendingRequest::InfoData:
        // Null data marks the failure, just as for a refused listing.
        worker->fileRespInfoData(request.cookie, nullptr, error);
        break;
    case MainConnection::PendingRequest::Download:
        if (request.saveTo.isEmpty())
            worker->fileRespDownload(request.cookie, QByteArray(), error);
        else
            worker->fileRespSave(request.cookie, error, QString());
        break;
    case MainConnection::PendingRequest::Rename:
        worker->fileRespRename(request.cookie, error);
        break;
    case MainConnection::PendingRequest::Copy:
        worker->fileRespCopy(request.cookie, error);
        break;
    case MainConnection::PendingRequest::Delete:
        worker->fileRespDelete(request.cookie, error);
        break;
    case MainConnection::PendingRequest::Print:
        worker->fileRespPrint(request.cookie, error);
        break;
    case MainConnection::PendingRequest::Upload:
        worker->fileRespUpload(request.cookie, error);
        break;
    }
}
