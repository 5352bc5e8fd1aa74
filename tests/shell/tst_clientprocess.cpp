#include "peer/PeerCertificates.h"
#include "support/ProcessTable.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

// The built client run as a process of its own, as the README's run starts it: against the
// standalone scripted server, as the user the tests run as, with the web engine's sandbox
// variable taken out of its environment (or set, as scripts/run.sh sets it for root). A
// driver loaded into the client as a Qt plugin (tests/shell/clientdriver) plays the
// user's hands and says on the client's standard output what the windows show.
class TestClientProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void logsInStaysUpAndOpensTheWebPage_data();
    void logsInStaysUpAndOpensTheWebPage();

private:
    bool startServer(quint16* port);
    // The client's lines that begin with "driver: ", without that.
    QStringList driverLines() const;
    bool driverSaid(const QString& line) const { return driverLines().contains(line); }
    QString diagnostics() const;

    QScopedPointer<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_client;
    QByteArray m_serverOutput;
    QByteArray m_clientOutput;
    QByteArray m_clientErrors;
};

namespace {

// A loaded machine may take long to start a sanitized client and its web engine.
constexpr int StartTimeoutMs = 120000;
// How long the client must stay up with nothing happening.
constexpr int StayUpMs = 10000;
// How long it must stay up once the web page shows what it shows.
constexpr int StayUpAfterPageMs = 5000;

const char* const SandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";

// The web engine's helper processes that the process started (the kernel keeps the first
// 15 characters of a command's name).
int webEngineHelpers(qint64 parent)
{
    return vutest::childrenNamed(parent, QStringLiteral("QtWebEngineProcess").left(15)).size();
}

} // namespace

void TestClientProcess::initTestCase()
{
    QVERIFY(PeerCertificates::ensure());
    QVERIFY2(QFileInfo(QStringLiteral(VU_CLIENT_EXECUTABLE)).isExecutable(), VU_CLIENT_EXECUTABLE);
    QVERIFY2(QFileInfo(QStringLiteral(VU_STANDALONE_PEER)).isExecutable(), VU_STANDALONE_PEER);
    QVERIFY2(QDir(QStringLiteral(VU_DRIVER_PLUGIN_ROOT "/generic")).exists(), VU_DRIVER_PLUGIN_ROOT);
}

void TestClientProcess::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << diagnostics();
    for (std::unique_ptr<QProcess>* process : { &m_client, &m_server }) {
        if (*process) {
            (*process)->kill();
            (*process)->waitForFinished(10000);
            process->reset();
        }
    }
    m_dir.reset();
    m_serverOutput.clear();
    m_clientOutput.clear();
    m_clientErrors.clear();
}

QString TestClientProcess::diagnostics() const
{
    QString text = QStringLiteral("scripted server said:\n") + QString::fromLocal8Bit(m_serverOutput)
        + QStringLiteral("client said:\n") + QString::fromLocal8Bit(m_clientOutput)
        + QStringLiteral("client's standard error (last lines):\n");
    const QList<QByteArray> errors = m_clientErrors.split('\n');
    for (int i = qMax(0, errors.size() - 30); i < errors.size(); ++i)
        text += QString::fromLocal8Bit(errors.at(i)) + QLatin1Char('\n');
    return text;
}

QStringList TestClientProcess::driverLines() const
{
    QStringList lines;
    for (const QByteArray& line : m_clientOutput.split('\n')) {
        if (line.startsWith("driver: "))
            lines << QString::fromUtf8(line.mid(8));
    }
    return lines;
}

bool TestClientProcess::startServer(quint16* port)
{
    m_server = std::make_unique<QProcess>();
    connect(m_server.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_serverOutput += m_server->readAllStandardOutput(); });
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->start(QStringLiteral(VU_STANDALONE_PEER),
                    { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--files"),
                      m_dir->filePath(QStringLiteral("files.dat")) });
    if (!m_server->waitForStarted(StartTimeoutMs))
        return false;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1 port (\\d+)"));
    *port = 0;
    return QTest::qWaitFor(
               [&] {
                   const QRegularExpressionMatch match = listening.match(QString::fromLatin1(m_serverOutput));
                   *port = match.hasMatch() ? match.captured(1).toUShort() : 0;
                   return *port != 0 || m_server->state() == QProcess::NotRunning;
               },
               StartTimeoutMs)
        && *port != 0;
}

