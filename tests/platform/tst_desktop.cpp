/*
 * Checks how Desktop hands files, programs and addresses to the system. init() routes file, http
 * and https URLs into m_catcher, and a test can set a program starter that takes the place of a
 * real start, so what would be opened or run can be read back. Both hooks apply to the whole
 * process, so cleanup() removes them after each test. Without a starter, startDetached() with a
 * program name tries a real start, which the tests of the working directory and of the missing
 * program rely on.
 */
#include "platform/Desktop.h"

#include "support/TestMain.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using vutest::UrlCatcher;

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileWithoutProgramGoesToTheDefaultHandler();
    void nothingToStartIsRefused();
    void namedProgramGetsArgumentsThenFile_data();
    void namedProgramGetsArgumentsThenFile();
    void namedProgramReallyRunsInItsWorkingDirectory();
    void missingProgramIsReported();
    void addressGoesToTheBrowser_data();
    void addressGoesToTheBrowser();
    void onlyNetworkAddressesAreNetworkAddresses_data();
    void onlyNetworkAddressesAreNetworkAddresses();

private:
    UrlCatcher m_catcher;
};

void TestDesktop::init()
{
    m_catcher.urls.clear();
    // Qt calls the handler by its slot name, so "open" must match a slot of the catcher. The
    // schemes here and in cleanup() have to stay the same, or a handler would remain registered.
    for (const QString& scheme : { QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https") })
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
}

void TestDesktop::cleanup()
{
    for (const QString& scheme : { QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https") })
        QDesktopServices::unsetUrlHandler(scheme);
    Desktop::setProgramStarter({});
}

void TestDesktop::fileWithoutProgramGoesToTheDefaultHandler()
{
    bool hookCalled = false;
    // The hook would answer true as well, so success alone does not tell which way the file went;
    // hookCalled does.
    Desktop::setProgramStarter([&](const QString&, const QStringList&, const QString&) { return hookCalled = true; });
    // Nothing creates this file: only the URL made from its path is compared. The blanks in the
    // name check that the path arrives whole.
    const QString path = QDir::tempPath() + QStringLiteral("/updates/vu installer 1.9.1.run");
    QVERIFY(Desktop::startDetached(path));
    QCOMPARE(m_catcher.urls, QList<QUrl> { QUrl::fromLocalFile(path) });
    QVERIFY(!hookCalled);
}

void TestDesktop::nothingToStartIsRefused()
{
    // No file and no program leaves nothing to do; a program without a file is still a valid
    // start, as the "-x" row below shows.
    QVERIFY(!Desktop::startDetached(QString()));
    QVERIFY(m_catcher.urls.isEmpty());
}

void TestDesktop::namedProgramGetsArgumentsThenFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no arguments") << QStringList() << QStringLiteral("/tmp/vu-a1-report.txt") << QString()
                                  << QStringList { QStringLiteral("/tmp/vu-a1-report.txt") };
    QTest::newRow("arguments come before the file")
        << QStringList { QStringLiteral("-n"), QStringLiteral("--wrap") } << QStringLiteral("/tmp/r.txt")
        << QStringLiteral("/tmp")
        << QStringList { QStringLiteral("-n"), QStringLiteral("--wrap"), QStringLiteral("/tmp/r.txt") };
    // An empty file must not be appended: the program gets {"-x"}, not {"-x", ""}.
    QTest::newRow("a program alone gets no empty argument")
        << QStringList { QStringLiteral("-x") } << QString() << QString() << QStringList { QStringLiteral("-x") };
}

void TestDesktop::namedProgramGetsArgumentsThenFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(QStringList, expected);
    QStringList seen;
    QString seenProgram;
    QString seenDirectory;
    // Records the call and claims success, so the program named below need not exist.
    Desktop::setProgramStarter([&](const QString& program, const QStringList& args, const QString& dir) {
        seenProgram = program;
        seen = args;
        seenDirectory = dir;
        return true;
    });
    QVERIFY(Desktop::startDetached(file, QStringLiteral("/opt/viewer/bin/view"), arguments, directory));
    QCOMPARE(seenProgram, QStringLiteral("/opt/viewer/bin/view"));
    QCOMPARE(seen, expected);
    QCOMPARE(seenDirectory, directory);
    QVERIFY(m_catcher.urls.isEmpty());
}

void TestDesktop::namedProgramReallyRunsInItsWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The shell names its first operand $0: here, the file handed over.
    const QStringList arguments { QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" > \"$PWD/started.txt\"") };
    QVERIFY(Desktop::startDetached(QStringLiteral("a file name.txt"), QStringLiteral("sh"), arguments, dir.path()));
    // Opens the file anew at each poll. A file that is not there yet, or that the shell has
    // created but not yet written, reads as empty, so the wait below goes on.
    const auto written = [&dir] {
        QFile file(dir.filePath(QStringLiteral("started.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(written(), QStringLiteral("a file name.txt"), 10000);
}

void TestDesktop::missingProgramIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name inside a fresh temporary directory cannot exist, so the start has to fail and the
    // failure has to reach the caller.
    QVERIFY(!Desktop::startDetached(QStringLiteral("x.txt"), dir.filePath(QStringLiteral("no-such-program"))));
}

void TestDesktop::addressGoesToTheBrowser_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("https address with query and fragment")
        << QUrl(QStringLiteral("https://example.org/reports?term=2026&x=%20y#top"));
    QTest::newRow("plain http address") << QUrl(QStringLiteral("http://localhost:8080/"));
}

void TestDesktop::addressGoesToTheBrowser()
{
    QFETCH(QUrl, url);
    QVERIFY(Desktop::openUrl(url));
    // Comparing the whole list also proves that the address was opened once, with its query, its
    // escaped blank and its fragment intact.
    QCOMPARE(m_catcher.urls, QList<QUrl> { url });
}

void TestDesktop::onlyNetworkAddressesAreNetworkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("network");
    QTest::newRow("https") << "https://portal.example.edu/grades?term=2" << true;
    QTest::newRow("http on the loopback") << "http://127.0.0.1:8080/" << true;
    QTest::newRow("ftp") << "ftp://files.example.edu/pub/forms.pdf" << true;
    QTest::newRow("sftp") << "sftp://files.example.edu/home/alice" << true;
    QTest::newRow("mail") << "mailto:registrar@example.edu" << true;
    // QUrl turns the scheme into lower case while parsing, so capitals change neither this answer
    // nor the one for FILE below.
    QTest::newRow("the scheme in capitals") << "HTTPS://portal.example.edu/" << true;
    QTest::newRow("a file") << "file:///etc/passwd" << false;
    QTest::newRow("a file in capitals") << "FILE:///usr/bin/xterm" << false;
    // Still a file, although the URL names a host.
    QTest::newRow("a file on a host") << "file://fileserver/share/run.sh" << false;
    QTest::newRow("a path, no scheme") << "/usr/bin/xterm" << false;
    QTest::newRow("a relative path") << "run.sh" << false;
    // Being no file is not enough: a scheme that is not known as a network one is answered with
    // false.
    QTest::newRow("a local program's own scheme") << "x-launcher:open?cmd=sh" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDesktop::onlyNetworkAddressesAreNetworkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, network);
    // "run.sh" and "/usr/bin/xterm" parse to URLs with an empty scheme, which must count as not
    // network.
    QCOMPARE(Desktop::isNetworkAddress(QUrl(address, QUrl::TolerantMode)), network);
}

VU_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
