#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUuid>

// Runs the real client executable. Its data, user settings and system-wide settings folders
// are all given through the XDG variables: Qt takes the first folder of XDG_CONFIG_DIRS for
// the system scope, so no run writes the machine's own. Where user and mount namespaces
// are available, a folder of the test is also mounted over the default system settings
// folder for the run, so that even a Qt that ignored the variable would write there.
// The client is asked for its command-line help, so that every run ends by itself once
// start-up is done, with nobody to answer the log-in dialog.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runWritesOneLogFileWithBannerAndIdentifiers();
    void secondRunKeepsIdentifiersAndAnotherUserGetsItsOwn();
    void unwritableSystemSettingsLeaveTheNullIdentifier();
    void unwritableLogFolderEndsTheProcess();
    void unopenableLogFileEndsTheProcess();
    void logLinesComeInTheirOrder();
    void everyLineIsOnDiskAsItIsWritten();

private:
    struct Run
    {
        int exitCode = -100;
        QByteArray standardOutput;
        QByteArray standardError;
        QString logPath;
        QStringList texts; // the log's lines without their time stamps
    };
    Run runClient(const QString& configHome = QStringLiteral("config"));
    // Starts the client with these arguments and the test's folders, without waiting.
    void startClient(QProcess& process, const QStringList& arguments);
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QString dataHome() const { return path(QStringLiteral("data")); }
    QString logDir() const { return dataHome() + QStringLiteral("/Quenmark/logs"); }

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_client;
    // Stands in for the system settings folder of the runs.
    QString m_systemSettings;
    // Whether runs get a mount namespace with m_systemSettings over the default folder.
    bool m_fenced = false;
};

namespace {

const QString UuidPattern = QStringLiteral("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}");
const QString SystemSettingsFolder = QStringLiteral("/etc/xdg");

// How long one run may take; it normally ends within a second or two.
const int RunTimeoutMs = 30000;

QString loggedUuid(const QStringList& texts, const QString& label)
{
    const QRegularExpression form(
        QStringLiteral("^I %1 \"(%2)\"$").arg(QRegularExpression::escape(label), UuidPattern));
    for (const QString& text : texts) {
        const QRegularExpressionMatch m = form.match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

QStringList logNames(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("vulog_*.txt") }, QDir::Files, QDir::Name);
}

// Runs the program in a new user and mount namespace with the folder over the system
// settings folder; the arguments of unshare itself come first.
QStringList isolated(const QString& settingsFolder, const QStringList& command)
{
    return QStringList { QStringLiteral("--user"),
                         QStringLiteral("--map-root-user"),
                         QStringLiteral("--mount"),
                         QStringLiteral("sh"),
                         QStringLiteral("-c"),
                         QStringLiteral("mount --bind \"$0\" %1 && exec \"$@\"").arg(SystemSettingsFolder),
                         settingsFolder }
    + command;
}

} // namespace

void TestStartup::initTestCase()
{
    m_client = QStringLiteral(VU_CLIENT_EXECUTABLE);
    QVERIFY2(QFileInfo(m_client).isExecutable(), qPrintable(m_client));

    // The namespace is a second fence only: containers often refuse it.
    QTemporaryDir probe;
    QProcess process;
    process.start(QStringLiteral("unshare"), isolated(probe.path(), { QStringLiteral("true") }));
    m_fenced = process.waitForFinished(RunTimeoutMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!m_fenced) {
        process.kill();
        process.waitForFinished(5000);
        qInfo("user and mount namespaces are not available: the system settings folder is moved by XDG_CONFIG_DIRS "
              "alone");
    }
}

void TestStartup::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_systemSettings = path(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(m_systemSettings));
}

void TestStartup::cleanup()
{
    m_dir.reset();
}

void TestStartup::startClient(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_systemSettings);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    const QStringList command = QStringList { m_client } + arguments;
    if (m_fenced)
        process.start(QStringLiteral("unshare"), isolated(m_systemSettings, command));
    else
        process.start(command.first(), command.mid(1));
}

