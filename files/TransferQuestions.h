#pragma once

#include <QString>
#include <QtGlobal>

class QObject;
class QWidget;

// The questions the file browser asks before and during a download or upload batch, and
// the small rules those batches share. Every question is a modal box; only the download's
// size question has the browser as its parent, the others have none. The browser (owner)
// may be deleted while a question waits, which the answer reports.
class TransferQuestions
{
public:
    enum class Answer
    {
        Keep, // "Overwrite": the file stays in the batch
        Skip,
        Abort, // also a box closed without a button
        OwnerGone
    };

    // A file over the size limit: "Skip" (when offered), then "Abort".
    static Answer tooLarge(QObject* owner, QWidget* parent, const QString& title, const QString& text, bool offerSkip);
    // A local file whose name the server cannot take (text names it, why says why): "Skip"
    // (when offered), then "Abort".
    static Answer nameRefused(QObject* owner, const QString& text, const QString& why, bool offerSkip);
    // A file of the same name exists: "Overwrite", "Skip" (when offered), "Abort".
    static Answer clash(QObject* owner, const QString& text, bool offerSkip);
    // Tells that a file of a download batch is not written, and why; false when the owner
    // went meanwhile.
    static bool notWritten(QObject* owner, const QString& name, const QString& reason);

    // A progress dialog counts in int: byte counts past its range are scaled down alike,
    // so that the value keeps its share of the maximum.
    static int progressUnits(qint64 bytes, qint64 total);
};
