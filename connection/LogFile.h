#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QDir;
class QFile;

// The lowest level written to the log: 0 debug, 1 information, 2 warning, 3 critical,
// 4 fatal. A higher number silences the log.
extern int logLevel;
// The process's open log file; null before LogFile::open and after LogFile::close.
extern QFile* logFile;

// Qt's message handler for the whole process: writes one line per message at or above
// logLevel to logFile and flushes it at once, so the log is complete up to the last
// message however the process ends. Nothing goes to standard output or error. Safe to
// call from any thread.
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

// One log file per run, named after the start time, in "Quenmark/logs" below the
// application-data folder; the oldest files are pruned at every start.
class LogFile
{
public:
    // Below the application-data folder.
    static const QString RelativeDirectory;

    // "vulog_yyyyMMdd_hhmmss.txt"
    static QString fileName(const QDateTime& time);
    // The first name from time on, a second later each try, that no file in dir has yet;
    // time is moved on to the name's time.
    static QString unusedFileName(const QDir& dir, QDateTime& time);
    // Deletes the oldest "vulog_*.txt" files in dir whose names sort before the name of
    // seven days before startTime, while at least five such files exist; returns the
    // names it took off (a file that cannot be deleted still counts as taken off).
    static QStringList pruneOldLogs(const QDir& dir, const QDateTime& startTime);

    // 0 debug .. 4 fatal
    static int level(QtMsgType type);
    // "yyyy-MM-dd hh:mm:ss.zzz L text\n" in the local 8-bit encoding.
    static QByteArray formatLine(QtMsgType type, const QString& text, const QDateTime& when);

    // Creates the log folder below dataLocation and makes it the current directory,
    // opens a new log file there, installs logMessageHandler, writes the banner and prunes
    // old files. On failure it prints why to standard output and returns false; nothing
    // is installed then.
    static bool open(const QString& dataLocation, QDateTime startTime = QDateTime::currentDateTime());
    // Writes the closing line, gives Qt back the handler that was installed before open,
    // and closes the file.
    static void close();

    // From now on the lines of the calling thread are kept back, in the order they come,
    // until writeHeldLines(): a thread whose lines belong at a later point of the log.
    static void holdLinesOfThisThread();
    // Writes the lines kept back as if they came now, through the handler (so the level
    // filter applies now), and forgets them.
    static void writeHeldLines();
};
