#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Menu {
class FileInfoData;
}

// The receiving side of the menu connection's remote-file requests. A requester passes
// itself with each request and gets the answer through the matching callback, together
// with the cookie it gave; an empty error text means success.
//
// An implementation must also be a QObject: the connection holds it weakly through its
// QObject side, so a requester that is destroyed before its answer comes is simply not
// called.
class AbstractRemoteFileWorker
{
public:
    virtual ~AbstractRemoteFileWorker();

    // data is null when the listing failed; it is valid only during the call.
    virtual void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error);
    // data is empty when the download failed. It refers to the received message's bytes
    // without a copy and is valid only during the call: a plain copy of the QByteArray
    // still refers to them, so a receiver that keeps the bytes takes a deep copy
    // (QByteArray(data.constData(), data.size())) or writes them out before returning.
    virtual void fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error);
    // The answer to a download saved straight to a local file: error is the server's
    // failure (nothing was written), writeError the local file's (it keeps what it held).
    virtual void fileRespSave(const QVariant& cookie, const QString& error, const QString& writeError);
    virtual void fileRespRename(const QVariant& cookie, const QString& error);
    virtual void fileRespCopy(const QVariant& cookie, const QString& error);
    virtual void fileRespDelete(const QVariant& cookie, const QString& error);
    virtual void fileRespPrint(const QVariant& cookie, const QString& error);
    virtual void fileRespUpload(const QVariant& cookie, const QString& error);
};
