#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writing a file that came from the server into the user's local folders. The final name
// holds either the whole new content or what it held before: the bytes go to a temporary
// file beside it, which replaces it only when everything was written and flushed. A
// symbolic link is never written through, so a name in a folder the user chose cannot
// reach outside it.
//
// The content may be written whole (write) or in pieces as it arrives: open, append for
// each piece, then commit; a write that is destroyed or cancelled before its commit leaves
// the final name as it was and no temporary file behind.
class LocalFileWrite
{
public:
    explicit LocalFileWrite(const QString& path);
    LocalFileWrite(const LocalFileWrite&) = delete;
    LocalFileWrite& operator=(const LocalFileWrite&) = delete;

    // Opens the temporary file. Returns an empty string on success, else why not.
    QString open();
    // Adds bytes to the content. After the first failure nothing more is written and
    // false is returned; commit() then reports that failure.
    bool append(const char* data, qint64 size);
    // Replaces the final name with the content. Returns an empty string on success, else
    // a description of the failure (writing or committing); nothing is replaced then.
    QString commit();
    // Drops what was written; the final name keeps what it held.
    void cancel();

    const QString& path() const { return m_path; }

    // Whether a name that the server listed may name a local file: one plain path
    // component, so it stays inside the folder it is joined to.
    static bool isPlainName(const QString& name);

    // Writes data as the whole content of path. Returns an empty string on success,
    // else a description of the failure (opening, writing or committing).
    static QString write(const QString& path, const QByteArray& data);

    // The description write() gives for a path that is a symbolic link.
    static QString symbolicLinkError();

private:
    QString m_path;
    QSaveFile m_file;
    QString m_failure;
};
