/*
 * Checks the log's file names, line format, pruning, level filter and life cycle against real
 * files in a temporary folder made anew for each test row. Format, name choice and pruning are
 * called directly; other tests hand a body to runLog, which opens a log, runs the body and returns
 * the file's lines, from which withoutTimes strips the stamps before they are compared. Logging
 * works on process-wide state (logFile, logLevel, the message handler and the current directory),
 * so init saves the level and directory, and cleanup closes the log before it puts them back.
 */
#include "connection/LogFile.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

// Drives the log machinery in this process: LogFile::open installs the real handler in
// front of the test framework's and LogFile::close gives it back.
class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void nameOfAStartInAnOccupiedSecondMovesOn();
    void pruning_data();
    void pruning();
    void openWritesBannerAndPrunesAndCloseEndsTheFile();
    void levelFilter_data();
    void levelFilter();
    void messagesOutsideTheFilesLifeAreNotWritten();
    void linesFromSeveralThreadsStayWhole();
    void heldLinesAreWrittenWhereTheyAreReleased();
    void dataLocationThatIsAFileFails();

private:
    QStringList runLog(const std::function<void()>& body);

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_startDirectory;
    int m_savedLevel = 1;
};

namespace {

// A fixed start time; the file ages in the pruning table are counted back from it.
const QDateTime Start(QDate(2026, 3, 8), QTime(8, 15, 2));

// Gives the name a log started that long before Start would have: aged(7, 1) is seven days and one
// second back, 2026-03-01 08:15:01, hence vulog_20260301_081501.txt.
QString aged(int days, int seconds = 0)
{
    return LogFile::fileName(Start.addDays(-days).addSecs(-seconds));
}

// Lists every plain file, not just those named like logs, so a wrongly deleted or unexpected file
// shows up too. The plain string sort gives the same order as the sort of the expected lists.
QStringList sortedLogNames(const QDir& dir)
{
    QStringList names = dir.entryList({ QStringLiteral("*") }, QDir::Files, QDir::Name);
    names.sort();
    return names;
}

QStringList readLines(const QString& path)
{
    // An unreadable file yields one marker line instead of an empty list, so the failed comparison
    // tells why.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<cannot read %1>").arg(path) };
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    // The newline that ends the last log line leaves an empty piece after the split; it is dropped
    // so that the last element is a real line. An empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Everything after the time stamp, checking that each line has one.
QStringList withoutTimes(const QStringList& lines)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} ([DIW!X] .*)$"));
    QStringList out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        out << (m.hasMatch() ? m.captured(1) : QStringLiteral("<bad line> ") + line);
    }
    return out;
}

} // namespace

void TestLogFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Opening a log makes its folder the current directory, so the old one must be noted before
    // any test runs.
    m_startDirectory = QDir::currentPath();
    m_savedLevel = logLevel;
}

void TestLogFile::cleanup()
{
    // Close comes first, because a test that failed midway may have left its log open. It also
    // runs after tests that never opened one, so it has to cope with that. The current directory
    // is moved out of the temporary folder before the folder is removed, since some systems refuse
    // to delete a directory in use.
    LogFile::close();
    logLevel = m_savedLevel;
    QDir::setCurrent(m_startDirectory);
    m_dir.reset();
}

// Opens a log in the test's data folder, runs body, closes the log and returns its lines.
QStringList TestLogFile::runLog(const std::function<void()>& body)
{
    if (!LogFile::open(m_dir->path(), Start))
        return { QStringLiteral("<open failed>") };
    // The path has to be taken now, as logFile is null once the log is closed. A QVERIFY that
    // fails inside body returns from body alone, so close and the reading still take place.
    const QString path = logFile->fileName();
    body();
    LogFile::close();
    return readLines(path);
}

void TestLogFile::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    // The expected lines spell out this moment, and lineFormat builds the same one again; change
    // all of them together.
    const QDateTime when(QDate(2026, 3, 1), QTime(8, 15, 2, 117));
    QTest::newRow("information is I") << int(QtInfoMsg) << QStringLiteral("Closing log file")
                                      << QByteArray("2026-03-01 08:15:02.117 I Closing log file\n");
    QTest::newRow("debug is D") << int(QtDebugMsg) << QStringLiteral("x")
                                << QByteArray("2026-03-01 08:15:02.117 D x\n");
    QTest::newRow("warning is W") << int(QtWarningMsg) << QStringLiteral("x")
                                  << QByteArray("2026-03-01 08:15:02.117 W x\n");
    QTest::newRow("critical is !") << int(QtCriticalMsg) << QStringLiteral("x")
                                   << QByteArray("2026-03-01 08:15:02.117 ! x\n");
    QTest::newRow("fatal is X") << int(QtFatalMsg) << QStringLiteral("x")
                                << QByteArray("2026-03-01 08:15:02.117 X x\n");
    // Inserting the text with one arg() call and the other parts with later ones would replace its
    // %1 and %2; this row catches that.
    QTest::newRow("placeholders in the text stay")
        << int(QtInfoMsg) << QStringLiteral("100% %1 %2") << QByteArray("2026-03-01 08:15:02.117 I 100% %1 %2\n");
    // The blank after the letter is part of the form that withoutTimes expects, even with nothing
    // behind it.
    QTest::newRow("empty text keeps its blank")
        << int(QtInfoMsg) << QString() << QByteArray("2026-03-01 08:15:02.117 I \n");
}

