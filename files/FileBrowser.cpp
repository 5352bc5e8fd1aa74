#include "files/FileBrowser.h"
#include "ui_FileBrowser.h"

#include "base/LocalFileWrite.h"
#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "connection/Latin1Refusal.h"
#include "connection/MainConnection.h"
#include "connection/ProtocolUtil.h"
#include "files/FileBatch.h"
#include "files/FileDialogCopy.h"
#include "files/FileDialogDelete.h"
#include "files/FileDialogPrint.h"
#include "files/FileDialogRename.h"
#include "files/FileListingTable.h"
#include "files/LocalFileRead.h"
#include "files/ModalDialog.h"
#include "files/SaveFileHelper.h"
#include "files/TransferQuestions.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QTableView>
#include <QTimer>

namespace {

const QString SettingsGroup = QStringLiteral("FileBrowser");
const QString KeyGeometry = QStringLiteral("geometry");
const QString KeySortColumn = QStringLiteral("sortColumn");
const QString KeySortDirection = QStringLiteral("sortDirection");

// The cookie of a download for viewing: "fo" 0 tells it from the other downloads.
const QString KeyOperation = QStringLiteral("fo");
const QString KeyDisplayName = QStringLiteral("displayName");
const QString KeyRemoteFilepath = QStringLiteral("remoteFilepath");
const QString KeyLocalFilepath = QStringLiteral("localFilepath");
const int OperationView = 0;
const int OperationSave = 1;
const int OperationBatch = 2;

// Download and upload batch keys besides the common ones.
const QString KeyRemotePath = QStringLiteral("remotePath");
const QString KeyLocalPath = QStringLiteral("localPath");
const QString KeyTotalBytes = QStringLiteral("totalBytes");
const QString KeyBytesTransfered = QStringLiteral("bytesTransfered");
const QString KeyBytesUploaded = QStringLiteral("bytesUploaded");

const QString KeyUploadLocation = QStringLiteral("uploadLocation");

const QString KeySpoolPrinter = QStringLiteral("spoolPrinter");
const QString KeyFormType = QStringLiteral("formType");

QString latin1(const std::string& text)
{
    return Protocol::fromLatin1(text);
}

// The position of the last "/" of a path, from which Up finds the parent.
int lastSlash(const QString& path)
{
    return path.lastIndexOf(QLatin1Char('/'), -1, Qt::CaseSensitive);
}

} // namespace

FileBrowser::FileBrowser(MainConnection* mainConnection, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_FileBrowser)
    , listing(nullptr)
    , mainConnection(mainConnection)
{
    ui->setupUi(this);
    listing = FileListingTable(ui->fileTable);
    ui->buttonPrint->setEnabled(false);

    QSettings settings;
    settings.beginGroup(SettingsGroup);
    restoreGeometry(settings.value(KeyGeometry).toByteArray());
    ensureWidgetWithinDesktop(this);
    ui->fileTable->setSortingEnabled(true);
    ui->fileTable->sortByColumn(settings.value(KeySortColumn, 0).toInt(),
                                static_cast<Qt::SortOrder>(settings.value(KeySortDirection, 0).toInt()));
    ui->fileTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    settings.endGroup();

    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &FileBrowser::themeChanged);
    connect(ui->buttonUp, &QPushButton::clicked, this, &FileBrowser::navUp);
    connect(ui->buttonBack, &QPushButton::clicked, this, &FileBrowser::navBack);
    connect(ui->buttonForward, &QPushButton::clicked, this, &FileBrowser::navForward);
    connect(ui->buttonRefresh, &QPushButton::clicked, this, &FileBrowser::refreshData);
    connect(ui->fileTable, &QTableView::activated, this,
            [this](const QModelIndex& index) { cellDoubleClicked(index.row(), index.column()); });
    connect(ui->fileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileBrowser::selectionChanged);
    connect(ui->buttonView, &QPushButton::clicked, this, &FileBrowser::clickedView);
    connect(ui->buttonRename, &QPushButton::clicked, this, &FileBrowser::clickedRename);
    connect(ui->buttonCopy, &QPushButton::clicked, this, &FileBrowser::clickedCopy);
    connect(ui->buttonDelete, &QPushButton::clicked, this, &FileBrowser::clickedDelete);
    connect(ui->buttonPrint, &QPushButton::clicked, this, &FileBrowser::clickedPrint);
    connect(ui->buttonDownload, &QPushButton::clicked, this, &FileBrowser::clickedDownload);
    connect(ui->buttonUpload, &QPushButton::clicked, this, &FileBrowser::clickedUpload);

    updateNavControls();
    selectionChanged();
    // The empty path asks for the user's starting folder; the answer names it.
    sendFileInfoRequest(QString());

    if (mainConnection)
        connect(mainConnection, &MainConnection::disconnected, this, &FileBrowser::connectionLost);
    setSizeGripEnabled(true);
}

