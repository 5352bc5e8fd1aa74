#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What the web engine needs of the process before it may start. Started without it, the
// engine ends the whole process with a line on the standard error, so the client asks
// first and shows web pages only when nothing is missing.
//
// The one need today: run by root, the engine starts only with its sandbox switched off,
// through QTWEBENGINE_DISABLE_SANDBOX (set to any value) or --no-sandbox among the flags
// in QTWEBENGINE_CHROMIUM_FLAGS.
class WebEngineRequirements
{
public:
    // What is missing for a process of that user with that environment and command line,
    // and how to start it so that web pages work; empty when nothing is missing.
    static QString missing(bool superUser, const QProcessEnvironment& environment, const QStringList& commandLine);
    // The same for this process, named by its whole path.
    static QString missing();

    // Whether this process runs with root's rights (its real or its effective user).
    static bool runsAsSuperUser();
    // The command line as a shell reads it back: every argument that needs it quoted.
    static QString shellCommand(const QStringList& arguments);
};
