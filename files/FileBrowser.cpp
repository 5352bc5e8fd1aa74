/*
 * Lets the user browse the server's folders and run operations on the files listed. Navigation
 * changes backStack, whose last entry is the current folder, and asks for its listing; the reply
 * fills the table only if it is still for that folder, and records it in tableFolder, from which
 * paths are built. Deleting and printing run as a FileBatch, one request per reply, while viewing,
 * downloading and uploading go to transfers. Modal questions and some signals can end with this
 * window deleted, so the code checks that it is alive before going on.
 */
#include "files/FileBrowser.h"
#include "ui_FileBrowser.h"

#include "base/ChildTeardown.h"
#include "base/MessageBoxTexts.h"
#include "base/LocalFileWrite.h"
#include "base/ModalDialog.h"
#include "base/SettingsKeys.h"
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

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QPushButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QTableView>
#include <QTimer>

namespace {

// Keys a print batch adds to its cookie: startNextPrint reads them for each file, so the choice
// made once in the print dialog holds for the whole batch.
const QString KeySpoolPrinter = QStringLiteral("spoolPrinter");
const QString KeyFormType = QStringLiteral("formType");

QString latin1(const std::string& text)
{
    return Protocol::fromLatin1(text);
}

// The position of the last "/" of a path, from which Up finds the parent.
int lastSlash(const QString& path)
{
    // From -1 the search starts at the last character: "/a/b" gives 2, "/a" gives 0, and a path
    // without a slash gives -1.
    return path.lastIndexOf(QLatin1Char('/'), -1, Qt::CaseSensitive);
}

} // namespace

FileBrowser::FileBrowser(MainConnection* mainConnection, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_FileBrowser)
    , listing(nullptr)
    , mainConnection(mainConnection)
    , transfers(this, this, this, mainConnection, &batchCancelled)
{
    ui->setupUi(this);
    // The table exists only after setupUi, so the member starts on null and gets its real table
    // here, before the first use of listing.
    listing = FileListingTable(ui->fileTable);
    ui->buttonPrint->setEnabled(false);

    QSettings settings;
    settings.beginGroup(SettingsKeys::FileBrowserGroup);
    restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray());
    ensureWidgetWithinDesktop(this);
    ui->fileTable->setSortingEnabled(true);
    // Without saved settings this sorts by the first column, ascending (0 is Qt::AscendingOrder).
    ui->fileTable->sortByColumn(settings.value(SettingsKeys::SortColumn, 0).toInt(),
                                static_cast<Qt::SortOrder>(settings.value(SettingsKeys::SortDirection, 0).toInt()));
    ui->fileTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    settings.endGroup();

    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &FileBrowser::themeChanged);
    connect(ui->buttonUp, &QPushButton::clicked, this, &FileBrowser::navUp);
    connect(ui->buttonBack, &QPushButton::clicked, this, &FileBrowser::navBack);
    connect(ui->buttonForward, &QPushButton::clicked, this, &FileBrowser::navForward);
    connect(ui->buttonRefresh, &QPushButton::clicked, this, &FileBrowser::refreshData);
    // activated also comes from the keyboard, so a folder can be opened without the mouse.
    connect(ui->fileTable, &QTableView::activated, this,
            [this](const QModelIndex& index) { cellDoubleClicked(index.row(), index.column()); });
    // A view gets a new selection model when its model is replaced; this connection holds for the
    // one the table has now.
    connect(ui->fileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileBrowser::selectionChanged);
    connect(ui->buttonView, &QPushButton::clicked, this, &FileBrowser::clickedView);
    connect(ui->buttonRename, &QPushButton::clicked, this, &FileBrowser::clickedRename);
    connect(ui->buttonCopy, &QPushButton::clicked, this, &FileBrowser::clickedCopy);
    connect(ui->buttonDelete, &QPushButton::clicked, this, &FileBrowser::clickedDelete);
    connect(ui->buttonPrint, &QPushButton::clicked, this, &FileBrowser::clickedPrint);
    connect(ui->buttonDownload, &QPushButton::clicked, this, &FileBrowser::clickedDownload);
    connect(ui->buttonUpload, &QPushButton::clicked, this, &FileBrowser::clickedUpload);

    // With no history and no rows yet, these two calls switch off the navigation buttons and those
    // that work on files until the first listing arrives.
    updateNavControls();
    selectionChanged();
    // The empty path asks for the user's starting folder; the answer names it.
    sendFileInfoRequest(QString());

    connect(&transfers, &FileTransfers::viewData, this, &FileBrowser::viewData);
    if (mainConnection)
        connect(mainConnection, &MainConnection::disconnected, this, &FileBrowser::connectionLost);
    setSizeGripEnabled(true);
}