void TestLogFile::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    const QDateTime when(QDate(2026, 3, 1), QTime(8, 15, 2, 117));
    QCOMPARE(LogFile::formatLine(QtMsgType(type), text, when), line);
}

void TestLogFile::nameOfAStartInAnOccupiedSecondMovesOn()
{
    QDir dir(m_dir->path());
    QDateTime time = Start;
    // The time is passed by reference and moves along with the name. In an empty folder the first
    // second is free, so it stays as it was.
    QCOMPARE(LogFile::unusedFileName(dir, time), QStringLiteral("vulog_20260308_081502.txt"));
    QCOMPARE(time, Start);

    // Seconds 02 and 03 are taken, so the search has to step twice, to 04, and leave the time two
    // seconds later.
    for (int s : { 0, 1 }) {
        QFile file(dir.filePath(LogFile::fileName(Start.addSecs(s))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(LogFile::unusedFileName(dir, time), QStringLiteral("vulog_20260308_081504.txt"));
    QCOMPARE(time, Start.addSecs(2));
}

// The rows pin down two limits that must both be passed: a log goes only while more than four are
// present and its name sorts before that of a log started exactly a week ago. Ages come from the
// names, as the files themselves are all created during the test.
void TestLogFile::pruning_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("deleted");

    const QString now = aged(0);
    QTest::newRow("four very old files are all kept")
        << QStringList { aged(400), aged(300), aged(200), now } << QStringList {};
    QTest::newRow("five files within a week are all kept")
        << QStringList { aged(6), aged(5), aged(3), aged(1), now } << QStringList {};
    // Eight are old enough to go, but deletion stops after six because four remain: those aged 9,
    // 8 and 1 days and the current one.
    QTest::newRow("of ten files with eight over a week old the oldest six go")
        << QStringList { aged(30), aged(29), aged(20), aged(15), aged(12), aged(10), aged(9), aged(8), aged(1), now }
        << QStringList { aged(30), aged(29), aged(20), aged(15), aged(12), aged(10) };
    QTest::newRow("five files with one just over a week old lose that one")
        << QStringList { aged(7, 1), aged(6), aged(5), aged(4), now } << QStringList { aged(7, 1) };
    QTest::newRow("a file exactly a week old is kept")
        << QStringList { aged(7), aged(6), aged(5), aged(4), now } << QStringList {};
    QTest::newRow("a name sorting before every time stamp goes first")
        << QStringList { QStringLiteral("vulog_1999.txt"), aged(3), aged(2), aged(1), now }
        << QStringList { QStringLiteral("vulog_1999.txt") };
    // Such a name is never older than the week limit, yet it counts as one of the four kept. Six
    // files therefore lose two, although four of them are long past a week.
    QTest::newRow("a name sorting after every time stamp is never deleted")
        << QStringList { QStringLiteral("vulog_zzz.txt"), aged(90), aged(80), aged(70), aged(60), now }
        << QStringList { aged(90), aged(80) };
    // Just four names here count as logs. If one of the other three counted as well, there would
    // be five and the file aged 50 days would go.
    QTest::newRow("files not named like logs neither count nor go") << QStringList { QStringLiteral("other.txt"),
                                                                                     QStringLiteral("vulog_1.log"),
                                                                                     QStringLiteral("avulog_1.txt"),
                                                                                     aged(50),
                                                                                     aged(40),
                                                                                     aged(30),
                                                                                     now }
                                                                    << QStringList {};
}

void TestLogFile::pruning()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, deleted);
    QDir dir(m_dir->path());
    for (const QString& name : present) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    vutest::LogCapture log;
    // The returned list is compared in order, so deletion has to go from the oldest name to the
    // newest.
    QCOMPARE(LogFile::pruneOldLogs(dir, Start), deleted);

    // One message per deleted file, in the same order and with the absolute path; any further
    // information message would fail the comparison.
    QStringList expected;
    for (const QString& name : deleted)
        expected << QStringLiteral("Deleting old log file: \"%1\"").arg(dir.absoluteFilePath(name));
    QCOMPARE(log.texts(QtInfoMsg), expected);
    QStringList remaining = present;
    for (const QString& name : deleted)
        remaining.removeOne(name);
    remaining.sort();
    QCOMPARE(sortedLogNames(dir), remaining);
}