TestStartup::Run TestStartup::runClient(const QString& configHome)
{
    Run run;
    const QStringList before = logNames(logDir());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(configHome));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_systemSettings);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    const QStringList command { m_client, QStringLiteral("--help") };
    if (m_fenced)
        process.start(QStringLiteral("unshare"), isolated(m_systemSettings, command));
    else
        process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(RunTimeoutMs)) {
        qWarning("the client did not end within %d ms", RunTimeoutMs);
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -99;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();

    QStringList added = logNames(logDir());
    for (const QString& name : before)
        added.removeOne(name);
    if (added.size() != 1)
        return run;
    run.logPath = logDir() + QLatin1Char('/') + added.first();
    QFile file(run.logPath);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} ([DIW!X] .*)$"));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        run.texts << (m.hasMatch() ? m.captured(1) : QStringLiteral("<bad line> ") + text);
    }
    // The last line ends with a line feed, so the split leaves an empty piece.
    if (!run.texts.isEmpty() && run.texts.last() == QStringLiteral("<bad line> "))
        run.texts.removeLast();
    return run;
}

void TestStartup::runWritesOneLogFileWithBannerAndIdentifiers()
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    const Run run = runClient();
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.logPath.isEmpty(), "one new log file");
    QCOMPARE(logNames(logDir()).size(), 1);

    const QString name = QFileInfo(run.logPath).fileName();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^vulog_(\\d{8}_\\d{6})\\.txt$")).match(name);
    QVERIFY2(m.hasMatch(), qPrintable(name));
    const QDateTime started = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_hhmmss"));
    QVERIFY2(started >= before && started <= after, qPrintable(name));

    const QStringList& t = run.texts;
    QVERIFY2(t.size() >= 6, qPrintable(t.join(QLatin1Char('\n'))));
    QCOMPARE(t.filter(QStringLiteral("<bad line>")), QStringList());
    QCOMPARE(t.at(0), QStringLiteral("I Quenmark RO zazeva v1.9.0-285  starting log file \"%1\"").arg(run.logPath));
    QVERIFY2(QRegularExpression(QStringLiteral("^I Host CPU: \".+\"  kernelType: \".+\"  kernelVersion: \".*\"$"))
                 .match(t.at(1))
                 .hasMatch(),
             qPrintable(t.at(1)));
    QCOMPARE(t.at(2), QStringLiteral("I Generating system UUID"));
    QCOMPARE(t.at(3), QStringLiteral("I Generating user UUID"));
    const QString system = loggedUuid(t, QStringLiteral("systemUUID:"));
    const QString user = loggedUuid(t, QStringLiteral("  userUUID:"));
    QCOMPARE(t.at(4), QStringLiteral("I systemUUID: \"%1\"").arg(system));
    QCOMPARE(t.at(5), QStringLiteral("I   userUUID: \"%1\"").arg(user));
    QVERIFY(system != user);
    // Messages go to the log, not to the terminal.
    QCOMPARE(run.standardError, QByteArray());

    // The identifiers are where the next run will look for them.
    QSettings stored(m_systemSettings + QStringLiteral("/Quenmark/Quenmark VU.conf"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("systemID")).toString(), system);
    QSettings storedUser(path(QStringLiteral("config/Quenmark/Quenmark VU.conf")), QSettings::IniFormat);
    QCOMPARE(storedUser.value(QStringLiteral("userID")).toString(), user);
}