FileBrowser::~FileBrowser()
{
    // Done while ui still exists, so that a slot set off by the teardown finds its widgets.
    ChildTeardown::release(this);
    delete ui;
}

QDateTime FileBrowser::modifiedTime(const Menu::FileInfoData_FileInfo& info)
{
    return FileListingTable::modifiedTime(info);
}

// ---- Listing and navigation ----

void FileBrowser::sendFileInfoRequest(const QString& path)
{
    // The path is sent as the cookie too; by it fileRespInfoData tells which folder a reply
    // belongs to.
    if (mainConnection)
        mainConnection->fileReqInfoData(this, path, path, false, QString());
}

void FileBrowser::fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error)
{
    // The path asked for, as sendFileInfoRequest put it in the cookie; empty for the first
    // listing.
    const QString requested = cookie.toString();
    // A reply counts only for the folder now current: several listings may be on their
    // way, and the table must never show another folder than the path, from which every
    // operation builds its paths. Only the very first listing (the empty path, with no
    // current folder yet) names its folder itself.
    const bool forCurrentFolder = backStack.isEmpty() ? requested.isEmpty() : requested == backStack.last();

    if (!error.isEmpty() || !data) {
        // The folder that failed leaves the history before refreshData asks again: with "/a" and
        // "/a/b" in the stack and "/a/b" failing, "/a" is listed anew. Without the removal the
        // same folder would be asked for and fail over and over. If the first listing fails the
        // history is empty, and refreshData sends nothing. A failure of a folder already left is
        // only reported.
        if (forCurrentFolder && !backStack.isEmpty()) {
            backStack.removeLast();
            updateNavControls();
        }
        showFailure(tr("Could not access directory '%1'").arg(requested), error);
        if (forCurrentFolder)
            refreshData();
        return;
    }

    // For example, the user opens "/a/b" and goes Back before it arrives: "/a" is current again,
    // so the listing of "/a/b" is dropped and the one asked for by Back fills the table.
    if (!forCurrentFolder) {
        qInfo() << "FileBrowser::fileRespInfoData() - dropping the listing of" << requested << "the current folder is"
                << (backStack.isEmpty() ? QString() : backStack.last());
        return;
    }

    if (backStack.isEmpty()) {
        // The server's answer to the empty path names the starting folder, which becomes the first
        // entry of the history.
        backStack.append(latin1(data->pathname()));
        forwardStack.clear();
        updateNavControls();
    }
    // Set together with the rows. While a listing is on its way backStack already ends in the new
    // folder but the table still shows the old one, and a row's path must be built from the folder
    // the row came from.
    tableFolder = backStack.last();
    listing.fill(*data);
    // Called directly so that the buttons fit the new rows, whatever the table signalled while it
    // was filled.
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
    // Built from the folder of the rows shown, not from the end of the history: row "b" gives
    // "/a/b" in "/a" and "/b" in "/".
    backStack.append(folderPrefix() + listing.name(row));
    // Opening a folder starts a new branch of the history, so the folders that Forward would have
    // led to no longer follow.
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
    // Without a slash there is no parent to name. Otherwise "/a/b" goes to "/a", and "/a", whose
    // only slash is the first character, goes to "/" and not to an empty path, which would ask for
    // the starting folder.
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
    // The last entry is the current folder, so Back needs another one below it.
    if (backStack.size() < 2)
        return;
    // The current folder moves to forwardStack, from which navForward takes it back; the two
    // stacks together keep the whole walk.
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
    // With an empty history the field keeps the text it had.
    if (!backStack.isEmpty())
        ui->editPath->setText(backStack.last());
    ui->buttonBack->setEnabled(backStack.size() >= 2);
    ui->buttonForward->setEnabled(!forwardStack.isEmpty());
    bool upPossible = false;
    if (!backStack.isEmpty()) {
        const QString& top = backStack.last();
        const int slash = lastSlash(top);
        // "/a/b" (slash at 2) and "/a" (slash at 0, two characters) have a parent. "/" has its
        // slash at 0 but only one character, and a path without a slash gives -1; for both Up is
        // off.
        upPossible = slash >= 1 || (slash == 0 && top.size() >= 2);
    }
    ui->buttonUp->setEnabled(upPossible);
}