void TestLogFile::openWritesBannerAndPrunesAndCloseEndsTheFile()
{
    const QString logDir = m_dir->path() + QStringLiteral("/Quenmark/logs");
    QVERIFY(QDir().mkpath(logDir));
    // The log opened below becomes the sixth file, and its name is aged(0) because runLog starts
    // it at Start.
    const QStringList old { aged(40), aged(30), aged(20), aged(10), aged(9) };
    for (const QString& name : old) {
        QFile file(logDir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QString path;
    QString currentWhileOpen;
    // The path and the current directory are read inside the body because they can be seen only
    // while the log is open. The folder handed to open is the data location; the log itself lands
    // in Quenmark/logs beneath it.
    const QStringList lines = runLog([&] {
        path = logFile->fileName();
        currentWhileOpen = QDir::currentPath();
        qInfo() << "between" << QStringLiteral("quoted");
    });

    QCOMPARE(path, logDir + QStringLiteral("/vulog_20260308_081502.txt"));
    // The temporary path may contain symbolic links that the system resolves when it reports the
    // current directory, so the canonical path is compared.
    QCOMPARE(currentWhileOpen, QDir(logDir).canonicalPath());
    QVERIFY(!logFile);

    const QStringList texts = withoutTimes(lines);
    // Banner, host line, two deletions, the body's line and the closing line. The deletions come
    // third and fourth, so pruning runs once the log can record it.
    QCOMPARE(texts.size(), 6);
    QCOMPARE(texts.at(0), QStringLiteral("I Quenmark RO zazeva v1.9.0-285  starting log file \"%1\"").arg(path));
    // The host's values differ between machines, so only the labels around them are checked.
    QVERIFY2(texts.at(1).startsWith(QStringLiteral("I Host CPU: \"")), qPrintable(texts.at(1)));
    QVERIFY(texts.at(1).contains(QStringLiteral("\"  kernelType: \"")));
    QVERIFY(texts.at(1).contains(QStringLiteral("\"  kernelVersion: \"")));
    // Six files: the oldest two over a week old go, four remain.
    QCOMPARE(texts.at(2), QStringLiteral("I Deleting old log file: \"%1/%2\"").arg(logDir, aged(40)));
    QCOMPARE(texts.at(3), QStringLiteral("I Deleting old log file: \"%1/%2\"").arg(logDir, aged(30)));
    QCOMPARE(texts.at(4), QStringLiteral("I between \"quoted\""));
    QCOMPARE(texts.at(5), QStringLiteral("I Closing log file"));
    QCOMPARE(sortedLogNames(QDir(logDir)), (QStringList { aged(20), aged(10), aged(9), aged(0) }));
}

// Levels rank by severity and are not QtMsgType values: Qt numbers information after fatal, yet
// here level 2 drops it while level 1 lets it through.
void TestLogFile::levelFilter_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("letters");
    QTest::newRow("debug level writes everything") << 0 << QStringLiteral("DIW!");
    QTest::newRow("information level drops debug") << 1 << QStringLiteral("IW!");
    QTest::newRow("warning level keeps warnings and worse") << 2 << QStringLiteral("W!");
    QTest::newRow("critical level keeps only critical") << 3 << QStringLiteral("!");
    QTest::newRow("a level above fatal silences the log") << 9 << QString();
}

void TestLogFile::levelFilter()
{
    QFETCH(int, level);
    QFETCH(QString, letters);
    const QStringList lines = runLog([level] {
        // Set once the log is open and put back before it closes, so the level under test applies
        // to the four samples alone.
        logLevel = level;
        qDebug() << "sample";
        qInfo() << "sample";
        qWarning() << "sample";
        qCritical() << "sample";
        logLevel = 1;
    });
    // Collects the level letters in the order written, leaving out the banner, host and closing
    // lines. Level 2, for instance, must give "W!".
    QString seen;
    for (const QString& text : withoutTimes(lines))
        if (text.endsWith(QStringLiteral(" sample")))
            seen += text.at(0);
    QCOMPARE(seen, letters);
}

void TestLogFile::messagesOutsideTheFilesLifeAreNotWritten()
{
    // The test framework's handler sits before and after the log file's life.
    vutest::LogCapture outer;
    qInfo() << "before";
    // Opened after outer was installed, so the log file's handler stands in front of that capture
    // and keeps messages from it until close.
    QVERIFY(LogFile::open(m_dir->path(), Start));
    const QString path = logFile->fileName();
    {
        // Captures chain in front of the log file's handler and pass messages on to it.
        vutest::LogCapture inner;
        qInfo() << "while open";
        QVERIFY(inner.contains(QtInfoMsg, QStringLiteral("while open")));
        // Already on disk, not waiting in a buffer.
        QCOMPARE(withoutTimes(readLines(path)).last(), QStringLiteral("I while open"));
    }
    // The braces have already ended inner, so handlers are taken away in the reverse order of
    // their installation.
    LogFile::close();
    qInfo() << "after";

    const QStringList texts = withoutTimes(readLines(path));
    QVERIFY(texts.contains(QStringLiteral("I while open")));
    QVERIFY(!texts.contains(QStringLiteral("I before")));
    QVERIFY(!texts.contains(QStringLiteral("I after")));
    QCOMPARE(texts.last(), QStringLiteral("I Closing log file"));
    QVERIFY(outer.contains(QtInfoMsg, QStringLiteral("before")));
    QVERIFY(outer.contains(QtInfoMsg, QStringLiteral("after")));
    // Unlike a capture, the log file's handler does not pass messages on to the one it replaced.
    QVERIFY(!outer.contains(QtInfoMsg, QStringLiteral("while open")));
}

void TestLogFile::linesFromSeveralThreadsStayWhole()
{
    const int threads = 4;
    const int perThread = 400;
    const QStringList lines = runLog([] {
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    qInfo().noquote() << QStringLiteral("worker %1 line %2 ").arg(t).arg(i)
                            + QString(40, QLatin1Char('x'));
            }));
        // All threads are started before the first wait; waiting inside this loop would run them
        // one after another and their writes would never overlap.
        for (auto& worker : workers)
            worker->start();
        for (auto& worker : workers)
            QVERIFY(worker->wait(30000));
    });

    QSet<QString> seen;
    for (const QString& text : withoutTimes(lines)) {
        if (!text.startsWith(QStringLiteral("I worker ")))
            continue;
        // The letter x occurs nowhere in the text before the padding, so the first one must stand
        // exactly 40 characters before the end. A line cut short or mixed with another breaks this
        // or the check of its ending.
        QVERIFY2(text.endsWith(QString(40, QLatin1Char('x'))) && text.size() == text.indexOf(QLatin1Char('x')) + 40,
                 qPrintable(text));
        seen.insert(text);
    }
    // Each text carries its own worker and line number, so 4 * 400 = 1600 different texts mean
    // that none was lost. A line with a damaged stamp or start is skipped above and leaves the
    // count short.
    QCOMPARE(seen.size(), threads * perThread);
}

