/*
 * Drives the controller through a whole start for each set of arguments and checks what it holds
 * once the log-in dialog is visible. Most cases go through startRunner, which builds the
 * controller in this process; the help and unknown-option cases run the built client instead,
 * because those runs end the process. The cases share the global logLevel, a stored host list and
 * m_runner, so init sets a known state before each case or data row, and cleanup removes the
 * controller afterwards.
 */
#include "app/Runner.h"

#include "base/StyleManager.h"
#include "connection/LogFile.h"
#include "connection/LoginDialog.h"
#include "resources/VuResources.h"
#include "settings/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryFile>

// The command line of the start-up controller, read in-process through the same parser
// the client uses, the help text as the built client prints it, and what the controller
// hands the layers below it as it starts.
class TestRunnerCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void optionsAreRead_data();
    void optionsAreRead();
    void logLevelLineIsWrittenWhateverTheLevel_data();
    void logLevelLineIsWrittenWhateverTheLevel();
    void debugPortOpensTheListener();
    void commandLineHostReplacesTheHostList();
    void helpListsTheOptions();
    void unknownOptionEndsTheProcess();
    void startUpHandsTheUsersSettingsDown();

private:
    // Constructs a controller for these arguments and waits until its command line has
    // been read and the log-in dialog asked for.
    Runner* startRunner(const QStringList& arguments);

    // Owned by the test. startRunner sets it even when it then returns null, so cleanup can still
    // free a controller that never reached its dialog.
    Runner* m_runner = nullptr;
    // Counts calls of the quit function given to the controller; it stays 0 as long as the
    // arguments are accepted.
    int m_quits = 0;
};

void TestRunnerCommandLine::initTestCase()
{
    vuInitResources();
}

void TestRunnerCommandLine::init()
{
    m_quits = 0;
    // Rows without --loglevel expect 1, so a level left by an earlier row must not carry over.
    logLevel = 1;
    // A host list, so that the log-in dialog comes up when no host is given.
    QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
    // Empties the store first, so that campus is the only host whatever was saved there before.
    config.clear();
    config.setValue("campus/host", "campus.example");
    config.setValue("campus/port", 4433);
}

// Qt Test also runs this after a failed check, which returns early from the test function.
void TestRunnerCommandLine::cleanup()
{
    delete m_runner;
    // Cases that start no controller still come through cleanup, and a stale pointer would be
    // deleted twice.
    m_runner = nullptr;
    logLevel = 1;
}

// Returns null if the dialog is not visible within 5 seconds, so callers wrap the call in QVERIFY.
// It overwrites m_runner without deleting it: a case that starts a second controller must delete
// the first itself.
Runner* TestRunnerCommandLine::startRunner(const QStringList& arguments)
{
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    // The first element stands for the program name, as in argv; options are read from the second
    // on.
    m_runner->setArguments(QStringList { "vuclient" } + arguments);
    // qWaitFor keeps the event loop running while it waits. The pointer is tested first because
    // there may be no dialog yet.
    if (!QTest::qWaitFor([this] { return m_runner->loginDialog() && m_runner->loginDialog()->isVisible(); }, 5000))
        return nullptr;
    return m_runner;
}

void TestRunnerCommandLine::optionsAreRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("level");
    QTest::newRow("no arguments: no host, port 0, level 1") << QStringList {} << QString() << 0 << 1;
    QTest::newRow("host and port") << QStringList { "--host", "hub.example", "--port", "4500" } << "hub.example" << 4500
                                   << 1;
    QTest::newRow("host without port gives port 0")
        << QStringList { "--host", "hub.example" } << "hub.example" << 0 << 1;
    QTest::newRow("a port that is not a number gives 0") << QStringList { "--port", "44x" } << QString() << 0 << 1;
    // 70000 does not fit in 16 bits; the result must be 0, not the wrapped value 70000 - 65536 =
    // 4464.
    QTest::newRow("a port above 16 bits gives 0") << QStringList { "--port", "70000" } << QString() << 0 << 1;
    QTest::newRow("option and value joined by an equals sign")
        << QStringList { "--port=4433" } << QString() << 4433 << 1;
    QTest::newRow("log level 0") << QStringList { "--loglevel", "0" } << QString() << 0 << 0;
    // Unreadable text gives 0, not the starting level 1, so it turns debug lines on.
    QTest::newRow("log level that is not a number gives 0")
        << QStringList { "--loglevel", "high" } << QString() << 0 << 0;
    QTest::newRow("log level 9 is taken as given") << QStringList { "--loglevel", "9" } << QString() << 0 << 9;
}

void TestRunnerCommandLine::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, level);
    QVERIFY(startRunner(arguments));
    QCOMPARE(m_runner->commandLineHost(), host);
    QCOMPARE(int(m_runner->commandLinePort()), port);
    QCOMPARE(logLevel, level);
    // No row passes --debugport, so no listener may exist.
    QVERIFY(!m_runner->debugServer());
    QCOMPARE(m_quits, 0);
}

void TestRunnerCommandLine::logLevelLineIsWrittenWhateverTheLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("debugAfter");
    QTest::newRow("level 0 writes the line and every debug line after it") << "0"
                                                                           << "I Log level set to 0" << true;
    QTest::newRow("level 1 writes the line but no debug line") << "1"
                                                               << "I Log level set to 1" << false;
    QTest::newRow("level 9 writes the line and then nothing") << "9"
                                                              << "I Log level set to 9" << false;
    QTest::newRow("a level that is not a number is 0") << "x"
                                                       << "I Log level set to 0" << true;
}

