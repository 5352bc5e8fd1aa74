#pragma once

#include <QString>

class QWidget;

// Where the user saves a server file: the save dialog, opened in the folder of the last
// save ("downloadLocation", else the home folder) with only a plain name proposed; a
// chosen file that exists and cannot be written is refused with a box; the chosen
// file's folder is stored for the next time. The write itself is LocalFileWrite's.
class SaveLocation
{
public:
    // The folder a save or download starts in.
    static QString startFolder();
    // Asks for the file to save proposedName as, with parent as the dialogs' parent.
    // Returns the chosen path, or an empty string when the user cancelled, the file is
    // not writable (after the box) or parent went while the dialog was open.
    static QString ask(QWidget* parent, const QString& proposedName);
    // Stores the folder a download went to.
    static void storeFolder(const QString& folder);
};
