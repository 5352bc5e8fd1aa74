/*
 * Moves files between the browser's server folder and the local disk: one file for viewing, one
 * saved under a chosen name, or a batch in either direction. What a transfer needs to go on
 * travels in the request's cookie, and the reply's handler reads it back from there. A batch puts
 * its folder, clash and size questions first, then sends one file at a time: the reply is handled
 * in a later turn of the event loop, and advanceTransfer either starts the next file or ends the
 * batch. Questions let other events run, so the window is checked after them before any member is
 * used again.
 */
#include "files/FileTransfers.h"

#include "base/MessageBoxTexts.h"
#include "base/LocalFileWrite.h"
#include "base/ModalDialog.h"
#include "base/SettingsKeys.h"
#include "base/UiHelpers.h"
#include "connection/AbstractRemoteFileWorker.h"
#include "connection/Latin1Refusal.h"
#include "connection/ProtocolUtil.h"
#include "files/FileBatch.h"
#include "files/LocalFileRead.h"
#include "files/SaveFileHelper.h"
#include "files/TransferQuestions.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace {

// The cookie of a download: "fo" tells a download for viewing (0, also when it is missing)
// from a save as and a batch file.
const QString KeyOperation = QStringLiteral("fo");
const QString KeyDisplayName = QStringLiteral("displayName");
// Set for viewing and save as, not for a batch; lostTransfer tells the two kinds of download apart
// by its presence.
const QString KeyRemoteFilepath = QStringLiteral("remoteFilepath");
const QString KeyLocalFilepath = QStringLiteral("localFilepath");
const int OperationView = 0;
const int OperationSave = 1;
const int OperationBatch = 2;

// Download and upload batch keys besides the common ones.
const QString KeyRemotePath = QStringLiteral("remotePath");
// Only a download batch has this, as its list holds bare names. An upload batch lists full local
// paths.
const QString KeyLocalPath = QStringLiteral("localPath");
// The sum of the sizes when the batch starts. It stays the same when files are skipped later.
const QString KeyTotalBytes = QStringLiteral("totalBytes");
// Each direction counts its finished bytes under its own key, which advanceTransfer is given as an
// argument.
const QString KeyBytesTransfered = QStringLiteral("bytesTransfered");
const QString KeyBytesUploaded = QStringLiteral("bytesUploaded");

} // namespace

// The flag behind cancelled is read after each file of a batch, so it must outlive every transfer
// started here.
FileTransfers::FileTransfers(QWidget* window, AbstractRemoteFileWorker* worker, Browser* browser,
                             MainConnection* connection, bool* cancelled)
    : m_window(window)
    , m_worker(worker)
    , m_browser(browser)
    , m_connection(connection)
    , m_cancelled(cancelled)
{
}

// ---- View ----

void FileTransfers::view(const QString& displayName, const QString& remoteFilepath)
{
    if (!m_connection)
        return;
    // Both texts come back with the reply: the display name goes to the viewer, the path into the
    // message if the download fails.
    const QVariantMap cookie {
        { KeyOperation, OperationView },
        { KeyDisplayName, displayName },
        { KeyRemoteFilepath, remoteFilepath },
    };
    m_connection->fileReqDownload(m_worker, cookie, remoteFilepath);
}

void FileTransfers::received(const QVariant& cookie, const QByteArray& data, const QString& error)
{
    const QVariantMap values = cookie.toMap();
    // A cookie without "fo" is a download for viewing.
    const int operation = values.value(KeyOperation, OperationView).toInt();
    // Batch replies leave before the error check: a failed batch file needs a question and the
    // batch must go on, while a single download only reports its error.
    if (operation == OperationBatch) {
        receiveBatchFile(cookie, data, error);
        return;
    }
    if (!error.isEmpty()) {
        fileAccessFailed(values, error);
        return;
    }
    if (operation == OperationView) {
        // The bytes are the received message's own; the viewer keeps them past this call.
        emit viewData(values.value(KeyDisplayName).toString(), QByteArray(data.constData(), data.size()));
    }
}

// Serves viewing and save as alike; both put the remote path in their cookies, and the message
// takes it from there.
void FileTransfers::fileAccessFailed(const QVariantMap& values, const QString& error)
{
    m_browser->showFailure(tr("Could not access file '%1'").arg(values.value(KeyRemoteFilepath).toString()), error);
    m_browser->refreshData();
}

// ---- Save as ----

