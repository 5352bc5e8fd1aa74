#pragma once

#include <QByteArray>
#include <QString>

// Writing a file that came from the server into the user's local folders. The final name
// holds either the whole new content or what it held before: the bytes go to a temporary
// file beside it, which replaces it only when everything was written and flushed. A
// symbolic link is never written through, so a name in a folder the user chose cannot
// reach outside it.
class LocalFileWrite
{
public:
    // Whether a name that the server listed may name a local file: one plain path
    // component, so it stays inside the folder it is joined to.
    static bool isPlainName(const QString& name);

    // Writes data as the whole content of path. Returns an empty string on success,
    // else a description of the failure (opening, writing or committing).
    static QString write(const QString& path, const QByteArray& data);

    // The description write() gives for a path that is a symbolic link.
    static QString symbolicLinkError();
};