FileBrowser::~FileBrowser()
{
    delete ui;
}

QDateTime FileBrowser::modifiedTime(const Menu::FileInfoData_FileInfo& info)
{
    return FileListingTable::modifiedTime(info);
}

// ---- Listing and navigation ----

void FileBrowser::sendFileInfoRequest(const QString& path)
{
    if (mainConnection)
        mainConnection->fileReqInfoData(this, path, path, false, QString());
}

void FileBrowser::fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error)
{
    const QString requested = cookie.toString();
    // A reply counts only for the folder now current: several listings may be on their
    // way, and the table must never show another folder than the path, from which every
    // operation builds its paths. Only the very first listing (the empty path, with no
    // current folder yet) names its folder itself.
    const bool forCurrentFolder = backStack.isEmpty() ? requested.isEmpty() : requested == backStack.last();

    if (!error.isEmpty() || !data) {
        if (forCurrentFolder && !backStack.isEmpty()) {
            backStack.removeLast();
            updateNavControls();
        }
        showFailure(tr("Could not access directory '%1'").arg(requested), error);
        if (forCurrentFolder)
            refreshData();
        return;
    }

    if (!forCurrentFolder) {
        qInfo() << "FileBrowser::fileRespInfoData() - dropping the listing of" << requested << "the current folder is"
                << (backStack.isEmpty() ? QString() : backStack.last());
        return;
    }

    if (backStack.isEmpty()) {
        backStack.append(latin1(data->pathname()));
        forwardStack.clear();
        updateNavControls();
    }
    tableFolder = backStack.last();
    listing.fill(*data);
    selectionChanged();
}

void FileBrowser::refreshData()
{
    if (!backStack.isEmpty())
        sendFileInfoRequest(backStack.last());
}

void FileBrowser::cellDoubleClicked(int row, int col)
{
    Q_UNUSED(col);
    if (backStack.isEmpty() || !listing.isFolder(row))
        return;
    backStack.append(folderPrefix() + listing.name(row));
    forwardStack.clear();
    sendFileInfoRequest(backStack.last());
    updateNavControls();
}

void FileBrowser::navUp()
{
    if (backStack.isEmpty())
        return;
    const QString current = backStack.last();
    const int slash = lastSlash(current);
    if (slash < 0)
        return;
    // Up adds a history entry; it never pops one.
    backStack.append(slash == 0 ? QStringLiteral("/") : current.left(slash));
    forwardStack.clear();
    sendFileInfoRequest(backStack.last());
    updateNavControls();
}

void FileBrowser::navBack()
{
    if (backStack.size() < 2)
        return;
    forwardStack.append(backStack.takeLast());
    sendFileInfoRequest(backStack.last());
    updateNavControls();
}

void FileBrowser::navForward()
{
    if (forwardStack.isEmpty())
        return;
    backStack.append(forwardStack.takeLast());
    sendFileInfoRequest(backStack.last());
    updateNavControls();
}