void FileTransfers::saveAs(const QString& path, const QString& source)
{
    // The window may be destroyed while the chooser is open. This local pointer then turns null,
    // and it is tested before any member is read again.
    const QPointer<QWidget> window(m_window);
    const QString chosen = SaveFileHelper::chooseFile(m_window, source);
    if (!window || chosen.isEmpty())
        return;
    if (!m_connection)
        return;
    // The path and the name are joined with nothing between them, so path has to bring its own
    // trailing separator.
    const QVariantMap cookie {
        { KeyOperation, OperationSave },
        { KeyRemoteFilepath, path + source },
        { KeyLocalFilepath, chosen },
    };
    // The file is written as it arrives.
    m_connection->fileReqSave(m_worker, cookie, path + source, chosen);
}

// The two errors are told apart: the first means the server's file could not be had and also
// refreshes the browser, the second means the local file could not be written. Only the first is
// shown when both are set.
void FileTransfers::saved(const QVariant& cookie, const QString& error, const QString& writeError)
{
    const QVariantMap values = cookie.toMap();
    if (!error.isEmpty()) {
        fileAccessFailed(values, error);
        return;
    }
    // A failure is logged and shown without waiting.
    if (!writeError.isEmpty())
        SaveFileHelper::showWriteFailure(m_window, values.value(KeyLocalFilepath).toString(), writeError);
}

// ---- Download batch ----

void FileTransfers::downloadBatch(const QString& remotePath, QList<Entry> entries)
{
    // The index moves only past an entry that stays. After a removal the next entry has slid into
    // the same place: with three entries, removing number 1 leaves i at 1, where the former number
    // 2 is now looked at.
    for (int i = 0; i < entries.size();) {
        const Entry& entry = entries.at(i);
        // The limit itself is allowed: an entry of exactly MaxTransferSize stays in the batch.
        if (entry.size <= MaxTransferSize) {
            ++i;
            continue;
        }
        qInfo() << "User trying to download file too large:" << remotePath + entry.name << entry.size;
        const TransferQuestions::Answer answer = TransferQuestions::tooLarge(
            m_window, m_window, tr("File Too Large"),
            tr("File '%1' is too big to download using ZE Durezar.").arg(entry.name), entries.size() >= 2);
        // Any answer but Skip gives up the whole batch; nothing has been requested yet, so there
        // is nothing to undo.
        if (answer != TransferQuestions::Answer::Skip)
            return;
        // This ends the life of the entry reference above, which must not be used after it.
        entries.removeAt(i);
    }

    ModalDialog<QFileDialog> folderDialog(m_window, m_window, QStringLiteral("Download Destination Folder"),
                                          SaveFileHelper::startFolder());
    folderDialog->setFileMode(QFileDialog::Directory);
    folderDialog->setOption(QFileDialog::ShowDirsOnly);
    const bool folderChosen = folderDialog.exec() == QDialog::Accepted;
    // Tested before the dialog is read: a dialog is destroyed together with its parent window.
    if (!folderDialog.ownerAlive())
        return;
    // A cancelled dialog and an empty selection both give an empty string, so one test below
    // covers them.
    const QString folder = folderChosen ? folderDialog->selectedFiles().value(0) : QString();
    qDebug() << "User selected download folder:" << folder;
    if (folder.isEmpty())
        return;
    // Stored before the clash questions, so the choice is remembered even when the user gives up
    // there.
    QSettings().setValue(SettingsKeys::DownloadLocation, folder);

    QStringList list;
    qint64 total = 0;
    const QDir local(folder);
    for (const Entry& entry : qAsConst(entries)) {
        // The name comes from the server's listing and becomes part of a local path, so it must
        // name a file directly in the chosen folder.
        if (!LocalFileWrite::isPlainName(entry.name)) {
            // False ends the batch, true goes on without this file.
            if (!TransferQuestions::notWritten(m_window, entry.name, tr("The name is not a plain file name.")))
                return;
            continue;
        }
        const QFileInfo target(local.filePath(entry.name));
        // Links are tested before existence because exists() follows them: a link to a missing
        // file would count as a free name.
        if (target.isSymLink()) {
            if (!TransferQuestions::notWritten(m_window, entry.name, LocalFileWrite::symbolicLinkError()))
                return;
            continue;
        }
        if (target.exists()) {
            const TransferQuestions::Answer answer
                = TransferQuestions::clash(m_window, tr("Local filename '%1' already exists.").arg(entry.name), true);
            if (answer == TransferQuestions::Answer::Skip)
                continue;
            // Keep means that the file stays in the batch although the local name is taken.
            // Anything else that is not Skip ends the batch.
            if (answer != TransferQuestions::Answer::Keep)
                return;
        }
        list.append(entry.name);
        total += entry.size;
    }
    // The list is also empty when every name was refused above. A batch needs a current file, so
    // none is started.
    if (list.isEmpty()) {
        qDebug() << "User skipped all files. Download aborted.";
        return;
    }
    qDebug() << "Preparing to download files:" << list << "\nFrom:" << remotePath << "to" << folder
             << "  bytes total:" << total;

    // Passing the total as both arguments gives the value of a finished batch, on the same scale
    // that advanceTransfer uses for its steps.
    FileBatch batch = FileBatch::start(m_window, m_cancelled, QStringLiteral("Downloading Files..."),
                                       TransferQuestions::progressUnits(total, total), list);
    batch.setValue(KeyOperation, OperationBatch);
    batch.setValue(KeyRemotePath, remotePath);
    batch.setValue(KeyLocalPath, folder);
    batch.setValue(KeyTotalBytes, total);
    // Stored as 64 bits, like the total, since the sum of many files may exceed what an int holds.
    batch.setValue(KeyBytesTransfered, qint64(0));
    startNextDownload(batch.cookie().toMap());
}

