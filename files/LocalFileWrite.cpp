/*
 * Checks names before they are joined to a local folder, and replaces files through QSaveFile,
 * reporting failures as text.
 */
#include "files/LocalFileWrite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

bool LocalFileWrite::isPlainName(const QString& name)
{
    // "..." and ".profile" pass, while "a/b" does not; a NUL would end the path early in system
    // calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString LocalFileWrite::symbolicLinkError()
{
    return QCoreApplication::translate("FileBrowser", "It is a symbolic link; nothing is written through it.");
}

QString LocalFileWrite::write(const QString& path, const QByteArray& data)
{
    // QSaveFile follows a link to its target, so a link is refused before it is opened.
    if (QFileInfo(path).isSymLink())
        return symbolicLinkError();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A partial write counts as failure too, and cancelling keeps the old content.
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
