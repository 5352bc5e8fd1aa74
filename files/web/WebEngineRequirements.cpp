/*
 * Works out whether the web engine may start for a given user, environment and command line, and
 * words the refusal when it may not. The missing() without arguments collects these three from the
 * running process and passes them to the other overload, which looks at nothing but its
 * parameters. An empty text means the engine may start.
 */
#include "files/web/WebEngineRequirements.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <unistd.h>

namespace {

const char* const DisableSandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
const char* const FlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

bool sandboxSwitchedOff(const QProcessEnvironment& environment)
{
    // Being set is enough: a value of 0, or an empty one, counts as switched off too.
    if (environment.contains(QString::fromLatin1(DisableSandboxVariable)))
        return true;
    // The engine reads its flags as words; a switch may carry a value after "=".
    static const QRegularExpression noSandbox(QStringLiteral("^--?no-sandbox(=.*)?$"));
    const QStringList flags = environment.value(QString::fromLatin1(FlagsVariable))
                                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& flag : flags) {
        // The pattern covers the whole word, so --no-sandbox=1 and -no-sandbox match, but
        // --no-sandbox-x does not.
        if (noSandbox.match(flag).hasMatch())
            return true;
    }
    return false;
}

} // namespace

QString WebEngineRequirements::missing(bool superUser, const QProcessEnvironment& environment,
                                       const QStringList& commandLine)
{
    if (!superUser || sandboxSwitchedOff(environment))
        return QString();
    const QString command = QString::fromLatin1(DisableSandboxVariable) + QStringLiteral("=1 ")
        + shellCommand(commandLine.isEmpty() ? QStringList { QStringLiteral("vuclient") } : commandLine);
    // The command goes in with a single arg() call, so a % inside a path is not taken for another
    // place marker.
    return QStringLiteral("The client runs as root, and the web engine refuses to start as root unless its "
                          "sandbox is switched off, which it is not.\n\n"
                          "To see web pages, quit the client and start it again with the sandbox switched off "
                          "through the environment:\n\n"
                          "%1\n\n"
                          "or start it as a user other than root. Everything else in the client works as usual.")
        .arg(command);
}

QString WebEngineRequirements::missing()
{
    // The client works in its own folder, so the command names the program by its whole path.
    QStringList commandLine = QCoreApplication::arguments();
    // first() needs a list that is not empty.
    if (!commandLine.isEmpty())
        commandLine.first() = QCoreApplication::applicationFilePath();
    return missing(runsAsSuperUser(), QProcessEnvironment::systemEnvironment(), commandLine);
}

bool WebEngineRequirements::runsAsSuperUser()
{
    // One id of 0 is enough, so a set-user-ID root program started by an ordinary user counts as
    // root.
    return ::getuid() == 0 || ::geteuid() == 0;
}

QString WebEngineRequirements::shellCommand(const QStringList& arguments)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    QStringList words;
    // Within single quotes a shell takes everything literally but the quote itself, so each quote
    // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
    // empty argument fails the pattern and becomes '', so it keeps its place.
    for (const QString& argument : arguments) {
        if (plain.match(argument).hasMatch())
            words << argument;
        else
            words << QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                    + QLatin1Char('\'');
    }
    return words.join(QLatin1Char(' '));
}