void TestLogFile::heldLinesAreWrittenWhereTheyAreReleased()
{
    // The outcome depends on this level: information passes and debug is dropped.
    logLevel = 1;
    QString path;
    const QStringList lines = runLog([&path] {
        path = logFile->fileName();
        qInfo() << "first";
        // A thread whose lines belong further on: they wait, in their order, and its debug
        // line is filtered by the level in force when they are written.
        std::unique_ptr<QThread> held(QThread::create([] {
            // Holding applies to the calling thread, so the call is made inside the worker; lines
            // from the main thread still go straight to the file.
            LogFile::holdLinesOfThisThread();
            qWarning() << "held one";
            qDebug() << "held debug";
            qInfo() << "held two";
        }));
        held->start();
        // The worker has finished before "second" is logged, so its lines are missing below
        // because they are held, not because they are late. They also outlast their thread.
        QVERIFY(held->wait(30000));
        qInfo() << "second";
        // The first two lines are the banner and the host line; the fresh folder has no old logs,
        // so no deletion lines follow them.
        QCOMPARE(withoutTimes(readLines(path)).mid(2), (QStringList { "I first", "I second" }));
        LogFile::writeHeldLines();
        // Each on disk as it is written, as every line.
        QCOMPARE(withoutTimes(readLines(path)).mid(2),
                 (QStringList { "I first", "I second", "W held one", "I held two" }));
        qInfo() << "third";
        // Released once only.
        LogFile::writeHeldLines();
    });
    QCOMPARE(withoutTimes(lines).mid(2),
             (QStringList { "I first", "I second", "W held one", "I held two", "I third", "I Closing log file" }));
}

void TestLogFile::dataLocationThatIsAFileFails()
{
    // A plain file stands where the data folder should be, so no log folder can be made beneath
    // it.
    const QString blocker = m_dir->filePath(QStringLiteral("data"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    vutest::LogCapture log;
    QVERIFY(!LogFile::open(blocker, Start));
    // A failed open must leave no trace: no log file object, the same current directory and, as
    // the message below shows, the earlier handler still in place.
    QVERIFY(!logFile);
    QCOMPARE(QDir::currentPath(), m_startDirectory);
    qInfo() << "still captured";
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("still captured")));
}

VU_TEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
