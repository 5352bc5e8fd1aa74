#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QProgressDialog;
class QWidget;

// A batch of the file browser: several server files handled one request at a time, each
// request sent from the previous one's reply. A batch has no object that lives between
// requests; its whole state travels in the request's cookie, which the menu connection
// hands back unchanged. This class reads and writes that cookie and owns the frame that
// every kind of batch (delete, print, download, upload) shares: the progress dialog, the
// cancel flag, the Retry/Skip/Abort question after a failed file, and the end.
//
// Common cookie keys: "list" (the files, in request order), "currentIndex" (the file whose
// request is in flight) and "progressDialog" (a guarded pointer to the dialog, so that a
// dialog gone meanwhile reads as null). A kind adds its own keys through value/setValue.
//
// A reply is delivered inside the hub link's read signal, which is not delivered again
// while a modal box waits there; a reply that may ask a question therefore goes on from the
// event loop (as FileBrowser::continueBatchLater does), and after every question and every
// progress update the owner is checked before it is used again.
class FileBatch
{
public:
    enum class Answer
    {
        Retry,
        Skip,
        Abort,
        // The owner was deleted while the question waited; nothing of it may be used.
        OwnerGone
    };

    // Starts a batch for owner: a window-modal progress dialog (a child of owner, shown
    // only once the work looks like taking over two seconds) from 0 to maximum whose
    // "Abort" sets *cancelled, which is cleared here. The first file is the current one.
    static FileBatch start(QWidget* owner, bool* cancelled, const QString& label, int maximum, const QStringList& list);

    // The batch a reply's cookie carries.
    explicit FileBatch(const QVariant& cookie);

    QVariant cookie() const { return QVariant(m_values); }
    QVariant value(const QString& key) const { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) { m_values.insert(key, value); }

    QStringList list() const;
    // Replaces the list (a kind may drop a file that can no longer be sent).
    void setList(const QStringList& list);
    int currentIndex() const;
    QString currentFile() const;
    bool isLastFile() const;
    // Null once the dialog is gone.
    QProgressDialog* progressDialog() const;

    // Sets the progress dialog's value. A shown window-modal progress dialog processes
    // events here, so the caller re-checks what it uses afterwards.
    void setProgress(int value);
    void moveToNext();
    // The end of the batch: the progress dialog is deleted from the event loop.
    void finish();

    // Asks what to do about a failed file with a modal box without parent: "Retry", then
    // "Skip" when offerSkip, then "Abort"; closing the box counts as "Abort". Returns
    // OwnerGone when owner was deleted while the box was open.
    static Answer askAboutFailure(QObject* owner, QMessageBox::Icon icon, const QString& text,
                                  const QString& informativeText, bool offerSkip, bool retryIsDefault = false);

private:
    QVariantMap m_values;
};
