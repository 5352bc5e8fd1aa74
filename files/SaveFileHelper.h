#pragma once

#include "base/SettingsKeys.h"

#include <QByteArray>
#include <QString>

class QWidget;

// Saving bytes the client holds to a local file that the user names. Every save of a
// downloaded or viewed file goes through here, so they share the start folder, the
// remembered "downloadLocation", the boxes and the guarantee that the chosen name ends up
// holding either the whole new content or its old content, never part of the new one.
class SaveFileHelper
{
public:
    // The folder a file dialog starts in: the folder stored under settingsKey when it is
    // set, else home. Every save and download starts in "downloadLocation"; an upload names
    // its own key.
    static QString startFolder(const QString& settingsKey = SettingsKeys::DownloadLocation);

    // Asks for the file with the standard save dialog ("Save As"), proposing
    // proposedName in the start folder. Returns an empty string when the user cancels or
    // when the chosen file exists and is not writable (the user is told so first). Any
    // other choice stores its folder as "downloadLocation" and is returned. The dialog and
    // box are modal: the caller re-checks what it holds once this returns.
    static QString chooseFile(QWidget* parent, const QString& proposedName);

    // Writes data to fileName whole, committing it only when every byte was written.
    // On failure the user gets a critical box (opened without blocking, so this never
    // runs a nested event loop) and false is returned.
    static bool writeFile(QWidget* parent, const QString& fileName, const QByteArray& data);

    // Logs and shows (without blocking) that fileName could not be written, and why.
    static void showWriteFailure(QWidget* parent, const QString& fileName, const QString& failure);

    // chooseFile followed, unless cancelled, by writeFile. True only when a file was written.
    // The data are taken by value: the caller may be deleted while the dialog is open.
    static bool saveAs(QWidget* parent, const QString& proposedName, QByteArray data);
};