void FileBrowser::updateNavControls()
{
    if (!backStack.isEmpty())
        ui->editPath->setText(backStack.last());
    ui->buttonBack->setEnabled(backStack.size() >= 2);
    ui->buttonForward->setEnabled(!forwardStack.isEmpty());
    bool upPossible = false;
    if (!backStack.isEmpty()) {
        const QString& top = backStack.last();
        const int slash = lastSlash(top);
        upPossible = slash >= 1 || (slash == 0 && top.size() >= 2);
    }
    ui->buttonUp->setEnabled(upPossible);
}

void FileBrowser::selectionChanged()
{
    const QList<int> rows = listing.selectedRows();
    bool filesOnly = !rows.isEmpty();
    for (int row : rows)
        filesOnly = filesOnly && listing.isFile(row);
    const bool single = filesOnly && rows.size() == 1;
    ui->buttonView->setEnabled(single);
    ui->buttonRename->setEnabled(single);
    ui->buttonCopy->setEnabled(single);
    ui->buttonDelete->setEnabled(filesOnly);
    ui->buttonDownload->setEnabled(filesOnly);
    ui->buttonPrint->setEnabled(filesOnly && mainConnection && !mainConnection->printers().isEmpty());
}

void FileBrowser::themeChanged()
{
    listing.refreshIcons();
}

void FileBrowser::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(KeyGeometry, saveGeometry());
    const QHeaderView* header = ui->fileTable->horizontalHeader();
    settings.setValue(KeySortColumn, header->sortIndicatorSection());
    settings.setValue(KeySortDirection, static_cast<int>(header->sortIndicatorOrder()));
    settings.endGroup();
    // The window only hides: a dialog's own close handling would reject it.
    QWidget::closeEvent(event);
}

void FileBrowser::reject()
{
    close();
}

// ---- View ----

void FileBrowser::clickedView()
{
    const int row = listing.currentRow();
    if (row < 0 || backStack.isEmpty() || !listing.isFile(row))
        return;
    const qint64 size = listing.size(row);
    if (size <= MaxTransferSize) {
        const QString name = listing.name(row);
        downloadAndView(name, folderPrefix() + name);
        return;
    }
    ModalDialog<QMessageBox> box(this, QMessageBox::Critical, tr("File Too Large"),
                                 tr("File too big to download using RO Zazeva."), QMessageBox::Ok, this);
    box.exec();
}

void FileBrowser::downloadAndView(QString displayName, QString remoteFilepath)
{
    if (!mainConnection)
        return;
    const QVariantMap cookie {
        { KeyOperation, OperationView },
        { KeyDisplayName, displayName },
        { KeyRemoteFilepath, remoteFilepath },
    };
    mainConnection->fileReqDownload(this, cookie, remoteFilepath);
}

