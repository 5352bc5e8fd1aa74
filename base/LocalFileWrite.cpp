/*
 * Carries out a guarded write through QSaveFile, with m_failure as the state the steps share. The
 * first error stored there makes append() refuse further bytes and commit() discard the temporary
 * file. open() has to come before append(), which otherwise records a failure itself.
 */
#include "base/LocalFileWrite.h"

#include <QCoreApplication>
#include <QFileInfo>

LocalFileWrite::LocalFileWrite(const QString& path)
    : m_path(path)
    , m_file(path)
{
}

bool LocalFileWrite::isPlainName(const QString& name)
{
    // "a/b" and ".." are refused, while "..a" passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString LocalFileWrite::symbolicLinkError()
{
    return QCoreApplication::translate("FileBrowser", "It is a symbolic link; nothing is written through it.");
}

QString LocalFileWrite::open()
{
    // QSaveFile follows a link to its target, so a link is refused before it is opened.
    if (QFileInfo(m_path).isSymLink())
        m_failure = symbolicLinkError();
    else if (!m_file.open(QIODevice::WriteOnly))
        m_failure = m_file.errorString();
    return m_failure;
}

bool LocalFileWrite::append(const char* data, qint64 size)
{
    if (!m_failure.isEmpty())
        return false;
    if (!m_file.isOpen()) {
        m_failure = QCoreApplication::translate("FileBrowser", "The file is not open for writing.");
        return false;
    }
    // A short write counts as a failure too, so partial content is never committed.
    if (m_file.write(data, size) != size) {
        m_failure = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    return true;
}

QString LocalFileWrite::commit()
{
    if (!m_failure.isEmpty()) {
        // After a failed append() the file is still open, and this closes it.
        cancel();
        return m_failure;
    }
    if (!m_file.commit())
        m_failure = m_file.errorString();
    return m_failure;
}

void LocalFileWrite::cancel()
{
    // Covers a file that never opened or is already committed.
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    // commit() after cancelWriting() only closes the file and removes the temporary one.
    m_file.commit();
}

QString LocalFileWrite::write(const QString& path, const QByteArray& data)
{
    LocalFileWrite file(path);
    const QString failure = file.open();
    if (!failure.isEmpty())
        return failure;
    // The result can be ignored because commit() returns the failure that append() stored.
    file.append(data.constData(), data.size());
    return file.commit();
}
