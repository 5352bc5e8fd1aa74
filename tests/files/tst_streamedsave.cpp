#include "BrowserRig.h"
#include "LocalFiles.h"
#include "ModalScript.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace localfiles;

namespace {

constexpr int Size = 3 * 1024 * 1024;

// The size of a file in folder, other than name, that this process holds open: the
// save's temporary file, which may have no name in the folder until it is committed.
// -1 when there is none.
qint64 sizeOfTheOther(const QString& folder, const QString& name)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = descriptors.filePath(descriptor);
        const QString target = QFile::symLinkTarget(path);
        struct stat status
        {
        };
        if (target.startsWith(folder + QLatin1Char('/')) && QFileInfo(target).fileName() != name
            && stat(QFile::encodeName(path).constData(), &status) == 0)
            return status.st_size;
    }
    return -1;
}

// Runs the event loop pass by pass until the folder holds a second file with bytes in
// it, beside name (see sizeOfTheOther); returns its size, or -1 when none came in time. A paced answer moves
// one piece each pass, so the file is seen while the answer is still arriving.
qint64 partwayFile(const QString& folder, const QString& name)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 size = sizeOfTheOther(folder, name);
        if (size > 0)
            return size;
    }
    return -1;
}

} // namespace

// A save as of a file larger than a few pieces, written while the answer arrives: through
// the scripted hub on loopback TLS, the menu session and the file browser's save.
class TestStreamedSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PeerCertificates::ensure()); }
    void init();
    void cleanup();

    void theFileIsWrittenWhileItArrives();
    void aSaveThatFailsMidwayKeepsTheOldFile_data();
    void aSaveThatFailsMidwayKeepsTheOldFile();
    void savesOfOneNameAnsweredOutOfOrderEachGetTheirFile();

private:
    void saveAs(const QString& remoteName, const QString& target);

    std::unique_ptr<BrowserRig> rig;
    std::unique_ptr<QTemporaryDir> local;
};

void TestStreamedSave::init()
{
    QSettings().clear();
    local = std::make_unique<QTemporaryDir>();
    QVERIFY(local->isValid());
    rig = std::make_unique<BrowserRig>();
    QVERIFY(rig->logIn());
    QVERIFY(rig->openBrowser());
}

void TestStreamedSave::cleanup()
{
    rig.reset();
    local.reset();
}

void TestStreamedSave::saveAs(const QString& remoteName, const QString& target)
{
    // Accepted as chosen, without the dialog's own question about replacing a file.
    const ModalScript::Step chooseTarget = [target](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    };
    ModalScript script({ chooseTarget });
    rig->browser->downloadPrompt(QStringLiteral("/"), remoteName);
    QVERIFY(script.finished());
}

void TestStreamedSave::theFileIsWrittenWhileItArrives()
{
    const QByteArray contents = bytesOf(Size, 'a');
    rig->server->addFile(QStringLiteral("/big.bin"), contents);
    const QString target = local->filePath(QStringLiteral("big.bin"));
    QVERIFY(writeFile(target, "old content"));
    // The answer leaves in pieces, one per pass of the event loop.
    rig->peer->setPaceMenuFrames(64 * 1024);
    saveAs(QStringLiteral("big.bin"), target);

    // Part way through, the bytes so far are in a file of their own beside the target,
    // which keeps its old content until the last byte is written.
    const qint64 partway = partwayFile(local->path(), QStringLiteral("big.bin"));
    QVERIFY2(partway > 0 && partway < Size, qPrintable(QString::number(partway)));
    QCOMPARE(readAll(target), QByteArray("old content"));

    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(local->path()), QStringList({ "big.bin" }), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() == Size, 30000);
    QVERIFY(readAll(target) == contents);
    QVERIFY(rig->failureBoxes().isEmpty());
    QVERIFY(rig->menu()->pendingRequests().isEmpty());
}

void TestStreamedSave::aSaveThatFailsMidwayKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the link is lost part way") << "link";
    QTest::newRow("the disk refuses more part way") << "limit";
}

void TestStreamedSave::aSaveThatFailsMidwayKeepsTheOldFile()
{
    QFETCH(QString, how);
    rig->server->addFile(QStringLiteral("/big.bin"), bytesOf(Size, 'f'));
    const QString target = local->filePath(QStringLiteral("big.bin"));
    QVERIFY(writeFile(target, "old content"));
    rig->peer->setPaceMenuFrames(64 * 1024);

    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    vutest::LogCapture log;
    if (how == QLatin1String("link")) {
        rig->peer->setCutNextMenuFrameAt(Size / 2);
        saveAs(QStringLiteral("big.bin"), target);
        // The menu connection goes with the link, and the browser with it; the save is
        // reported failed by name.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->browser, 30000);
        QTRY_VERIFY(BrowserRig::shownBox(QStringLiteral("Transfer Failed")));
        QMessageBox* report = BrowserRig::shownBox(QStringLiteral("Transfer Failed"));
        QVERIFY2(report->text().contains(QStringLiteral("big.bin")), qPrintable(report->text()));
        report->close();
    } else {
        saveAs(QStringLiteral("big.bin"), target);
        QVERIFY(partwayFile(local->path(), QStringLiteral("big.bin")) > 0);
        // Files of this process may grow only to 1 MiB from here: the write fails part way.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1024 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        QTRY_COMPARE_WITH_TIMEOUT(rig->failureBoxes().size(), 1, 30000);
        setrlimit(RLIMIT_FSIZE, &saved);
        QMessageBox* box = rig->failureBoxes().first();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), QStringLiteral("Could not write file '%1'").arg(target));
        QVERIFY(!box->informativeText().isEmpty());
        QCOMPARE(log.countContaining(QtWarningMsg, "Cannot open file for writing!"), 1);
        QVERIFY(rig->menu()->pendingRequests().isEmpty());
    }
    QCOMPARE(entriesOf(local->path()), QStringList({ "big.bin" }));
    QCOMPARE(readAll(target), QByteArray("old content"));
}

void TestStreamedSave::savesOfOneNameAnsweredOutOfOrderEachGetTheirFile()
{
    const QByteArray contents = bytesOf(Size, 'o');
    rig->server->addFile(QStringLiteral("/big.bin"), contents);
    rig->server->setHoldFileAnswers(true);
    const QString first = local->filePath(QStringLiteral("first.bin"));
    const QString second = local->filePath(QStringLiteral("second.bin"));
    saveAs(QStringLiteral("big.bin"), first);
    saveAs(QStringLiteral("big.bin"), second);
    QTRY_COMPARE(rig->server->heldCount(), 2);
    rig->server->releaseHeld(true);
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(local->path()), QStringList({ "first.bin", "second.bin" }), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(rig->menu()->pendingRequests().isEmpty(), 30000);
    QVERIFY(readAll(first) == contents);
    QVERIFY(readAll(second) == contents);
    QVERIFY(rig->failureBoxes().isEmpty());
}

VU_TEST_MAIN(TestStreamedSave)
#include "tst_streamedsave.moc"