void TestStartup::secondRunKeepsIdentifiersAndAnotherUserGetsItsOwn()
{
    const Run first = runClient();
    QCOMPARE(first.exitCode, 0);
    const Run second = runClient();
    QCOMPARE(second.exitCode, 0);
    QVERIFY(!second.logPath.isEmpty());
    QVERIFY(second.logPath != first.logPath);
    QCOMPARE(logNames(logDir()).size(), 2);

    const QString system = loggedUuid(first.texts, QStringLiteral("systemUUID:"));
    const QString user = loggedUuid(first.texts, QStringLiteral("  userUUID:"));
    QVERIFY(!system.isEmpty());
    QVERIFY(!user.isEmpty());
    QCOMPARE(loggedUuid(second.texts, QStringLiteral("systemUUID:")), system);
    QCOMPARE(loggedUuid(second.texts, QStringLiteral("  userUUID:")), user);
    QCOMPARE(second.texts.filter(QStringLiteral("Generating")), QStringList());

    const Run other = runClient(QStringLiteral("otheruser"));
    QCOMPARE(other.exitCode, 0);
    QCOMPARE(loggedUuid(other.texts, QStringLiteral("systemUUID:")), system);
    const QString otherUser = loggedUuid(other.texts, QStringLiteral("  userUUID:"));
    QVERIFY(!otherUser.isEmpty());
    QVERIFY(otherUser != user);
    QCOMPARE(other.texts.filter(QStringLiteral("Generating")),
             QStringList { QStringLiteral("I Generating user UUID") });
}

