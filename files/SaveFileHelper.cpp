/*
 * Asks the user for a target path and writes the given bytes to it. The path from chooseFile goes
 * on to writeFile, and an empty one ends the save before anything is written. LocalFileWrite does
 * the writing and reports back with a text that is empty on success. Between saves only the folder
 * kept in QSettings carries over: chooseFile starts from it and replaces it.
 */
#include "files/SaveFileHelper.h"

#include "base/MessageBoxTexts.h"
#include "base/LocalFileWrite.h"
#include "base/ModalDialog.h"
#include "base/SettingsKeys.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

QString SaveFileHelper::startFolder(const QString& settingsKey)
{
    QSettings settings;
    return settings.contains(settingsKey) ? settings.value(settingsKey).toString() : QDir::homePath();
}

QString SaveFileHelper::chooseFile(QWidget* parent, const QString& proposedName)
{
    // Only a plain name is proposed, so the dialog opens in the start folder whatever the
    // server named the file.
    const QDir start(startFolder());
    const QString proposed
        = LocalFileWrite::isPlainName(proposedName) ? start.absoluteFilePath(proposedName) : start.absolutePath();
    // The dialog and the box are held on the heap: a parent deleted while they wait takes
    // them along. A dialog gone with its parent is never accepted.
    ModalDialog<QFileDialog> dialog(parent, parent, QStringLiteral("Save As"), proposed);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string for an empty list, where indexing would be invalid.
    const QString chosen = dialog->selectedFiles().value(0);
    if (chosen.isEmpty())
        return QString();

    const QFileInfo info(chosen);
    // A file that does not exist also counts as not writable, so exists() must be asked too, or no
    // new name could be chosen.
    if (info.exists() && !info.isWritable()) {
        ModalDialog<QMessageBox> box(parent, QMessageBox::Information, QStringLiteral("File not writable"), QString(),
                                     QMessageBox::Ok, parent);
        MessageBoxTexts::set(box.get(), QStringLiteral("Unable to write to file '%1'").arg(info.absoluteFilePath()));
        box.exec();
        return QString();
    }
    // Stored before any byte is written: choosing /home/a/b.pdf keeps /home/a, even if the write
    // then fails.
    QSettings().setValue(SettingsKeys::DownloadLocation, info.absolutePath());
    return chosen;
}

bool SaveFileHelper::writeFile(QWidget* parent, const QString& fileName, const QByteArray& data)
{
    const QString failure = LocalFileWrite::write(fileName, data);
    if (failure.isEmpty())
        return true;
    showWriteFailure(parent, fileName, failure);
    return false;
}

void SaveFileHelper::showWriteFailure(QWidget* parent, const QString& fileName, const QString& failure)
{
    qWarning() << "Cannot open file for writing!" << fileName << failure;

    auto* box
        = new QMessageBox(QMessageBox::Critical, QStringLiteral("Save Failed"), QString(), QMessageBox::Ok, parent);
    MessageBoxTexts::set(box, QStringLiteral("Could not write file '%1'").arg(fileName), failure);
    // open() returns at once, so the box must outlive this function and deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool SaveFileHelper::saveAs(QWidget* parent, const QString& proposedName, QByteArray data)
{
    // The parent may be deleted while chooseFile waits; the guard then reads null instead of
    // dangling.
    QPointer<QWidget> guard(parent);
    const QString chosen = chooseFile(parent, proposedName);
    if (chosen.isEmpty())
        return false;
    return writeFile(guard.data(), chosen, data);
}
