#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

// Handing files, programs and addresses to the desktop. A started program or handler is
// not a child of the client: it lives on after the client ends.
class Desktop
{
public:
    // Starts program detached with arguments followed by file (unless empty), in
    // workingDirectory (the current one when empty). Without a program, file goes to the
    // desktop's default handler for its type. Returns whether it could be started.
    static bool startDetached(const QString& file, const QString& program = QString(),
                              const QStringList& arguments = QStringList(),
                              const QString& workingDirectory = QString());

    // Opens the address in the desktop's browser (or its default handler for the scheme).
    // Tests catch it with QDesktopServices::setUrlHandler.
    static bool openUrl(const QUrl& url);

    // Whether the address names something on the network by one of the schemes http, https,
    // ftp, sftp and mailto. A file: address, an address without a scheme (which the
    // desktop's handler reads as a path) and any other scheme (a local program's own) are
    // not.
    static bool isNetworkAddress(const QUrl& url);
    // Whether the address is a web page's: http or https (in any letter case), with a host.
    // Only such addresses show inside the client: a file: address would show a local file,
    // a data: address the server's own bytes as a page of no site, and any other scheme is
    // a local program's or the engine's own.
    static bool isWebAddress(const QUrl& url);
    // Opens an address that came from a server, which goes to the desktop only when it is
    // on the network: anything else would open, or run, a local file on the server's say,
    // and is refused with a log line. Returns whether the address went.
    static bool openNetworkUrl(const QUrl& url);

    // Takes the place of starting a named program while set: it receives the program, the
    // whole argument list and the working directory, and its result is returned. Tests
    // use it to see what would be started; an empty function restores the real start.
    using ProgramStarter
        = std::function<bool(const QString& program, const QStringList& arguments, const QString& workingDirectory)>;
    static void setProgramStarter(ProgramStarter starter);
};