void FileBrowser::selectionChanged()
{
    const QList<int> rows = listing.selectedRows();
    // Starts false for an empty selection, since the loop would otherwise leave it true with
    // nothing chosen. A single folder among the rows then switches off every file operation.
    bool filesOnly = !rows.isEmpty();
    for (int row : rows)
        filesOnly = filesOnly && listing.isFile(row);
    const bool single = filesOnly && rows.size() == 1;
    ui->buttonView->setEnabled(single);
    ui->buttonRename->setEnabled(single);
    ui->buttonCopy->setEnabled(single);
    ui->buttonDelete->setEnabled(filesOnly);
    ui->buttonDownload->setEnabled(filesOnly);
    // The printers are looked at only when this runs, so a change in them shows on the button with
    // the next selection or listing.
    ui->buttonPrint->setEnabled(filesOnly && mainConnection && !mainConnection->printers().isEmpty());
}

void FileBrowser::themeChanged()
{
    listing.refreshIcons();
}

void FileBrowser::closeEvent(QCloseEvent* event)
{
    // Written at each close and read by the constructor, so the next browser opens with the same
    // geometry and sort order.
    QSettings settings;
    settings.beginGroup(SettingsKeys::FileBrowserGroup);
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    const QHeaderView* header = ui->fileTable->horizontalHeader();
    settings.setValue(SettingsKeys::SortColumn, header->sortIndicatorSection());
    settings.setValue(SettingsKeys::SortDirection, static_cast<int>(header->sortIndicatorOrder()));
    settings.endGroup();
    // The window only hides: a dialog's own close handling would reject it.
    QWidget::closeEvent(event);
}

// Escape arrives here. Going through close makes closeEvent run and save the settings; closeEvent
// in turn passes over QDialog's handler, which would call reject again.
void FileBrowser::reject()
{
    close();
}

// ---- View ----

void FileBrowser::clickedView()
{
    const int row = listing.currentRow();
    // The view works on the table's current row, which is -1 when there is none; a folder has
    // nothing to view.
    if (row < 0 || backStack.isEmpty() || !listing.isFile(row))
        return;
    const qint64 size = listing.size(row);
    // A file of exactly MaxTransferSize is still fetched; the size is the listing's, so a larger
    // one is turned down without asking the server.
    if (size <= MaxTransferSize) {
        const QString name = listing.name(row);
        downloadAndView(name, folderPrefix() + name);
        return;
    }
    ModalDialog<QMessageBox> box(this, QMessageBox::Critical, tr("File Too Large"),
                                 tr("File too big to download using RO Zazeva."), QMessageBox::Ok, this);
    // Nothing of this window is used after the box closes, so there is no need to ask whether it
    // still exists.
    box.exec();
}

void FileBrowser::downloadAndView(QString displayName, QString remoteFilepath)
{
    transfers.view(displayName, remoteFilepath);
}

void FileBrowser::fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error)
{
    // Replies to transfers reach this window, but what they continue is kept in transfers and the
    // cookie; this and the next two handlers pass them on unchanged.
    transfers.received(cookie, data, error);
}