void TestClientProcess::logsInStaysUpAndOpensTheWebPage_data()
{
    QTest::addColumn<bool>("sandboxSwitchedOff");
    QTest::newRow("the sandbox variable taken out") << false;
    QTest::newRow("the sandbox switched off as the run script does for root") << true;
}

void TestClientProcess::logsInStaysUpAndOpensTheWebPage()
{
    QFETCH(bool, sandboxSwitchedOff);
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    quint16 port = 0;
    QVERIFY2(startServer(&port), m_serverOutput.constData());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(SandboxVariable));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (sandboxSwitchedOff)
        env.insert(QString::fromLatin1(SandboxVariable), QStringLiteral("1"));
    for (const char* name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString folder = m_dir->filePath(QString::fromLatin1(name).toLower());
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("system")));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VU_DRIVER_PLUGIN_ROOT));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("vuclientdriver"));
    // The client loads the web engine after it has started (the web pages' library), so
    // the engine's thread-local storage is allocated as threads run. The sanitizer's leak
    // check at exit misreads that storage for a thread that is ending as the process ends
    // and then fails on its own ("Tracer caught signal 11", in about a third of runs), which
    // says nothing of the client. Here the leak check is left out of the client's process;
    // the tests that run the same code in process keep it.
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral(":detect_leaks=0"));

    m_client = std::make_unique<QProcess>();
    m_client->setProcessEnvironment(env);
    connect(m_client.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_clientOutput += m_client->readAllStandardOutput(); });
    connect(m_client.get(), &QProcess::readyReadStandardError, this,
            [this] { m_clientErrors += m_client->readAllStandardError(); });
    QSignalSpy ended(m_client.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    // As the README's run starts it: by a path relative to the folder the build is in.
    const QFileInfo client(QStringLiteral(VU_CLIENT_EXECUTABLE));
    m_client->setWorkingDirectory(client.absolutePath() + QStringLiteral("/.."));
    m_client->start(
        client.dir().dirName() + QLatin1Char('/') + client.fileName(),
        { QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port) });
    QVERIFY(m_client->waitForStarted(StartTimeoutMs));
    const qint64 pid = m_client->processId();

    QTRY_VERIFY_WITH_TIMEOUT(driverSaid(QStringLiteral("home page shown")) || !ended.isEmpty(), StartTimeoutMs);
    QVERIFY(ended.isEmpty());
    QVERIFY(m_serverOutput.contains("logged in: newcomer"));
    QVERIFY(driverSaid(QStringLiteral("accepting the certificate")));
    // No web page yet, so no web engine: its helper processes have not started.
    QCOMPARE(webEngineHelpers(pid), 0);
    QVERIFY(!ended.wait(StayUpMs));
    QCOMPARE(webEngineHelpers(pid), 0);

    m_client->write("open Student Portal (web page)\n");
    const bool engineRefuses = ::geteuid() == 0 && !sandboxSwitchedOff;
    const QString message = QStringLiteral("web page message: ");
    if (engineRefuses) {
        QTRY_VERIFY_WITH_TIMEOUT(!driverLines().filter(message).isEmpty() || !ended.isEmpty(), StartTimeoutMs);
        const QString shown = driverLines().filter(message).first();
        QVERIFY2(shown.contains(QStringLiteral("The client runs as root")), qPrintable(shown));
        // The client works in its own folder: the command names it by its whole path.
        const QString command = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1 %1 --host 127.0.0.1 --port %2")
                                    .arg(client.absoluteFilePath())
                                    .arg(port);
        QVERIFY2(shown.contains(command), qPrintable(shown));
        QCOMPARE(webEngineHelpers(pid), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(driverSaid(QStringLiteral("web page title: Peer Web Page")) || !ended.isEmpty(),
                                 StartTimeoutMs);
        QVERIFY(driverLines().filter(message).isEmpty());
        QVERIFY(webEngineHelpers(pid) > 0);
    }
    QVERIFY(!ended.wait(StayUpAfterPageMs));
    QVERIFY(!m_clientErrors.contains("Running as root without --no-sandbox"));

    // Closing the main window ends the client, its web page with it, cleanly.
    m_client->write("close\n");
    QVERIFY(ended.wait(StartTimeoutMs));
    QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_client->exitCode(), 0);
    QVERIFY(!m_clientErrors.contains("Release of profile requested but WebEnginePage still not deleted"));
}

VU_TEST_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