// Has the same signature as startNextUpload, so that advanceTransfer can call either one through a
// member pointer.
void FileTransfers::startNextDownload(QMap<QString, QVariant> cookie)
{
    const FileBatch batch(cookie);
    if (m_connection)
        m_connection->fileReqDownload(m_worker, batch.cookie(),
                                      batch.value(KeyRemotePath).toString() + batch.currentFile());
}

// Writes the file at once, while the received bytes are at hand, and leaves every question to
// continueDownload. An error from the server skips the write, so the local file is not touched.
void FileTransfers::receiveBatchFile(const QVariant& cookie, const QByteArray& data, const QString& error)
{
    QString writeError;
    QByteArray keptData;
    if (error.isEmpty()) {
        const FileBatch batch(cookie);
        const QString name = batch.currentFile();
        const QString path = QDir(batch.value(KeyLocalPath).toString()).filePath(name);
        // A name is checked again here, as is the link: either may have come about since
        // the clash pass.
        if (!LocalFileWrite::isPlainName(name))
            writeError = tr("The name is not a plain file name.");
        else
            writeError = LocalFileWrite::write(path, data);
        // A write that failed may be retried: only then are the bytes kept past this call.
        if (!writeError.isEmpty())
            keptData = QByteArray(data.constData(), data.size());
    }
    // Kept as a number, so the progress can count the file after its bytes are gone.
    const qint64 received = data.size();
    // Runs once the reply's handler has returned, so that no question is open inside it. With this
    // object as the context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, cookie, keptData, error, writeError, received] {
        FileBatch batch(cookie);
        continueDownload(batch, keptData, error, writeError, received);
    });
}

