#include "support/ProcessTable.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

// The wrapper that gives the X tests a virtual X server must never leave that server, or
// the test under it, running: not when the test ends, and not when the wrapper itself is
// killed (as a test run's time limit does).
class TestXvfbWrapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void serverIsGoneWhenTheWrapperReturns();
    void killingTheWrapperEndsServerAndCommand();
};

namespace {

const QString Wrapper = QStringLiteral(VU_XVFB_WRAPPER);

} // namespace

using vutest::childrenNamed;
using vutest::isGone;

void TestXvfbWrapper::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
}

void TestXvfbWrapper::serverIsGoneWhenTheWrapperReturns()
{
    // The command ends, with a status of its own, once the test has seen the server.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString go = dir.filePath(QStringLiteral("go"));
    QProcess wrapper;
    wrapper.start(QStringLiteral("bash"),
                  { Wrapper, QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.05; done; exit 7"), go });
    QVERIFY(wrapper.waitForStarted(10000));
    QList<qint64> servers;
    QTRY_VERIFY_WITH_TIMEOUT(!(servers = childrenNamed(wrapper.processId(), QStringLiteral("Xvfb"))).isEmpty(), 30000);

    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QVERIFY(wrapper.waitForFinished(30000));
    QCOMPARE(wrapper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wrapper.exitCode(), 7);
    QVERIFY2(isGone(servers.first()), "the server outlived the wrapper");
}

void TestXvfbWrapper::killingTheWrapperEndsServerAndCommand()
{
    QProcess wrapper;
    wrapper.start(QStringLiteral("bash"), { Wrapper, QStringLiteral("sleep"), QStringLiteral("300") });
    QVERIFY(wrapper.waitForStarted(10000));
    const qint64 pid = wrapper.processId();
    QList<qint64> servers;
    QList<qint64> commands;
    QTRY_VERIFY_WITH_TIMEOUT(!(servers = childrenNamed(pid, QStringLiteral("Xvfb"))).isEmpty()
                                 && !(commands = childrenNamed(pid, QStringLiteral("sleep"))).isEmpty(),
                             30000);

    // As a time limit does: no chance to clean up.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(wrapper.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(isGone(servers.first()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(isGone(commands.first()), 10000);
}

VU_TEST_MAIN(TestXvfbWrapper)
#include "tst_xvfbwrapper.moc"
