#pragma once

#include "connection/AbstractRemoteFileWorker.h"
#include "files/FileListingTable.h"
#include "files/FileTransfers.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class FileBatch;
class MainConnection;
class QCloseEvent;
class QDateTime;
class Ui_FileBrowser;
namespace Menu {
class FileInfoData_FileInfo;
}

// The window in which the user browses the user's own folders on the server and works on
// the files there. It lists one folder at a time, keeps a back and a forward history like
// a web browser, and starts View, Rename, Copy, Delete and Print on the selected files.
// Every listing and operation is a request through the menu connection, whose answers come
// back through the remote-file worker interface. It deletes itself (later) when the menu
// connection drops; every modal question it asks is made on the heap and, once answered,
// the browser checks that it still exists before it goes on. The transfers between the
// server and local files (view, save as, the download and upload batches) are those of its
// FileTransfers, to which it hands their replies.
class FileBrowser : public QDialog, public AbstractRemoteFileWorker, private FileTransfers::Browser
{
    Q_OBJECT
public:
    FileBrowser(MainConnection* mainConnection, QWidget* parent);
    ~FileBrowser() override;

    // The largest file fetched whole into memory, for View and Download (8 MiB).
    static constexpr qint64 MaxTransferSize = FileTransfers::MaxTransferSize;
    // When a listed entry was last modified: the listing's date ("MM/dd/yyyy") and time
    // texts, read as local time.
    static QDateTime modifiedTime(const Menu::FileInfoData_FileInfo& info);

    void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error) override;
    void fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error) override;
    void fileRespSave(const QVariant& cookie, const QString& error, const QString& writeError) override;
    void fileRespRename(const QVariant& cookie, const QString& error) override;
    void fileRespCopy(const QVariant& cookie, const QString& error) override;
    void fileRespDelete(const QVariant& cookie, const QString& error) override;
    void fileRespPrint(const QVariant& cookie, const QString& error) override;
    void fileRespUpload(const QVariant& cookie, const QString& error) override;

signals:
    void viewData(QString title, QByteArray data);
    // True when a print batch is about to start; false when it ends, however it ends.
    void batchPrintInProgress(bool isInProgress);
    // The report of transfers lost with the connection, about to be shown: it names the
    // user's files, so it belongs to the session that started them, not to the browser,
    // which goes at once.
    void lostTransfersReported(QWidget* report);

public slots:
    // Lists the current folder again.
    void refreshData() override;
    void themeChanged();
    // The running batch stops at its next reply.
    void cancelBatch();
    void downloadAndView(QString displayName, QString remoteFilepath);
    // Save as: path + source (joined as they are) to a local file the user names.
    void downloadPrompt(QString path, QString source);
    // path is a folder ending in "/", source a file name in it; the two are joined as they are.
    void renamePrompt(QString path, QString source);
    void copyPrompt(QString path, QString source);
    void deletePrompt(QString path, QString source);
    void printPrompt(QString path, QString source);

protected:
    // Saves the window's settings and hides it; a running batch goes on.
    void closeEvent(QCloseEvent* event) override;

public slots:
    // Escape closes the window as its close button does, settings saved.
    void reject() override;

private slots:
    void navUp();
    void navBack();
    void navForward();
    void cellDoubleClicked(int row, int col);
    void clickedView();
    void clickedRename();
    void clickedCopy();
    void clickedDelete();
    void clickedPrint();
    void clickedDownload();
    void clickedUpload();

private:
    // The menu connection dropped: transfers still waiting are reported failed, and the
    // browser goes.
    void connectionLost();
    void selectionChanged();
    void updateNavControls();
    void sendFileInfoRequest(const QString& path);

    // The folder of the rows shown, with "/" appended when it lacks one; empty while there
    // is no current folder. Every path built from a row starts with it.
    QString folderPrefix() const override;
    QSet<QString> listedFiles() const override;
    // The server paths of the selected rows, in table order; none without a current
    // folder. Taken before a question is asked: a listing that arrives while it is open
    // fills the table anew, and its rows are other files.
    QStringList selectedFiles() const;
    // Shows a critical box that the user closes later; the browser goes on at once.
    void showFailure(const QString& text, const QString& error) override;
    using TwoPathRequest
        = void (MainConnection::*)(AbstractRemoteFileWorker*, const QVariant&, const QString&, const QString&);
    // Rename and copy: asks for the new name with Dialog, sends the request for path +
    // source and lists the folder again right behind it.
    template<class Dialog> void askAndSend(const QString& path, const QString& source, TwoPathRequest request);
    // Asks with the print dialog and, when it is accepted, prints the files as a batch.
    void printFiles(const QStringList& files);

    // The batch frame as delete and print use it.
    void startDeleteBatch(const QStringList& files);
    void startNextDelete(QMap<QString, QVariant> cookie);
    void startNextPrint(QMap<QString, QVariant> cookie);
    void continueBatchLater(const QVariant& cookie, const QString& error, const QString& failureText, bool printing);
    // One reply of a delete or print batch: the failure question, then the next file or
    // the end.
    void continueBatch(FileBatch& batch, const QString& error, const QString& failureText, bool printing);
    void endBatch(FileBatch& batch, bool printing);

    Ui_FileBrowser* ui;
    FileListingTable listing;
    QPointer<MainConnection> mainConnection;
    QVector<QString> backStack;
    QVector<QString> forwardStack;
    // Set by the running batch's "Abort", whichever kind it is.
    bool batchCancelled = false;
    FileTransfers transfers;
    // The folder whose listing fills the table. Until the listing of a folder just opened
    // arrives, the rows are still those of this one, and a path built from a row must name
    // the file the row shows.
    QString tableFolder;
};