void FileBrowser::fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error)
{
    const QVariantMap values = cookie.toMap();
    // A cookie without "fo" is a download for viewing.
    const int operation = values.value(KeyOperation, OperationView).toInt();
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

void FileBrowser::fileAccessFailed(const QVariantMap& values, const QString& error)
{
    showFailure(tr("Could not access file '%1'").arg(values.value(KeyRemoteFilepath).toString()), error);
    refreshData();
}

void FileBrowser::fileRespSave(const QVariant& cookie, const QString& error, const QString& writeError)
{
    const QVariantMap values = cookie.toMap();
    if (!error.isEmpty()) {
        fileAccessFailed(values, error);
        return;
    }
    // A failure is logged and shown without waiting.
    if (!writeError.isEmpty())
        SaveFileHelper::showWriteFailure(this, values.value(KeyLocalFilepath).toString(), writeError);
}

// ---- Save as ----

void FileBrowser::downloadPrompt(QString path, QString source)
{
    QPointer<FileBrowser> self(this);
    const QString chosen = SaveFileHelper::chooseFile(this, source);
    if (!self || chosen.isEmpty())
        return;
    if (!mainConnection)
        return;
    const QVariantMap cookie {
        { KeyOperation, OperationSave },
        { KeyRemoteFilepath, path + source },
        { KeyLocalFilepath, chosen },
    };
    // The file is written as it arrives.
    mainConnection->fileReqSave(this, cookie, path + source, chosen);
}

// ---- Download batch ----

void FileBrowser::clickedDownload()
{
    if (backStack.isEmpty())
        return;
    const QString remotePath = folderPrefix();
    const QList<int> rows = listing.selectedRows();
    if (rows.size() == 1) {
        downloadPrompt(remotePath, listing.name(rows.first()));
        return;
    }
    if (rows.isEmpty())
        return;

    // The rows are read once: a listing may replace the table while a question waits.
    struct Entry
    {
        QString name;
        qint64 size;
    };
    QList<Entry> entries;
    for (int row : rows)
        entries.append(Entry { listing.name(row), listing.size(row) });

    for (int i = 0; i < entries.size();) {
        const Entry& entry = entries.at(i);
        if (entry.size <= MaxTransferSize) {
            ++i;
            continue;
        }
        qInfo() << "User trying to download file too large:" << remotePath + entry.name << entry.size;
        const TransferQuestions::Answer answer = TransferQuestions::tooLarge(
            this, this, tr("File Too Large"), tr("File '%1' is too big to download using ZE Durezar.").arg(entry.name),
            entries.size() >= 2);
        if (answer != TransferQuestions::Answer::Skip)
            return;
        entries.removeAt(i);
    }

    ModalDialog<QFileDialog> folderDialog(this, this, QStringLiteral("Download Destination Folder"),
                                          SaveFileHelper::startFolder());
    folderDialog->setFileMode(QFileDialog::Directory);
    folderDialog->setOption(QFileDialog::ShowDirsOnly);
    const bool folderChosen = folderDialog.exec() == QDialog::Accepted;
    if (!folderDialog.ownerAlive())
        return;
    const QString folder = folderChosen ? folderDialog->selectedFiles().value(0) : QString();
    qDebug() << "User selected download folder:" << folder;
    if (folder.isEmpty())
        return;
    QSettings().setValue(QStringLiteral("downloadLocation"), folder);

    QStringList list;
    qint64 total = 0;
    const QDir local(folder);
    for (const Entry& entry : qAsConst(entries)) {
        if (!LocalFileWrite::isPlainName(entry.name)) {
            if (!TransferQuestions::notWritten(this, entry.name, tr("The name is not a plain file name.")))
                return;
            continue;
        }
        const QFileInfo target(local.filePath(entry.name));
        if (target.isSymLink()) {
            if (!TransferQuestions::notWritten(this, entry.name, LocalFileWrite::symbolicLinkError()))
                return;
            continue;
        }
        if (target.exists()) {
            const TransferQuestions::Answer answer
                = TransferQuestions::clash(this, tr("Local filename '%1' already exists.").arg(entry.name), true);
            if (answer == TransferQuestions::Answer::Skip)
                continue;
            if (answer != TransferQuestions::Answer::Keep)
                return;
        }
        list.append(entry.name);
        total += entry.size;
    }
    if (list.isEmpty()) {
        qDebug() << "User skipped all files. Download aborted.";
        return;
    }
    qDebug() << "Preparing to download files:" << list << "\nFrom:" << remotePath << "to" << folder
             << "  bytes total:" << total;

    FileBatch batch = FileBatch::start(this, &batchCancelled, QStringLiteral("Downloading Files..."),
                                       TransferQuestions::progressUnits(total, total), list);
    batch.setValue(KeyOperation, OperationBatch);
    batch.setValue(KeyRemotePath, remotePath);
    batch.setValue(KeyLocalPath, folder);
    batch.setValue(KeyTotalBytes, total);
    batch.setValue(KeyBytesTransfered, qint64(0));
    startNextDownload(batch.cookie().toMap());
}

void FileBrowser::startNextDownload(QMap<QString, QVariant> cookie)
{
    const FileBatch batch(cookie);
    if (mainConnection)
        mainConnection->fileReqDownload(this, batch.cookie(),
                                        batch.value(KeyRemotePath).toString() + batch.currentFile());
}

void FileBrowser::receiveBatchFile(const QVariant& cookie, const QByteArray& data, const QString& error)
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
    const qint64 received = data.size();
    QTimer::singleShot(0, this, [this, cookie, keptData, error, writeError, received] {
        FileBatch batch(cookie);
        continueDownload(batch, keptData, error, writeError, received);
    });
}

