/*
 * Passes files, programs and addresses to the desktop through QDesktopServices and QProcess.
 * Addresses that come from a server go through a scheme check first, while openUrl hands over
 * whatever it is given. A replaceable starter function, shared by the whole process, can stand in
 * for launching a named program; the default-handler route does not consult it.
 */
#include "platform/Desktop.h"

#include <QDebug>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

Desktop::ProgramStarter& programStarter()
{
    // Built on first use, so it does not depend on the initialisation order of statics in other
    // files.
    static Desktop::ProgramStarter starter;
    return starter;
}

} // namespace

bool Desktop::startDetached(const QString& file, const QString& program, const QStringList& arguments,
                            const QString& workingDirectory)
{
    if (program.isEmpty())
        return !file.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));

    QStringList all = arguments;
    // The file goes last: arguments "-n" and file "a.txt" start the program with -n a.txt.
    if (!file.isEmpty())
        all << file;
    if (programStarter())
        return programStarter()(program, all, workingDirectory);
    return QProcess::startDetached(program, all, workingDirectory);
}

bool Desktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool Desktop::isNetworkAddress(const QUrl& url)
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                       QStringLiteral("sftp"), QStringLiteral("mailto") };
    // No host is asked for here, since a mailto: address has none.
    return url.isValid() && schemes.contains(url.scheme(), Qt::CaseInsensitive);
}

bool Desktop::isWebAddress(const QUrl& url)
{
    // QUrl keeps the scheme in lower case whatever the address said.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool Desktop::openNetworkUrl(const QUrl& url)
{
    if (!isNetworkAddress(url)) {
        qWarning() << "Desktop::openNetworkUrl() - refused to hand an address that is not on the network to the "
                      "desktop:"
                   << url.toString();
        return false;
    }
    return openUrl(url);
}

void Desktop::setProgramStarter(ProgramStarter starter)
{
    programStarter() = std::move(starter);
}