void TestStartup::unwritableSystemSettingsLeaveTheNullIdentifier()
{
    // A regular file where the client's folder in the system settings should be: even
    // root cannot create the store beneath it.
    {
        QFile file(m_systemSettings + QStringLiteral("/Quenmark"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Every run says so, and the hub is sent the null identifier rather than a new one.
    const QString notStored = QStringLiteral("I Could not save system UUID. System settings are not writable.");
    QString user;
    for (int run = 0; run < 2; ++run) {
        const Run client = runClient();
        QCOMPARE(client.exitCode, 0);
        QCOMPARE(client.texts.filter(QStringLiteral("system UUID")), QStringList { notStored });
        QCOMPARE(loggedUuid(client.texts, QStringLiteral("systemUUID:")), QUuid().toString());
        const QString thisUser = loggedUuid(client.texts, QStringLiteral("  userUUID:"));
        QVERIFY(!thisUser.isEmpty());
        if (run == 0)
            user = thisUser;
        QCOMPARE(thisUser, user);
    }
    QVERIFY(QFileInfo(m_systemSettings + QStringLiteral("/Quenmark")).isFile());
}

void TestStartup::unwritableLogFolderEndsTheProcess()
{
    // A regular file where the folder "Quenmark" should be.
    QVERIFY(QDir().mkpath(dataHome()));
    {
        QFile file(dataHome() + QStringLiteral("/Quenmark"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Run run = runClient();
    QCOMPARE(run.exitCode, 255); // -1 as the exit status sees it
    QCOMPARE(QString::fromLocal8Bit(run.standardOutput),
             QStringLiteral("Unable to create log directory %1/Quenmark/logs\n").arg(dataHome()));
    QVERIFY(run.logPath.isEmpty());
    // Nothing after the log: no settings were touched.
    QVERIFY(!QFile::exists(path(QStringLiteral("config/Quenmark"))));
    QVERIFY(!QFile::exists(m_systemSettings + QStringLiteral("/Quenmark")));
}

void TestStartup::unopenableLogFileEndsTheProcess()
{
    // Every name the next two minutes can give is a link into a folder that does not
    // exist: no file of that name exists, and none can be created.
    QVERIFY(QDir().mkpath(logDir()));
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -2; s < 120; ++s) {
        const QString name
            = QStringLiteral("vulog_%1.txt").arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd_hhmmss")));
        QVERIFY(QFile::link(path(QStringLiteral("missing/log.txt")), logDir() + QLatin1Char('/') + name));
    }

    const Run run = runClient();
    QCOMPARE(run.exitCode, 255);
    const QString out = QString::fromLocal8Bit(run.standardOutput);
    const QRegularExpression text(QStringLiteral("^Unable to open log file %1/vulog_\\d{8}_\\d{6}\\.txt\n$")
                                      .arg(QRegularExpression::escape(logDir())));
    QVERIFY2(text.match(out).hasMatch(), qPrintable(out));
    QVERIFY(!QFile::exists(path(QStringLiteral("missing"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("config/Quenmark"))));
}

namespace {

// The lines every start writes up to its command line, in their order, after the two banner
// lines, once the identifiers exist: patterns, each for one whole line.
QStringList startUpLines(const QString& dataHome, const QString& clientFolder)
{
    const auto quoted
        = [](const QString& text) { return QRegularExpression::escape(QStringLiteral("\"%1\"").arg(text)); };
    return { QStringLiteral("I systemUUID: \"%1\"").arg(UuidPattern),
             QStringLiteral("I   userUUID: \"%1\"").arg(UuidPattern),
             // The library is there: its version, not an empty text.
             QStringLiteral("I SSL version use for run-time:  ") + quoted(QSslSocket::sslLibraryVersionString()),
             QStringLiteral("I Library paths: \\(.*") + quoted(clientFolder) + QStringLiteral("\\)"),
             QStringLiteral("I Icon Directory: ")
                 + quoted(dataHome + QStringLiteral("/Quenmark/Quenmark VU/iconcache")),
             QStringLiteral("I Reading theme file: ") + quoted(QStringLiteral(":/themes.json")),
             QStringLiteral("I   Loading theme ") + quoted(QStringLiteral("Default (Light)")),
             QStringLiteral("I   Loading theme ") + quoted(QStringLiteral("Default (Dark)")),
             QStringLiteral("I   Loading theme ") + quoted(QStringLiteral("High Contrast")) };
}

// Each text matches the pattern in its place; the first that does not, or an empty text.
QString firstMismatch(const QStringList& texts, const QStringList& patterns)
{
    for (int i = 0; i < patterns.size(); ++i) {
        const QString text = i < texts.size() ? texts.at(i) : QStringLiteral("<no line>");
        if (!QRegularExpression(QStringLiteral("^") + patterns.at(i) + QStringLiteral("$")).match(text).hasMatch())
            return QStringLiteral("line %1: \"%2\" is not /%3/").arg(i).arg(text, patterns.at(i));
    }
    return QString();
}

} // namespace

void TestStartup::logLinesComeInTheirOrder()
{
    // The second start: the identifiers are there, so no line says they were made.
    QCOMPARE(runClient().exitCode, 0);
    const Run run = runClient();
    QCOMPARE(run.exitCode, 0);
    const QStringList expected = startUpLines(dataHome(), QFileInfo(m_client).absolutePath());
    QCOMPARE(run.texts.size(), 2 + expected.size());
    QCOMPARE(firstMismatch(run.texts.mid(2), expected), QString());
}

void TestStartup::everyLineIsOnDiskAsItIsWritten()
{
    QCOMPARE(runClient().exitCode, 0);
    const QStringList before = logNames(logDir());
    // Given a host, the client waits at its log-in dialog: what it has logged so far must be
    // in the file while it runs, and stay there when it is killed.
    QProcess client;
    startClient(
        client,
        { QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("4433") });
    QVERIFY(client.waitForStarted(RunTimeoutMs));
    QString path;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QStringList added = logNames(logDir());
            for (const QString& name : before)
                added.removeOne(name);
            path = added.size() == 1 ? logDir() + QLatin1Char('/') + added.first() : QString();
            QFile file(path);
            return !path.isEmpty() && file.open(QIODevice::ReadOnly)
                && file.readAll().contains("Loading theme \"High Contrast\"");
        }(),
        RunTimeoutMs);
    QCOMPARE(client.state(), QProcess::Running);
    const auto texts = [&path] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
        // Whole lines only, each ended.
        if (!bytes.endsWith('\n'))
            return QStringList { QStringLiteral("<unended line>") };
        lines.removeLast();
        for (QString& line : lines)
            line = line.mid(24);
        return lines;
    };
    const QStringList whileRunning = texts();
    const QStringList expected = startUpLines(dataHome(), QFileInfo(m_client).absolutePath());
    QVERIFY2(whileRunning.size() >= 2 + expected.size(), qPrintable(whileRunning.join(QLatin1Char('\n'))));
    QCOMPARE(firstMismatch(whileRunning.mid(2), expected), QString());

    client.kill();
    QVERIFY(client.waitForFinished(RunTimeoutMs));
    QCOMPARE(texts().mid(0, whileRunning.size()), whileRunning);
}

VU_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