void FileBrowser::fileRespSave(const QVariant& cookie, const QString& error, const QString& writeError)
{
    transfers.saved(cookie, error, writeError);
}

void FileBrowser::fileRespUpload(const QVariant& cookie, const QString& error)
{
    transfers.uploaded(cookie, error);
}

// ---- Transfers ----

void FileBrowser::downloadPrompt(QString path, QString source)
{
    transfers.saveAs(path, source);
}

void FileBrowser::clickedDownload()
{
    if (backStack.isEmpty())
        return;
    const QString remotePath = folderPrefix();
    const QList<int> rows = listing.selectedRows();
    // One file goes to the prompt that saves it under a name; several go as a batch, with their
    // sizes.
    if (rows.size() == 1) {
        downloadPrompt(remotePath, listing.name(rows.first()));
        return;
    }
    if (rows.isEmpty())
        return;
    // The rows are read once: a listing may replace the table while a question waits.
    QList<FileTransfers::Entry> entries;
    for (int row : rows)
        entries.append(FileTransfers::Entry { listing.name(row), listing.size(row) });
    transfers.downloadBatch(remotePath, entries);
}

void FileBrowser::clickedUpload()
{
    transfers.uploadBatch();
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
    // Rename and copy share all their steps and differ only in the dialog shown and the request
    // sent.
    askAndSend<FileDialogRename>(path, source, &MainConnection::fileReqRename);
}

void FileBrowser::copyPrompt(QString path, QString source)
{
    askAndSend<FileDialogCopy>(path, source, &MainConnection::fileReqCopy);
}

// Dialog must be constructible from the source name and a parent, and offer destination(), a name
// within the same folder: path is put before both names. With path "/a/", source "x" and
// destination "y", the request goes from "/a/x" to "/a/y".
template<class Dialog> void FileBrowser::askAndSend(const QString& path, const QString& source, TwoPathRequest request)
{
    ModalDialog<Dialog> dialog(this, source, this);
    const int result = dialog.exec();
    // exec runs an event loop, in which this window or the connection can go. The order counts:
    // mainConnection is a member and may be read only once the window is known to be alive.
    if (!dialog.ownerAlive() || result != QDialog::Accepted || !mainConnection)
        return;
    const QString destination = dialog->destination();
    // Tested before the request is built, so that a name the protocol cannot carry is refused with
    // a message and nothing is sent.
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
    // Success needs no word: askAndSend has already asked for the listing that shows it. The same
    // holds for a copy.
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
    // The paths are taken before the question. A listing that arrives while the box is open may
    // change the rows, but what is deleted is what was selected when the user clicked.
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
    // A single file is a batch of one, so it gets the same progress, failure question and closing
    // refresh as a selection.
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
    // Refused before the batch starts, so neither batchPrintInProgress nor a progress dialog needs
    // undoing.
    if (!Protocol::isLatin1(formType)) {
        showFailure(tr("The form type '%1' cannot be sent to the server.").arg(formType), latin1Refusal(formType));
        return;
    }
    // A slot connected to the signal may delete this window; the guard tells before any member is
    // touched. The true sent here is answered by the false in endBatch.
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
    // The cookie is the entire state of the batch, so this sends whichever file its index points
    // at: the first, the next, or the same one on a retry.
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
    // The "%1" stays open until continueBatch fills in the file named by the cookie. The last
    // argument tells which kind of request goes out next: false deletes, true prints.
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
        // With this window as the timer's context, nothing here runs once the window is deleted.
        // The values are captured by copy, since the reply that brought them is over by then.
        FileBatch batch(cookie);
        continueBatch(batch, error, failureText, printing);
    });
}