// Handles a failed download first, then a failed write, and reaches the last line only when the
// batch should move on. An empty writeError means that the file was written.
void FileTransfers::continueDownload(FileBatch& batch, const QByteArray& keptData, const QString& error,
                                     const QString& writeError, qint64 received)
{
    if (!error.isEmpty()) {
        switch (FileBatch::askAboutFailure(m_window, QMessageBox::Critical,
                                           tr("Could not download file '%1'").arg(batch.currentFile()), error, true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            // The cookie still names the same file and byte count, so the request is simply
            // repeated.
            startNextDownload(batch.cookie().toMap());
            return;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        // Zero bytes are counted, so the progress stays put: with files of 30 and 70 bytes,
        // skipping the first ends the batch at 70 of 100.
        case FileBatch::Answer::Skip:
            // The local file stays as it was.
            advanceTransfer(batch, KeyBytesTransfered, 0, &FileTransfers::startNextDownload);
            return;
        }
    }

    QString failure = writeError;
    const QString path = QDir(batch.value(KeyLocalPath).toString()).filePath(batch.currentFile());
    // Each pass deals with the latest write error; a retry that succeeds leaves it empty and ends
    // the loop.
    while (!failure.isEmpty()) {
        // Another try would meet the same name or link, so no retry is offered. The link case is
        // recognised by its text, so write must return exactly what symbolicLinkError gives.
        if (failure == LocalFileWrite::symbolicLinkError() || !LocalFileWrite::isPlainName(batch.currentFile())) {
            if (!TransferQuestions::notWritten(m_window, batch.currentFile(), failure))
                return;
            break;
        }
        switch (FileBatch::askAboutFailure(m_window, QMessageBox::Critical, tr("Could not write file '%1'").arg(path),
                                           failure, true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            // The bytes are there because receiveBatchFile keeps them whenever its own write
            // failed.
            failure = LocalFileWrite::write(path, keptData);
            continue;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        case FileBatch::Answer::Skip:
            // The break below leaves only the switch; it is the cleared text that ends the loop.
            failure.clear();
            break;
        }
    }
    // The bytes count even if the write was skipped, since they did arrive.
    advanceTransfer(batch, KeyBytesTransfered, received, &FileTransfers::startNextDownload);
}

// The common step after each batch file: adds its bytes to the count under doneKey, shows the
// progress, then ends the batch or calls next. With files of 30 and 70 bytes the count goes to 30,
// then to 100, where the last file ends it.
void FileTransfers::advanceTransfer(FileBatch& batch, const QString& doneKey, qint64 bytes, NextTransfer next)
{
    const qint64 done = batch.value(doneKey).toLongLong() + bytes;
    batch.setValue(doneKey, done);
    const QPointer<QWidget> window(m_window);
    batch.setProgress(TransferQuestions::progressUnits(done, batch.value(KeyTotalBytes).toLongLong()));
    // Tested after the progress update and before the cancel flag or another member is read.
    if (!window)
        return;
    // An abort is acted on here, between files; a file already on its way is not stopped by it.
    if (*m_cancelled || batch.isLastFile()) {
        endTransferBatch(batch);
        return;
    }
    // Must come before the cookie is taken, or the same file would be sent for again.
    batch.moveToNext();
    (this->*next)(batch.cookie().toMap());
}

// Refreshes the browser however the batch ended, as files finished before an abort may have
// changed the folder.
void FileTransfers::endTransferBatch(FileBatch& batch)
{
    batch.finish();
    m_browser->refreshData();
}

// ---- Upload batch ----

void FileTransfers::uploadBatch()
{
    // The files are checked against the current folder's listing and sent into it.
    if (m_browser->folderPrefix().isEmpty())
        return;
    const QString start = QDir(SaveFileHelper::startFolder(SettingsKeys::UploadLocation)).absolutePath();
    ModalDialog<QFileDialog> filesDialog(m_window, m_window, tr("Select file(s) to upload"), start);
    filesDialog->setFileMode(QFileDialog::ExistingFiles);
    const bool filesChosen = filesDialog.exec() == QDialog::Accepted;
    if (!filesDialog.ownerAlive() || !filesChosen)
        return;
    QStringList files = filesDialog->selectedFiles();
    // Read again after the dialog, since the current folder may have changed meanwhile. The
    // listing below is taken right after it, so that both describe the same folder.
    const QString remotePath = m_browser->folderPrefix();
    if (files.isEmpty() || remotePath.isEmpty())
        return;
    QSettings().setValue(SettingsKeys::UploadLocation, QFileInfo(files.first()).absolutePath());

    const QSet<QString> listedFiles = m_browser->listedFiles();
    // As in downloadBatch, the index moves only past a file that stays. The checks go from name to
    // size to clash, and a file removed by one is not asked about by the next.
    for (int i = 0; i < files.size();) {
        const QFileInfo local(files.at(i));
        // Sent as it would travel, the name could replace another file ("?" in place of
        // each character the server cannot take), and the clash question would not come.
        if (!Protocol::isLatin1(local.fileName())) {
            const TransferQuestions::Answer answer = TransferQuestions::nameRefused(
                m_window, tr("Filename '%1' cannot be sent to the server.").arg(local.fileName()),
                latin1Refusal(local.fileName()), files.size() >= 2);
            if (answer != TransferQuestions::Answer::Skip)
                return;
            files.removeAt(i);
            continue;
        }
        const qint64 size = local.size();
        if (size > MaxTransferSize) {
            qInfo() << "User trying to upload file too large:" << files.at(i) << size;
            const TransferQuestions::Answer answer = TransferQuestions::tooLarge(
                m_window, nullptr, tr("FileToo Large"),
                tr("File '%1' is too big to upload using ZE Durezar.").arg(local.fileName()), files.size() >= 2);
            if (answer != TransferQuestions::Answer::Skip)
                return;
            files.removeAt(i);
            continue;
        }
        if (listedFiles.contains(local.fileName())) {
            const TransferQuestions::Answer answer = TransferQuestions::clash(
                m_window, tr("Filename '%1' already exists.").arg(local.fileName()), files.size() >= 2);
            if (answer == TransferQuestions::Answer::Skip) {
                files.removeAt(i);
                continue;
            }
            if (answer != TransferQuestions::Answer::Keep)
                return;
        }
        ++i;
    }
    qDebug() << "File list to upload:" << files;

    // Added up in a pass of its own once all questions are answered, so removed files do not
    // count.
    qint64 total = 0;
    for (const QString& file : qAsConst(files))
        total += QFileInfo(file).size();
    FileBatch batch = FileBatch::start(m_window, m_cancelled, QStringLiteral("Uploading Files..."),
                                       TransferQuestions::progressUnits(total, total), files);
    batch.setValue(KeyTotalBytes, total);
    batch.setValue(KeyBytesUploaded, qint64(0));
    // The files were checked against this folder and go with permission to replace: they
    // go there even when the user moves on meanwhile.
    batch.setValue(KeyRemotePath, remotePath);
    startNextUpload(batch.cookie().toMap());
}

// Reads the current file and sends it. A file that cannot be read is retried or dropped here, in a
// loop, without a request to the server.
void FileTransfers::startNextUpload(QMap<QString, QVariant> cookie)
{
    FileBatch batch(cookie);
    QByteArray data;
    // The size limit is applied again, as the file may have grown since uploadBatch checked it.
    while (!LocalFileRead::readRegular(batch.currentFile(), MaxTransferSize, &data)) {
        const QString message = tr("Unable to open '%1' for reading.").arg(batch.currentFile());
        qWarning().noquote() << message;
        // The question is told whether another file follows, because Skip needs one to take the
        // removed file's place.
        switch (FileBatch::askAboutFailure(m_window, QMessageBox::Warning, tr("Upload Error"), message,
                                           !batch.isLastFile(), true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            continue;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        // The index stays where it is and the list closes up: with a, b, c and index 1, removing b
        // makes c the current file. Calling moveToNext as well would pass over c.
        case FileBatch::Answer::Skip: {
            QStringList list = batch.list();
            list.removeAt(batch.currentIndex());
            batch.setList(list);
            continue;
        }
        }
    }
    if (!m_connection)
        return;
    // Built from the folder kept in the cookie, not from the one the browser shows now.
    const QString name = batch.value(KeyRemotePath).toString() + QFileInfo(batch.currentFile()).fileName();
    m_connection->fileReqUpload(m_worker, batch.cookie(), name, data, true, false);
}

// Put off to a later turn for the same reason as in receiveBatchFile. The cancel flag is therefore
// read when that turn comes, not when the reply arrives.
void FileTransfers::uploaded(const QVariant& cookie, const QString& error)
{
    QTimer::singleShot(0, this, [this, cookie, error] {
        FileBatch batch(cookie);
        continueUpload(batch, error);
    });
}

void FileTransfers::continueUpload(FileBatch& batch, const QString& error)
{
    const QFileInfo local(batch.currentFile());
    if (!error.isEmpty()) {
        switch (FileBatch::askAboutFailure(m_window, QMessageBox::Critical,
                                           tr("Could not upload to file '%1'").arg(local.fileName()), error,
                                           !batch.isLastFile())) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            startNextUpload(batch.cookie().toMap());
            return;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        // Goes on to advanceTransfer, which counts the file's size although it was not uploaded,
        // so the progress moves on, unlike for a skipped download.
        case FileBatch::Answer::Skip:
            break;
        }
    } else if (*m_cancelled) {
        // Abort came while the file was on its way: it is on the server now, and the user
        // is told so rather than left to think it was stopped.
        auto* box
            = new QMessageBox(QMessageBox::Information, tr("Upload Completed"), QString(), QMessageBox::Ok, m_window);
        MessageBoxTexts::set(box, tr("'%1' was uploaded before the abort took effect.").arg(local.fileName()));
        // Shown without waiting for an answer, so the batch is ended below while the box is still
        // open. The box deletes itself when closed.
        box->setModal(false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    // The size is read from disk now, as what was sent may have changed since.
    advanceTransfer(batch, KeyBytesUploaded, local.size(), &FileTransfers::startNextUpload);
}

// ---- The end of the connection ----

QString FileTransfers::lostTransfer(const MainConnection::PendingRequest& request)
{
    // Everything the message needs comes from the request's own cookie, so it can be made without
    // a reply.
    const QVariantMap values = request.cookie.toMap();
    if (request.type == MainConnection::PendingRequest::Upload)
        return tr("Could not upload to file '%1'").arg(QFileInfo(FileBatch(values).currentFile()).fileName());
    if (request.type == MainConnection::PendingRequest::Download) {
        // Viewing and save as carry the whole remote path; a batch has only its folder and the
        // current file, which are joined as startNextDownload does.
        const QString name = values.contains(KeyRemoteFilepath)
            ? values.value(KeyRemoteFilepath).toString()
            : values.value(KeyRemotePath).toString() + FileBatch(values).currentFile();
        return tr("Could not download file '%1'").arg(name);
    }
    // Other kinds of request give an empty text.
    return QString();
}
