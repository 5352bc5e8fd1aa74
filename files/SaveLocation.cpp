/*
 * Asks for a path to save to and remembers its folder, without writing the file itself. ask()
 * opens in the folder that storeFolder() last kept, as both use one settings key. Its callers get
 * an empty string when there is no usable choice.
 */
#include "files/SaveLocation.h"

#include "files/LocalFileWrite.h"
#include "files/ModalDialog.h"
#include "files/TransferQuestions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

namespace {

const QString KeyDownloadLocation = QStringLiteral("downloadLocation");

QString tr(const char* text)
{
    return QCoreApplication::translate("FileBrowser", text);
}

} // namespace

QString SaveLocation::startFolder()
{
    return TransferQuestions::startFolder(KeyDownloadLocation);
}

QString SaveLocation::ask(QWidget* parent, const QString& proposedName)
{
    const QDir start(startFolder());
    // Only a plain name is proposed, so the dialog opens in the start folder whatever
    // the server named the file.
    const QString proposed
        = LocalFileWrite::isPlainName(proposedName) ? start.absoluteFilePath(proposedName) : start.absolutePath();
    // The dialog runs an event loop in which the parent can be deleted. A name chosen after that
    // is dropped, as the box below would need the parent.
    QPointer<QWidget> alive(parent);
    const QString chosen = QFileDialog::getSaveFileName(parent, tr("Save As"), proposed, QString());
    if (!alive || chosen.isEmpty())
        return QString();
    const QFileInfo target(chosen);
    // Only an existing file is refused here; a new name passes, though isWritable() is false for
    // it too.
    if (target.exists() && !target.isWritable()) {
        ModalDialog<QMessageBox> box(parent, QMessageBox::Information, tr("File not writable"),
                                     tr("Unable to write to file '%1'").arg(target.absoluteFilePath()), QMessageBox::Ok,
                                     parent);
        box.exec();
        return QString();
    }
    storeFolder(target.absolutePath());
    return chosen;
}

void SaveLocation::storeFolder(const QString& folder)
{
    QSettings().setValue(KeyDownloadLocation, folder);
}