void FileBrowser::continueDownload(FileBatch& batch, const QByteArray& keptData, const QString& error,
                                   const QString& writeError, qint64 received)
{
    if (!error.isEmpty()) {
        switch (FileBatch::askAboutFailure(this, QMessageBox::Critical,
                                           tr("Could not download file '%1'").arg(batch.currentFile()), error, true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            startNextDownload(batch.cookie().toMap());
            return;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        case FileBatch::Answer::Skip:
            // The local file stays as it was.
            advanceTransfer(batch, KeyBytesTransfered, 0, &FileBrowser::startNextDownload);
            return;
        }
    }

    QString failure = writeError;
    const QString path = QDir(batch.value(KeyLocalPath).toString()).filePath(batch.currentFile());
    while (!failure.isEmpty()) {
        if (failure == LocalFileWrite::symbolicLinkError() || !LocalFileWrite::isPlainName(batch.currentFile())) {
            if (!TransferQuestions::notWritten(this, batch.currentFile(), failure))
                return;
            break;
        }
        switch (FileBatch::askAboutFailure(this, QMessageBox::Critical, tr("Could not write file '%1'").arg(path),
                                           failure, true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            failure = LocalFileWrite::write(path, keptData);
            continue;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        case FileBatch::Answer::Skip:
            failure.clear();
            break;
        }
    }
    advanceTransfer(batch, KeyBytesTransfered, received, &FileBrowser::startNextDownload);
}

void FileBrowser::advanceTransfer(FileBatch& batch, const QString& doneKey, qint64 bytes, NextTransfer next)
{
    const qint64 done = batch.value(doneKey).toLongLong() + bytes;
    batch.setValue(doneKey, done);
    QPointer<FileBrowser> self(this);
    batch.setProgress(TransferQuestions::progressUnits(done, batch.value(KeyTotalBytes).toLongLong()));
    if (!self)
        return;
    if (batchCancelled || batch.isLastFile()) {
        endTransferBatch(batch);
        return;
    }
    batch.moveToNext();
    (this->*next)(batch.cookie().toMap());
}

void FileBrowser::endTransferBatch(FileBatch& batch)
{
    batch.finish();
    refreshData();
}

// ---- Upload batch ----

void FileBrowser::clickedUpload()
{
    // The files are checked against the current folder's listing and sent into it.
    if (backStack.isEmpty())
        return;
    const QString start = QDir(TransferQuestions::startFolder(KeyUploadLocation)).absolutePath();
    ModalDialog<QFileDialog> filesDialog(this, this, tr("Select file(s) to upload"), start);
    filesDialog->setFileMode(QFileDialog::ExistingFiles);
    const bool filesChosen = filesDialog.exec() == QDialog::Accepted;
    if (!filesDialog.ownerAlive() || !filesChosen)
        return;
    QStringList files = filesDialog->selectedFiles();
    if (files.isEmpty() || backStack.isEmpty())
        return;
    QSettings().setValue(KeyUploadLocation, QFileInfo(files.first()).absolutePath());

    const QString remotePath = folderPrefix();
    QSet<QString> listedFiles;
    for (int row = 0; row < listing.rowCount(); ++row) {
        if (listing.isFile(row))
            listedFiles.insert(listing.name(row));
    }

    for (int i = 0; i < files.size();) {
        const QFileInfo local(files.at(i));
        // Sent as it would travel, the name could replace another file ("?" in place of
        // each character the server cannot take), and the clash question would not come.
        if (!Protocol::isLatin1(local.fileName())) {
            const TransferQuestions::Answer answer = TransferQuestions::nameRefused(
                this, tr("Filename '%1' cannot be sent to the server.").arg(local.fileName()),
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
                this, nullptr, tr("FileToo Large"),
                tr("File '%1' is too big to upload using ZE Durezar.").arg(local.fileName()), files.size() >= 2);
            if (answer != TransferQuestions::Answer::Skip)
                return;
            files.removeAt(i);
            continue;
        }
        if (listedFiles.contains(local.fileName())) {
            const TransferQuestions::Answer answer = TransferQuestions::clash(
                this, tr("Filename '%1' already exists.").arg(local.fileName()), files.size() >= 2);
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

    qint64 total = 0;
    for (const QString& file : qAsConst(files))
        total += QFileInfo(file).size();
    FileBatch batch = FileBatch::start(this, &batchCancelled, QStringLiteral("Uploading Files..."),
                                       TransferQuestions::progressUnits(total, total), files);
    batch.setValue(KeyTotalBytes, total);
    batch.setValue(KeyBytesUploaded, qint64(0));
    // The files were checked against this folder and go with permission to replace: they
    // go there even when the user moves on meanwhile.
    batch.setValue(KeyRemotePath, remotePath);
    startNextUpload(batch.cookie().toMap());
}

void FileBrowser::startNextUpload(QMap<QString, QVariant> cookie)
{
    FileBatch batch(cookie);
    QByteArray data;
    while (!LocalFileRead::readRegular(batch.currentFile(), MaxTransferSize, &data)) {
        const QString message = tr("Unable to open '%1' for reading.").arg(batch.currentFile());
        qWarning().noquote() << message;
        switch (FileBatch::askAboutFailure(this, QMessageBox::Warning, tr("Upload Error"), message, !batch.isLastFile(),
                                           true)) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            continue;
        case FileBatch::Answer::Abort:
            endTransferBatch(batch);
            return;
        case FileBatch::Answer::Skip: {
            QStringList list = batch.list();
            list.removeAt(batch.currentIndex());
            batch.setList(list);
            continue;
        }
        }
    }
    if (!mainConnection)
        return;
    const QString name = batch.value(KeyRemotePath).toString() + QFileInfo(batch.currentFile()).fileName();
    mainConnection->fileReqUpload(this, batch.cookie(), name, data, true, false);
}

void FileBrowser::fileRespUpload(const QVariant& cookie, const QString& error)
{
    QTimer::singleShot(0, this, [this, cookie, error] {
        FileBatch batch(cookie);
        continueUpload(batch, error);
    });
}

void FileBrowser::continueUpload(FileBatch& batch, const QString& error)
{
    const QFileInfo local(batch.currentFile());
    if (!error.isEmpty()) {
        switch (FileBatch::askAboutFailure(this, QMessageBox::Critical,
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
        case FileBatch::Answer::Skip:
            break;
        }
    } else if (batchCancelled) {
        // Abort came while the file was on its way: it is on the server now, and the user
        // is told so rather than left to think it was stopped.
        auto* box = new QMessageBox(
            QMessageBox::Information, tr("Upload Completed"),
            ServerText::forAutoText(tr("'%1' was uploaded before the abort took effect.").arg(local.fileName())),
            QMessageBox::Ok, this);
        box->setModal(false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    // The size is read from disk now, as what was sent may have changed since.
    advanceTransfer(batch, KeyBytesUploaded, local.size(), &FileBrowser::startNextUpload);
}

// ---- Rename and copy ----

void FileBrowser::clickedRename()
{
    const int row = listing.currentRow();
    if (row < 0 || backStack.isEmpty())
        return;
    renamePrompt(folderPrefix(), listing.name(row));
}

void FileBrowser::clickedCopy()
{
    const int row = listing.currentRow();
    if (row < 0 || backStack.isEmpty() || !listing.isFile(row))
        return;
    copyPrompt(folderPrefix(), listing.name(row));
}

void FileBrowser::renamePrompt(QString path, QString source)
{
    askAndSend<FileDialogRename>(path, source, &MainConnection::fileReqRename);
}

void FileBrowser::copyPrompt(QString path, QString source)
{
    askAndSend<FileDialogCopy>(path, source, &MainConnection::fileReqCopy);
}

template<class Dialog> void FileBrowser::askAndSend(const QString& path, const QString& source, TwoPathRequest request)
{
    ModalDialog<Dialog> dialog(this, source, this);
    const int result = dialog.exec();
    if (!dialog.ownerAlive() || result != QDialog::Accepted || !mainConnection)
        return;
    const QString destination = dialog->destination();
    if (!Protocol::isLatin1(destination)) {
        showFailure(tr("The name '%1' cannot be sent to the server.").arg(destination), latin1Refusal(destination));
        return;
    }
    // The cookie is the file's full path, which a failure names.
    const QString sourcePath = path + source;
    (mainConnection.data()->*request)(this, sourcePath, sourcePath, path + destination);
    // The listing follows the request on the same connection, so it shows the result.
    refreshData();
}

void FileBrowser::fileRespRename(const QVariant& cookie, const QString& error)
{
    if (!error.isEmpty())
        showFailure(tr("Could not rename file '%1'").arg(cookie.toString()), error);
}

void FileBrowser::fileRespCopy(const QVariant& cookie, const QString& error)
{
    if (!error.isEmpty())
        showFailure(tr("Could not copy file '%1'").arg(cookie.toString()), error);
}

// ---- Delete and print ----

void FileBrowser::clickedDelete()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString question = files.size() == 1 ? tr("Are you sure you want to permanently delete this file?")
                                               : tr("Are you sure you want to permanently delete these files?");
    ModalDialog<QMessageBox> box(this, QMessageBox::Question, tr("Delete VU Files"), question,
                                 QMessageBox::Yes | QMessageBox::Cancel, this);
    box->setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (!box.ownerAlive() || answer != QMessageBox::Yes)
        return;
    startDeleteBatch(files);
}

void FileBrowser::deletePrompt(QString path, QString source)
{
    ModalDialog<FileDialogDelete> dialog(this, source, this);
    const int result = dialog.exec();
    if (!dialog.ownerAlive() || result != QDialog::Accepted)
        return;
    startDeleteBatch({ path + source });
}

void FileBrowser::clickedPrint()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        printFiles(files);
}

void FileBrowser::printPrompt(QString path, QString source)
{
    printFiles({ path + source });
}

void FileBrowser::printFiles(const QStringList& files)
{
    ModalDialog<FileDialogPrint> dialog(this, mainConnection.data(), nullptr);
    const int result = dialog.exec();
    if (!dialog.ownerAlive() || result != QDialog::Accepted)
        return;
    const QString printer = dialog->printer();
    const QString formType = dialog->formType();
    if (!Protocol::isLatin1(formType)) {
        showFailure(tr("The form type '%1' cannot be sent to the server.").arg(formType), latin1Refusal(formType));
        return;
    }
    QPointer<FileBrowser> self(this);
    emit batchPrintInProgress(true);
    if (!self)
        return;
    FileBatch batch = FileBatch::start(this, &batchCancelled, QStringLiteral("Printing Files..."), files.size(), files);
    batch.setValue(KeySpoolPrinter, printer);
    batch.setValue(KeyFormType, formType);
    startNextPrint(batch.cookie().toMap());
}

void FileBrowser::startDeleteBatch(const QStringList& files)
{
    FileBatch batch = FileBatch::start(this, &batchCancelled, QStringLiteral("Deleting Files..."), files.size(), files);
    startNextDelete(batch.cookie().toMap());
}

void FileBrowser::startNextDelete(QMap<QString, QVariant> cookie)
{
    const FileBatch batch(cookie);
    if (mainConnection)
        mainConnection->fileReqDelete(this, batch.cookie(), batch.currentFile());
}

void FileBrowser::startNextPrint(QMap<QString, QVariant> cookie)
{
    const FileBatch batch(cookie);
    if (mainConnection)
        mainConnection->fileReqPrint(this, batch.cookie(), batch.currentFile(), batch.value(KeySpoolPrinter).toString(),
                                     batch.value(KeyFormType).toString());
}

void FileBrowser::fileRespDelete(const QVariant& cookie, const QString& error)
{
    continueBatchLater(cookie, error, tr("Error deleting file '%1'"), false);
}

void FileBrowser::fileRespPrint(const QVariant& cookie, const QString& error)
{
    continueBatchLater(cookie, error, tr("Error printing file '%1'"), true);
}

void FileBrowser::continueBatchLater(const QVariant& cookie, const QString& error, const QString& failureText,
                                     bool printing)
{
    // A reply comes inside the hub link's read signal, which is not delivered again while
    // a box waits there: the batch goes on from the event loop, so that the link is still
    // read (and a dropped connection seen) while the question is open.
    QTimer::singleShot(0, this, [this, cookie, error, failureText, printing] {
        FileBatch batch(cookie);
        continueBatch(batch, error, failureText, printing);
    });
}

void FileBrowser::continueBatch(FileBatch& batch, const QString& error, const QString& failureText, bool printing)
{
    const auto sendCurrent = [this, printing](const FileBatch& current) {
        if (printing)
            startNextPrint(current.cookie().toMap());
        else
            startNextDelete(current.cookie().toMap());
    };

    if (!error.isEmpty()) {
        switch (FileBatch::askAboutFailure(this, QMessageBox::Critical, failureText.arg(batch.currentFile()), error,
                                           !batch.isLastFile())) {
        case FileBatch::Answer::OwnerGone:
            return;
        case FileBatch::Answer::Retry:
            sendCurrent(batch);
            return;
        case FileBatch::Answer::Abort:
            endBatch(batch, printing);
            return;
        case FileBatch::Answer::Skip:
            break;
        }
    }

    if (batchCancelled || batch.isLastFile()) {
        endBatch(batch, printing);
        return;
    }
    QPointer<FileBrowser> self(this);
    batch.setProgress(batch.currentIndex() + 1);
    if (!self)
        return;
    batch.moveToNext();
    sendCurrent(batch);
}

void FileBrowser::endBatch(FileBatch& batch, bool printing)
{
    batch.finish();
    if (printing) {
        QPointer<FileBrowser> self(this);
        emit batchPrintInProgress(false);
        if (!self)
            return;
    }
    refreshData();
}

void FileBrowser::cancelBatch()
{
    batchCancelled = true;
}

// ---- The end of the connection ----

void FileBrowser::connectionLost()
{
    // A transfer whose answer was still to come has failed with the connection: each is
    // named, since the browser and its progress dialog go now.
    QStringList failures;
    if (mainConnection) {
        for (const MainConnection::PendingRequest& request : mainConnection->pendingRequests()) {
            if (request.worker != this)
                continue;
            const QVariantMap values = request.cookie.toMap();
            if (request.type == MainConnection::PendingRequest::Upload) {
                failures
                    << tr("Could not upload to file '%1'").arg(QFileInfo(FileBatch(values).currentFile()).fileName());
            } else if (request.type == MainConnection::PendingRequest::Download) {
                const QString name = values.contains(KeyRemoteFilepath)
                    ? values.value(KeyRemoteFilepath).toString()
                    : values.value(KeyRemotePath).toString() + FileBatch(values).currentFile();
                failures << tr("Could not download file '%1'").arg(name);
            }
        }
    }
    failures.sort();
    if (!failures.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Critical, tr("Transfer Failed"),
                                    ServerText::forAutoText(failures.join(QLatin1Char('\n'))), QMessageBox::Ok);
        box->setInformativeText(tr("The connection to the server was lost."));
        box->setModal(false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    deleteLater();
}

// ---- Helpers ----

QString FileBrowser::folderPrefix() const
{
    if (backStack.isEmpty())
        return QString();
    return tableFolder.endsWith(QLatin1Char('/')) ? tableFolder : tableFolder + QLatin1Char('/');
}

QStringList FileBrowser::selectedFiles() const
{
    QStringList files;
    if (backStack.isEmpty())
        return files;
    const QString prefix = folderPrefix();
    const QList<int> rows = listing.selectedRows();
    for (int row : rows)
        files.append(prefix + listing.name(row));
    return files;
}

void FileBrowser::showFailure(const QString& text, const QString& error)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QString(), ServerText::forAutoText(text), QMessageBox::Ok, this);
    box->setInformativeText(ServerText::forAutoText(error));
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