void TestRunnerCommandLine::logLevelLineIsWrittenWhateverTheLevel()
{
    QFETCH(QString, level);
    QFETCH(QString, line);
    QFETCH(bool, debugAfter);
    // Through the client's own log writer, which filters by the level.
    QTemporaryFile file;
    QVERIFY(file.open());
    // The log writer keeps only a pointer to this local file, so it must be reset before the
    // function returns.
    logFile = &file;
    const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    // The result is kept and checked only after the handler and logFile are put back; a QVERIFY
    // here could return with both still pointing at a destroyed file.
    const bool started = startRunner({ "--loglevel", level });
    qDebug() << "after the command line";
    qWarning() << "a warning after the command line";
    qInstallMessageHandler(previous);
    logFile = nullptr;
    QVERIFY(started);

    file.seek(0);
    const QStringList written = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    int setAt = -1;
    // Compares line ends, since a time stamp comes before the level letter. The last match wins,
    // and -1 means the line was never written.
    for (int i = 0; i < written.size(); ++i) {
        if (written.at(i).endsWith(line))
            setAt = i;
    }
    QVERIFY2(setAt >= 0, qPrintable(written.join('\n')));
    const QStringList after = written.mid(setAt + 1);
    // Only lines after the level line count. At level 1 the debug line is dropped and the warning
    // kept; at 9 both are dropped.
    QCOMPARE(after.filter(" D after the command line").size(), debugAfter ? 1 : 0);
    QCOMPARE(after.filter(" W a warning after the command line").size(), level == "9" ? 0 : 1);
}

void TestRunnerCommandLine::debugPortOpensTheListener()
{
    // A port that is free now: taken and given back.
    QTcpServer probe;
    // Port 0 lets the system choose a free port.
    QVERIFY(probe.listen(QHostAddress::Any, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    vutest::LogCapture log;
    // The line looked for below is a debug message, and init left the level at 1.
    logLevel = 0;
    QVERIFY(startRunner({ "--debugport", QString::number(port) }));
    QVERIFY(m_runner->debugServer());
    QVERIFY(m_runner->debugServer()->isListening());
    QCOMPARE(m_runner->debugServer()->serverPort(), port);
    // The listener is bound to the loopback address only, so other machines cannot reach it.
    QCOMPARE(m_runner->debugServer()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(m_runner->debugServer()->parent(), m_runner);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Listening on port %1").arg(port)));
    delete m_runner;
    m_runner = nullptr;

    // Both values must mean no listener. Passed on to QTcpServer, port 0 would open one on a port
    // of the system's choice.
    for (const QString& none : { QStringLiteral("0"), QStringLiteral("debug") }) {
        QVERIFY(startRunner({ "--debugport", none }));
        QVERIFY2(!m_runner->debugServer(), qPrintable(none));
        delete m_runner;
        m_runner = nullptr;
    }
}

void TestRunnerCommandLine::commandLineHostReplacesTheHostList()
{
    QVERIFY(startRunner({ "--host", "hub.example", "--port", "4501" }));
    const HostInfo host = m_runner->loginDialog()->selectedHost();
    // A host from the command line has no name of its own and appears under the fixed name "host",
    // in place of the stored campus entry.
    QCOMPARE(host.name, QStringLiteral("host"));
    QCOMPARE(host.host, QStringLiteral("hub.example"));
    QCOMPARE(host.port, quint16(4501));
}

void TestRunnerCommandLine::helpListsTheOptions()
{
    QProcess client;
    client.start(QStringLiteral(VU_CLIENT_EXECUTABLE), { "--help" });
    QVERIFY(client.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(client.readAllStandardOutput());
    const QStringList lines = help.split('\n');
    // Finds the first line starting with the option and collapses its runs of spaces, so column
    // alignment does not matter. An option that is not listed gives an empty string and fails the
    // comparison.
    auto optionLine = [&lines](const QString& option) {
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(option))
                return line.simplified();
        }
        return QString();
    };
    QVERIFY2(help.contains("Quenmark VU"), qPrintable(help));
    QCOMPARE(optionLine("--host"), QStringLiteral("--host <host> VU host to connect to."));
    QCOMPARE(optionLine("--port"), QStringLiteral("--port <port> VU host port. (Required if host is specified.)"));
    QCOMPARE(optionLine("--debugport"),
             QStringLiteral("--debugport <debugport> Client listening port for VU debug sessions."));
    QCOMPARE(optionLine("--loglevel"), QStringLiteral("--loglevel <loglevel> Log level 0=debug; 1=info"));
    QVERIFY2(optionLine("-h, --help").startsWith("-h, --help"), qPrintable(help));
}

void TestRunnerCommandLine::unknownOptionEndsTheProcess()
{
    QProcess client;
    client.start(QStringLiteral(VU_CLIENT_EXECUTABLE), { "--colour", "blue" });
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 1);
    // The message names the option without its dashes.
    QVERIFY(QString::fromLocal8Bit(client.readAllStandardError()).contains("Unknown option 'colour'"));
}

void TestRunnerCommandLine::startUpHandsTheUsersSettingsDown()
{
    SettingsManager* settings = SettingsManager::instance();
    const SettingsManager::Settings before = SettingsManager::currentSettings();
    // The settings object is shared by the whole process, so the old values go back even if a
    // check fails. The guard runs before cleanup, while the controller still exists.
    const auto restore = qScopeGuard([settings, before] { settings->updateCurrentSettings(before); });
    // Set before the controller is built, so that start-up finds the dark theme already chosen.
    settings->updateCurrentSettings({ QStringLiteral("Default (Dark)"), before.done });

    QVERIFY(startRunner({}));
    // The look starts in the user's theme, and the settings are kept through the
    // controller's menu connection.
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Default (Dark)"));
    QCOMPARE(settings->mainConnection(), m_runner->mainConnection());
}

VU_TEST_MAIN(TestRunnerCommandLine)
#include "tst_runnercommandline.moc"
