/*
 * Routes Qt's messages into a file created for each run. LogFile::open() prepares the folder and
 * file, installs logMessageHandler and prunes old files; from then on every message passes through
 * that handler until close() puts the previous one back. The handler either stores a line, for a
 * thread that holds its lines back, or filters, formats and writes it. One mutex guards the file
 * and another the held lines, while two thread-local flags steer the handler for each thread.
 */
#include "connection/LogFile.h"

#include "connection/ProtocolUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>

int logLevel = 1;
QFile* logFile = nullptr;

const QString LogFile::RelativeDirectory = QStringLiteral("Quenmark/logs");

namespace {

// Indexed by level(), so a warning, level 2, is marked W.
const char LevelLetters[] = "DIW!X";
const QString NameTimeFormat = QStringLiteral("yyyyMMdd_hhmmss");
const QString LineTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const int KeptDays = 7;
const int PruneAtCount = 5;

QtMessageHandler s_previousHandler = nullptr;

// Qt's own worker threads (network, host lookup) log too; their lines must not tear the
// GUI thread's. A message raised while a line is being written (by the file itself) is
// dropped rather than written into the middle of that line.
QBasicMutex s_writeMutex;
thread_local bool t_writing = false;

// The lines of threads whose lines are held back, in the order they came.
struct HeldLine
{
    QtMsgType type;
    QString text;
};
QBasicMutex s_heldMutex;
QList<HeldLine>* s_heldLines = nullptr;
thread_local bool t_holding = false;

} // namespace

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Q_UNUSED(context);
    // Tested before the level filter, so held lines are kept whatever their level and filtered
    // only when written out.
    if (t_holding) {
        const QMutexLocker lock(&s_heldMutex);
        if (!s_heldLines)
            s_heldLines = new QList<HeldLine>;
        s_heldLines->append({ type, text });
        return;
    }
    // t_writing must be tested before the lock is taken: the mutex is not recursive, and a message
    // raised by the write itself would deadlock this thread.
    if (LogFile::level(type) < logLevel || t_writing)
        return;
    const QByteArray line = LogFile::formatLine(type, text, QDateTime::currentDateTime());
    t_writing = true;
    {
        const QMutexLocker lock(&s_writeMutex);
        // Checked under the lock, since close() may have cleared the pointer while this thread
        // waited.
        if (logFile) {
            logFile->write(line);
            logFile->flush();
        }
    }
    t_writing = false;
}

QString LogFile::fileName(const QDateTime& time)
{
    return QStringLiteral("vulog_") + time.toString(NameTimeFormat) + QStringLiteral(".txt");
}

QString LogFile::unusedFileName(const QDir& dir, QDateTime& time)
{
    QString name = fileName(time);
    // If the name ending in 120000 is taken, the next try ends in 120001.
    while (dir.exists(name)) {
        time = time.addSecs(1);
        name = fileName(time);
    }
    return name;
}

QStringList LogFile::pruneOldLogs(const QDir& dir, const QDateTime& startTime)
{
    QStringList names = dir.entryList({ QStringLiteral("vulog_*.txt") }, QDir::Files);
    // A plain comparison of the names: the time stamps in them sort by age.
    std::sort(names.begin(), names.end());
    const QString cutOff = fileName(startTime.addDays(-KeptDays));
    QStringList deleted;
    // The count test comes first, so some old files can stay: of six files all past the cut-off,
    // two go and four remain.
    while (names.size() >= PruneAtCount && names.first() < cutOff) {
        const QString path = dir.absoluteFilePath(names.takeFirst());
        qInfo() << "Deleting old log file:" << path;
        QFile::remove(path);
        deleted << QFileInfo(path).fileName();
    }
    return deleted;
}

int LogFile::level(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    // Reached only for a value outside the known types, which is then treated as critical.
    return 3;
}

QByteArray LogFile::formatLine(QtMsgType type, const QString& text, const QDateTime& when)
{
    const QChar letter = QLatin1Char(LevelLetters[level(type)]);
    // One arg() call for all three, so that a "%1" inside the text stays as it is.
    return QStringLiteral("%1 %2 %3\n").arg(when.toString(LineTimeFormat), letter, text).toLocal8Bit();
}

bool LogFile::open(const QString& dataLocation, QDateTime startTime)
{
    QDir dir(dataLocation);
    if (!dir.mkpath(RelativeDirectory) || !dir.cd(RelativeDirectory)) {
        std::printf("Unable to create log directory %s/%s\n", qPrintable(QDir::toNativeSeparators(dataLocation)),
                    qPrintable(RelativeDirectory));
        std::fflush(stdout);
        return false;
    }
    // This changes the working directory of the whole process, so relative paths used afterwards
    // resolve inside the log folder.
    QDir::setCurrent(dir.absolutePath());

    const QString path = dir.absoluteFilePath(unusedFileName(dir, startTime));
    auto* file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly)) {
        std::printf("Unable to open log file %s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
        delete file;
        return false;
    }
    {
        const QMutexLocker lock(&s_writeMutex);
        // The file is published before the handler is installed; a message arriving in between the
        // other way round would be lost.
        logFile = file;
    }
    s_previousHandler = qInstallMessageHandler(logMessageHandler);

    const QByteArray title = QByteArrayLiteral("Quenmark RO zazeva v") + Protocol::ClientVersion;
    qInfo() << title.constData() << " starting log file" << path;
    qInfo() << "Host CPU:" << QSysInfo::currentCpuArchitecture() << " kernelType:" << QSysInfo::kernelType()
            << " kernelVersion:" << QSysInfo::kernelVersion();

    // Runs after the handler is in place, so that the deletions are recorded in the new log. The
    // new file is among the names counted, but is too recent to be deleted.
    pruneOldLogs(dir, startTime);
    return true;
}

void LogFile::close()
{
    if (!logFile)
        return;
    qInfo() << "Closing log file";
    // The closing line above still needs our handler. It is removed before the lock is taken,
    // because a message raised on this thread while closing the file would otherwise wait for a
    // lock the thread already holds.
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    const QMutexLocker lock(&s_writeMutex);
    logFile->close();
    delete logFile;
    logFile = nullptr;
}

void LogFile::holdLinesOfThisThread()
{
    t_holding = true;
}

// Call this from a thread that is not holding its own lines, or the handler would put each one
// into a new held list. The lines get the time of this call as their time stamp, not the time they
// were logged.
void LogFile::writeHeldLines()
{
    QList<HeldLine>* held = nullptr;
    {
        const QMutexLocker lock(&s_heldMutex);
        // Taking the whole list under the lock lets the writing happen outside it, so threads that
        // log meanwhile are not blocked and start a fresh list.
        std::swap(held, s_heldLines);
    }
    if (!held)
        return;
    for (const HeldLine& line : qAsConst(*held))
        logMessageHandler(line.type, QMessageLogContext(), line.text);
    delete held;
}