void FileBrowser::continueBatch(FileBatch& batch, const QString& error, const QString& failureText, bool printing)
{
    // Sends the file at the batch's index. Retry calls it with the index untouched, the normal way
    // only after moveToNext.
    const auto sendCurrent = [this, printing](const FileBatch& current) {
        if (printing)
            startNextPrint(current.cookie().toMap());
        else
            startNextDelete(current.cookie().toMap());
    };

    if (!error.isEmpty()) {
        // Skip is offered only when another file follows; on the last one it would do the same as
        // Abort.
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
        // A skipped file goes on below like one that succeeded.
        case FileBatch::Answer::Skip:
            break;
        }
    }

    // The cancel flag is looked at only here, after a reply: the file in flight when the user
    // pressed Abort is still completed, and no further one is sent.
    if (batchCancelled || batch.isLastFile()) {
        endBatch(batch, printing);
        return;
    }
    QPointer<FileBrowser> self(this);
    // The value is the number of files dealt with: after the reply for index 0 of three it becomes
    // 1, then the index moves to 1 and the second file is sent. Setting it may process events, in
    // which this window can be deleted, hence the guard.
    batch.setProgress(batch.currentIndex() + 1);
    if (!self)
        return;
    batch.moveToNext();
    sendCurrent(batch);
}

void FileBrowser::endBatch(FileBatch& batch, bool printing)
{
    // Reached after the last file, after a cancel and after Abort in the failure question, so each
    // of these ends takes away the dialog and lists the folder again.
    batch.finish();
    if (printing) {
        QPointer<FileBrowser> self(this);
        // A slot may delete this window here too, and refreshData uses its members.
        emit batchPrintInProgress(false);
        if (!self)
            return;
    }
    refreshData();
}

void FileBrowser::cancelBatch()
{
    // Sends nothing and closes nothing: continueBatch reads the flag at its next reply. transfers
    // was given the address of this same flag.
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
            // The connection's pending requests can belong to other workers; only this window's
            // are reported here.
            if (request.worker != this)
                continue;
            const QString failure = FileTransfers::lostTransfer(request);
            // An empty text means there is nothing to report for that request.
            if (!failure.isEmpty())
                failures << failure;
        }
    }
    // Sorted so that the message does not depend on the order in which the connection lists its
    // requests.
    failures.sort();
    if (!failures.isEmpty()) {
        // Made without a parent, because this window is deleted just after and would take a child
        // box with it. The box deletes itself when closed.
        auto* box = new QMessageBox(QMessageBox::Critical, tr("Transfer Failed"), QString(), QMessageBox::Ok);
        MessageBoxTexts::set(box, failures.join(QLatin1Char('\n')), tr("The connection to the server was lost."));
        box->setModal(false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Emitted before the box is shown. A receiver that keeps the pointer must allow for the
        // box deleting itself.
        emit lostTransfersReported(box);
        box->show();
    }
    deleteLater();
}

// ---- Helpers ----

QString FileBrowser::folderPrefix() const
{
    // Before the first listing there is no folder to build a path from.
    if (backStack.isEmpty())
        return QString();
    // The root already ends in a slash: "/" stays "/", while "/a" becomes "/a/", so a name can be
    // appended directly to either.
    return tableFolder.endsWith(QLatin1Char('/')) ? tableFolder : tableFolder + QLatin1Char('/');
}

QStringList FileBrowser::selectedFiles() const
{
    QStringList files;
    if (backStack.isEmpty())
        return files;
    const QString prefix = folderPrefix();
    const QList<int> rows = listing.selectedRows();
    // Folders are not filtered out here; callers rely on selectionChanged, which enables Delete
    // and Print only when every selected row is a file.
    for (int row : rows)
        files.append(prefix + listing.name(row));
    return files;
}

QSet<QString> FileBrowser::listedFiles() const
{
    QSet<QString> files;
    for (int row = 0; row < listing.rowCount(); ++row) {
        // Bare names without the folder, unlike selectedFiles, and folders are left out.
        if (listing.isFile(row))
            files.insert(listing.name(row));
    }
    return files;
}

void FileBrowser::showFailure(const QString& text, const QString& error)
{
    // Not modal and shown without waiting, so a reply handler that calls this returns at once and
    // does not hold up the reading of the link. As a child of this window the box goes with it.
    auto* box = new QMessageBox(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok, this);
    MessageBoxTexts::set(box, text, error);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
