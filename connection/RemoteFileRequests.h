#pragma once

#include "connection/MainConnection.h"

#include <QHash>

#include <functional>
#include <memory>

class LocalFileWrite;

// The remote-file requests of the menu session: the table of requests waiting for their
// answers (MainConnection::PendingRequest under their request ids), the wait cursor they
// show, the request messages, and the routing of each answer to its requester's callback.
// MainConnection owns one and offers its operations under their own names; the
// envelopes go out through the function given, the session's sendEnvelope.
class RemoteFileRequests
{
public:
    using Send = std::function<void(Menu::Envelope& envelope)>;

    explicit RemoteFileRequests(Send send);

    void fileReqInfoData(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& directory,
                         bool includeHidden, const QString& filter);
    void fileReqDownload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename);
    void fileReqSave(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                     const QString& localPath);
    void fileReqRename(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& currentName,
                       const QString& newName);
    void fileReqCopy(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& sourceName,
                     const QString& destName);
    void fileReqDelete(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename);
    void fileReqPrint(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                      const QString& printer, const QString& formType);
    void fileReqUpload(AbstractRemoteFileWorker* worker, const QVariant& cookie, const QString& filename,
                       const QByteArray& data, bool allowOverwrite, bool allowHidden);

    // The answers, as the session's handlers receive them.
    void answerInfoData(const Menu::FileInfoData& data);
    void answerFile(const Menu::File& file);
    void answerOperation(const Menu::FileOperationResponse& response);
    // A listing refused unread: its requester gets the error instead.
    void refuseInfoData(quint32 requestId, const QString& error);

    // The pending save that takes a file arriving under filename (and requestId, when it
    // came before the bytes; else 0): the one download of that name, or else the only
    // pending download, when it is a save. 0 when none or when more could be the one.
    quint32 streamTarget(const QString& filename, quint32 requestId) const;
    // A file written while it arrived into write, the save of chosenId; file holds its
    // fields but the bytes, size their count. Commits it when the answer is chosenId's.
    void answerStreamedFile(quint32 chosenId, const Menu::File& file, qint64 size,
                            std::unique_ptr<LocalFileWrite> write);
    // The save of chosenId got a message it cannot use; nothing was written.
    void failStreamedFile(quint32 chosenId, const QString& error);

    void setBusyLimit(int msecs) { m_busyLimit = msecs; }
    int busyLimit() const { return m_busyLimit; }
    const QHash<quint32, MainConnection::PendingRequest>& pending() const { return m_pending; }

private:
    quint32 setPendingOperation(AbstractRemoteFileWorker* worker, MainConnection::PendingRequest::RequestType type,
                                const QVariant& cookie, const QString& name, const QString& saveTo = QString());
    void sendDownloadRequest(quint32 id, const QString& filename);
    // Takes the request's entry and its worker, or null (said in the log) when either is gone.
    AbstractRemoteFileWorker* takeWorker(quint32 requestId, MainConnection::PendingRequest* request, const char* where);
    MainConnection::PendingRequest clearPendingOperation(quint32 requestId);
    void deliverInfoData(quint32 requestId, const Menu::FileInfoData* data, const QString& error);

    Send m_send;
    QHash<quint32, MainConnection::PendingRequest> m_pending;
    int m_busyLimit = 8000;
};
