#pragma once

#include <QString>

// Which downloaded files are never handed to the desktop. The desktop opens a file with
// the program its type names: a web page or a picture in SVG opens in a browser that lets
// it read the user's files, a script or a program runs, and a desktop entry starts what it
// names. A page's download needs no click, so such a file is saved, but not opened.
class DownloadGuard
{
public:
    // Why the saved file may not go to the desktop (the name ending or type that makes it
    // a web page, a script, a desktop entry or a program), or empty when it may. The file
    // is judged by its name, by the type the server declared for it and by its contents,
    // since the desktop may go by any of them.
    static QString whyNotOpened(const QString& filePath, const QString& declaredMimeType);
};
