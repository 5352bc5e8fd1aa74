#pragma once

#include "connection/MainConnection.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class AbstractRemoteFileWorker;
class FileBatch;
class QWidget;

// The file browser's transfers between the server and local files: the download for
// viewing, save as (one file, written as it arrives), the download batch and the upload
// batch. Their requests go out with the browser as the worker, and the browser hands their
// replies on to here. Every question is asked with the browser as its owner; the transfers
// live as long as the browser, so nothing of them is used once a question reports that the
// browser went while it waited.
class FileTransfers : public QObject
{
    Q_OBJECT
public:
    // What the transfers take from the browser they serve.
    class Browser
    {
    public:
        // The folder of the rows shown, ending in "/"; empty while there is no current folder.
        virtual QString folderPrefix() const = 0;
        // The names of the files (not folders) the table lists.
        virtual QSet<QString> listedFiles() const = 0;
        // Shows a critical box that the user closes later; the browser goes on at once.
        virtual void showFailure(const QString& text, const QString& error) = 0;
        // Lists the current folder again.
        virtual void refreshData() = 0;

    protected:
        ~Browser() = default;
    };

    // A file of the table as a download batch takes it.
    struct Entry
    {
        QString name;
        qint64 size;
    };

    // The largest file fetched whole into memory, for View and Download (8 MiB).
    static constexpr qint64 MaxTransferSize = 8388608;

    // window is the browser as the parent and owner of every question, worker the browser
    // as the requests' worker; cancelled is the browser's flag that its batches' "Abort"
    // sets.
    FileTransfers(QWidget* window, AbstractRemoteFileWorker* worker, Browser* browser, MainConnection* connection,
                  bool* cancelled);

    // Downloads the file whole into memory and hands it on with viewData.
    void view(const QString& displayName, const QString& remoteFilepath);
    // Save as: path + source (joined as they are) to a local file the user names.
    void saveAs(const QString& path, const QString& source);
    // Asks for a local folder and downloads the entries of the remote folder remotePath
    // (ending in "/") into it, one after the other.
    void downloadBatch(const QString& remotePath, QList<Entry> entries);
    // Asks for local files and uploads them into the current folder, one after the other.
    void uploadBatch();

    // The replies of the requests made here.
    void received(const QVariant& cookie, const QByteArray& data, const QString& error);
    void saved(const QVariant& cookie, const QString& error, const QString& writeError);
    void uploaded(const QVariant& cookie, const QString& error);

    // The failure to report for a request of these transfers whose answer the dropped
    // connection took; empty for any other request.
    static QString lostTransfer(const MainConnection::PendingRequest& request);

signals:
    void viewData(QString title, QByteArray data);

private:
    // A download the server could not answer: said, and the folder listed again.
    void fileAccessFailed(const QVariantMap& values, const QString& error);

    // Download and upload batches. Their replies go on from the event loop, as the
    // browser's other batches do; a received file is written during its reply, while its
    // bytes are valid.
    void startNextDownload(QMap<QString, QVariant> cookie);
    void receiveBatchFile(const QVariant& cookie, const QByteArray& data, const QString& error);
    void continueDownload(FileBatch& batch, const QByteArray& keptData, const QString& error, const QString& writeError,
                          qint64 received);
    using NextTransfer = void (FileTransfers::*)(QMap<QString, QVariant>);
    // Counts the file's bytes as done under doneKey, then ends the batch or sends the next.
    void advanceTransfer(FileBatch& batch, const QString& doneKey, qint64 bytes, NextTransfer next);
    void startNextUpload(QMap<QString, QVariant> cookie);
    void continueUpload(FileBatch& batch, const QString& error);
    // The end of a download or upload batch.
    void endTransferBatch(FileBatch& batch);

    QWidget* m_window;
    AbstractRemoteFileWorker* m_worker;
    Browser* m_browser;
    QPointer<MainConnection> m_connection;
    bool* m_cancelled;
};
