/*
 * Drives the file browser's transfers from outside: files are placed on a scripted server, the
 * folder is listed again, and a `ModalScript` with the answers is set up before the button is
 * pressed. A transfer is followed through the browser's progress dialog, whose disappearance marks
 * the end of a batch. The results are then read from three places: the requests the server
 * received, the contents of a temporary local folder, and the boxes the user saw. Server answers
 * can be held back, which lets a test act while a file is in flight. `init()` gives each test a
 * new rig, a new folder and empty settings.
 */
#include "BrowserRig.h"
#include "ModalScript.h"
#include "LocalFiles.h"
#include "ViewerFixtures.h"

#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

using Kind = PeerMenuServer::Kind;
using namespace localfiles;
using Step = ModalScript::Step;

namespace {

// The largest size that passes, 8 * 1024 * 1024 bytes. Downloads in a batch and uploads share it;
// a file saved through the save dialog is not bound by it.
constexpr int Limit = 8388608;
// Batches of megabytes under the sanitizers on a loaded machine take their time; a wait
// that passes returns at once.
constexpr int Patience = 20000;

// A key that was never stored reads as an empty string, which `sizePass()` uses to show that no
// folder was remembered.
QString setting(const QString& key)
{
    return QSettings().value(key).toString();
}

// The size given here is only what the listing claims and need not match the contents served. That
// lets a test list a file as too large without producing its bytes, and give it a name that is no
// valid path.
Menu::FileInfoData_FileInfo rawFile(const QString& name, int size)
{
    Menu::FileInfoData_FileInfo entry;
    entry.set_type(Menu::FileInfoData_FileInfo_FileType_FILE);
    entry.set_name(name.toStdString());
    entry.set_date("01/02/2024");
    entry.set_time("10:00:00");
    entry.set_size(size);
    return entry;
}

} // namespace

// Download, save as, view and upload from the file browser against the scripted hub and
// menu server, with temporary local folders.
class TestFileTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchDownloadsEveryFileWhole();
    void sizePass_data();
    void sizePass();
    void clashPass_data();
    void clashPass();
    void abortStillWritesTheFileInFlight();
    void failedDownloadSkippedLeavesTheLocalFile();
    void serverNamesStayInTheChosenFolder();
    void linkMadeDuringTheBatchIsNotWrittenThrough();
    void failedWritesLeaveNoPartialFile_data();
    void failedWritesLeaveNoPartialFile();
    void droppedLinkLeavesNoPartialFile();

    void saveAsGoesToTheSaveDialog();
    void saveAsProposesOnlyAPlainName();
    void saveAsOntoReadOnlyFileAsksNothing();
    void failedSaveAsIsReported();
    void saveAsWriteFailureIsShown();
    void viewHandsOnTheBytes();

    void uploadSendsTheFileIntoItsFolder();
    void uploadChecks_data();
    void uploadChecks();
    void uploadNamesOutsideLatin1_data();
    void uploadNamesOutsideLatin1();
    void uploadRefusesWhatIsNotARegularFile_data();
    void uploadRefusesWhatIsNotARegularFile();
    void skippedUploadErrorCountsItsSize();
    void uploadKeepsItsFolderWhileTheUserMoves();
    void uploadWithoutAFolderDoesNothing();
    void uploadAbortedTooLateIsReportedDone();

    void transferCutByTheLinkIsReportedByName_data();
    void transferCutByTheLinkIsReportedByName();

private:
    // The shown box with this window title (the browser's own may be gone), or null.
    static QMessageBox* shownBox(const QString& title);
    // Lists "/" again and waits for these names.
    bool relist(const QStringList& names);
    // The progress dialog is a child of the browser, so its absence stands for the end. It is
    // equally absent before a batch starts, so wait for this only after the transfer was set off.
    // False when the browser itself is gone.
    bool batchEnded() const { return rig->browser && !rig->browser->findChild<QProgressDialog*>(); }
    // Null when no transfer is running. The browser must still exist.
    QProgressDialog* progress() const { return rig->browser->findChild<QProgressDialog*>(); }
    QStringList downloadRequests() const;
    // Selects the rows and presses Download; the script answers what follows.
    void download(const QStringList& rows);
    void upload();
    // Chooses these local files for an upload and answers the questions that follow in
    // order; each question must show its text, its explanation and its buttons (the first
    // of them the default), with a warning icon and no parent.
    void uploadAnswering(const QStringList& paths, const QStringList& answers, const QList<QStringList>& boxes);

    // Both are replaced by `init()` for every test function and data row, so nothing placed on the
    // server or in the folder carries over.
    std::unique_ptr<BrowserRig> rig;
    std::unique_ptr<QTemporaryDir> local;
};

void TestFileTransfers::initTestCase()
{
    QVERIFY(PeerCertificates::ensure());
}

// A failed check here makes Qt Test skip the test function, so the tests can use the rig and the
// folder without checking them again.
void TestFileTransfers::init()
{
    // The transfers remember their last folders in the settings. Without clearing them, a path
    // stored by an earlier test would satisfy or spoil the checks on "downloadLocation" and
    // "uploadLocation".
    QSettings().clear();
    local = std::make_unique<QTemporaryDir>();
    QVERIFY(local->isValid());
    rig = std::make_unique<BrowserRig>();
    QVERIFY(rig->logIn());
    QVERIFY(rig->openBrowser());
}

void TestFileTransfers::cleanup()
{
    // The rig goes first, so that no browser or server is still at work when the temporary folder
    // is deleted.
    rig.reset();
    local.reset();
    // A report that outlives its browser (the link went under a transfer) is closed.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            widget->close();
    }
}

QMessageBox* TestFileTransfers::shownBox(const QString& title)
{
    return BrowserRig::shownBox(title);
}

// Files added on the server are unknown to the browser until it lists the folder again, and rows
// can be selected only once they are listed. Call this after adding files and before `download()`.
bool TestFileTransfers::relist(const QStringList& names)
{
    rig->browser->refreshData();
    return rig->waitForListing(QStringLiteral("/"), names);
}

// The names are in the order of arrival and cover only what came since the last `clearReceived()`,
// which `download()` calls before it presses the button.
QStringList TestFileTransfers::downloadRequests() const
{
    QStringList names;
    for (const Menu::Envelope& envelope : rig->server->receivedWith(BrowserRig::Download))
        names.append(QString::fromStdString(envelope.filerequest().filename()));
    return names;
}

// Clearing after the selection drops the listing requests of the preparation, so later counts
// start from zero. Create the `ModalScript` before calling this: the click opens modal dialogs and
// does not return until they are answered.
void TestFileTransfers::download(const QStringList& rows)
{
    rig->select(rows);
    rig->server->clearReceived();
    rig->button("buttonDownload")->click();
}

// Like `download()`, this needs its script to exist beforehand, since the files are chosen in a
// modal dialog that the click opens.
void TestFileTransfers::upload()
{
    rig->server->clearReceived();
    rig->button("buttonUpload")->click();
}

// An entry of `boxes` holds the text, the explanation and then the buttons, so index 2 is both the
// first button and the default. A check that fails in here leaves only this helper; callers must
// look at `QTest::currentTestFailed()` before going on.
void TestFileTransfers::uploadAnswering(const QStringList& paths, const QStringList& answers,
                                        const QList<QStringList>& boxes)
{
    QList<Step> steps { ModalScript::chooseMany(paths) };
    for (const QString& answer : answers)
        steps.append(ModalScript::press(answer));
    ModalScript script(steps);
    upload();
    QVERIFY(script.finished());
    // Dialog 0 is the file dialog, so question i is found at i + 1 and there is one dialog more
    // than there are boxes.
    QCOMPARE(script.seen().size(), boxes.size() + 1);
    for (int i = 0; i < boxes.size(); ++i) {
        const ModalScript::Seen& box = script.seen().at(i + 1);
        QCOMPARE(box.text, boxes.at(i).at(0));
        QCOMPARE(box.informativeText, boxes.at(i).at(1));
        QCOMPARE(box.buttons, boxes.at(i).mid(2));
        QCOMPARE(box.defaultButton, boxes.at(i).at(2));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(!box.hasParent);
    }
}

// ---- Download batch ----

void TestFileTransfers::batchDownloadsEveryFileWhole()
{
    // Three sizes matter here: an ordinary one, the largest allowed and zero.
    const QByteArray a = bytesOf(1000, 'a');
    const QByteArray b = bytesOf(Limit, 'b');
    rig->server->addFile(QStringLiteral("/a.txt"), a);
    rig->server->addFile(QStringLiteral("/b.bin"), b);
    rig->server->addFile(QStringLiteral("/empty"), QByteArray());
    QVERIFY(relist({ "a.txt", "b.bin", "empty" }));
    // With the answers held, the batch stops at its first file and the progress dialog can be
    // examined. Exactly one held answer also shows that the next file is not requested until the
    // previous one is done.
    rig->server->setHoldFileAnswers(true);

    vutest::LogCapture log;
    ModalScript script({ ModalScript::choose(local->path()) });
    download({ "a.txt", "b.bin", "empty" });
    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(script.seen().first().className, QStringLiteral("QFileDialog"));
    QCOMPARE(setting("downloadLocation"), local->path());

    // The progress counts bytes: its maximum is the sum of the listed sizes.
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    QVERIFY(progress());
    // The listed sizes are 1000, 8388608 and 0, which gives 8389608.
    QCOMPARE(progress()->maximum(), 1000 + Limit);
    QCOMPARE(progress()->labelText(), QStringLiteral("Downloading Files..."));
    QVERIFY(log.countContaining(QtDebugMsg, "Preparing to download files:") == 1);

    // Holding is switched off before the release, so the answers for the remaining files go out
    // without another step.
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    const int listingsBefore = rig->server->countReceived(BrowserRig::Listing);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QCOMPARE(downloadRequests(), QStringList({ "/a.txt", "/b.bin", "/empty" }));
    QCOMPARE(readAll(local->filePath("a.txt")), a);
    QVERIFY(readAll(local->filePath("b.bin")) == b);
    // An empty file has no bytes to write but must still be created, so its existence is checked
    // apart from its size.
    QVERIFY(QFileInfo::exists(local->filePath("empty")));
    QCOMPARE(QFileInfo(local->filePath("empty")).size(), 0);
    // The exact list of names also shows that no temporary file was left beside the finished ones.
    QCOMPARE(entriesOf(local->path()), QStringList({ "a.txt", "b.bin", "empty" }));
    // The end of the batch lists the folder again.
    QVERIFY(rig->waitForRequests(BrowserRig::Listing, listingsBefore + 1));
}

// Sizes are those in the listing, for files named f0, f1 and so on. An answer is the button to
// press, except for "choose", which picks the folder, and "close", which closes the box. There is
// one button list per question expected, and the last column holds the requests that must reach
// the server.
void TestFileTransfers::sizePass_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QStringList>>("boxButtons");
    QTest::addColumn<QStringList>("fetched");

    QTest::newRow("8 MiB passes and one byte more is asked about, skipped, the rest fetched")
        << QList<int> { Limit, Limit + 1, 10 } << QStringList { "Skip", "choose" }
        << QList<QStringList> { { "Skip", "Abort" } } << QStringList { "/f0", "/f2" };
    // The choice shrinks with what is left: for f0 another file remains, so Skip is offered; once
    // f0 is skipped, f1 is the only one left and skipping it would leave nothing to download, so
    // only Abort remains.
    QTest::newRow("two too large: Skip while two remain, then only Abort")
        << QList<int> { Limit + 1, Limit + 2 } << QStringList { "Skip", "Abort" }
        << QList<QStringList> { { "Skip", "Abort" }, { "Abort" } } << QStringList {};
    QTest::newRow("Abort fetches nothing") << QList<int> { 5, Limit + 1, 6 } << QStringList { "Abort" }
                                           << QList<QStringList> { { "Skip", "Abort" } } << QStringList {};
    QTest::newRow("closing the box fetches nothing") << QList<int> { Limit + 1, 5 } << QStringList { "close" }
                                                     << QList<QStringList> { { "Skip", "Abort" } } << QStringList {};
}

void TestFileTransfers::sizePass()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, boxButtons);
    QFETCH(QStringList, fetched);

    // The listing's sizes are what the pass reads; the contents stay small.
    QStringList names;
    // For the first data row this lists f0 with 8388608 bytes and serves 3, lists f1 with 8388609
    // and serves 4, and lists f2 with 10 and serves 5.
    for (int i = 0; i < sizes.size(); ++i) {
        names.append(QStringLiteral("f%1").arg(i));
        rig->server->addRawEntry(QStringLiteral("/"), rawFile(names.last(), sizes.at(i)), bytesOf(i + 3, 'x'));
    }
    QVERIFY(relist(names));

    QList<Step> steps;
    for (const QString& answer : answers) {
        if (answer == QLatin1String("choose"))
            steps.append(ModalScript::choose(local->path()));
        else if (answer == QLatin1String("close"))
            steps.append(ModalScript::close());
        else
            steps.append(ModalScript::press(answer));
    }
    vutest::LogCapture log;
    ModalScript script(steps);
    download(names);
    QVERIFY(script.finished());

    // The size questions come before the folder dialog, so question i is simply dialog i. In
    // `clashPass()` the folder dialog comes first and the questions start at 1.
    for (int i = 0; i < boxButtons.size(); ++i) {
        const ModalScript::Seen& box = script.seen().at(i);
        QCOMPARE(box.text, QStringLiteral("File Too Large"));
        QVERIFY(box.informativeText.startsWith(QStringLiteral("File 'f")));
        QVERIFY(box.informativeText.endsWith(QStringLiteral("' is too big to download using ZE Durezar.")));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, boxButtons.at(i));
        QCOMPARE(box.defaultButton, boxButtons.at(i).first());
        // The download's size question belongs to the browser.
        QVERIFY(box.hasParent);
    }
    QCOMPARE(log.countContaining(QtInfoMsg, "User trying to download file too large:"), boxButtons.size());
    // The batch ended before the folder dialog was reached, so besides sending no request it must
    // not have stored a folder either.
    if (fetched.isEmpty()) {
        QVERIFY(!progress());
        QVERIFY(downloadRequests().isEmpty());
        QVERIFY(setting("downloadLocation").isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QCOMPARE(downloadRequests(), fetched);
}

// The answers apply to "file" first and "folder" second. Skip is pressed even for the last one, so
// unlike an upload, a download offers it there.
void TestFileTransfers::clashPass_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::addColumn<bool>("fetched");

    QTest::newRow("Overwrite replaces the file")
        << QStringList { "Overwrite", "Skip" } << QByteArray("new-file") << true;
    QTest::newRow("Skip for both sends nothing") << QStringList { "Skip", "Skip" } << QByteArray("old") << false;
    QTest::newRow("Abort sends nothing") << QStringList { "Abort" } << QByteArray("old") << false;
}

void TestFileTransfers::clashPass()
{
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, expectedFile);
    QFETCH(bool, fetched);

    rig->server->addFile(QStringLiteral("/file"), "new-file");
    rig->server->addFile(QStringLiteral("/folder"), "new-folder");
    QVERIFY(relist({ "file", "folder" }));
    QVERIFY(writeFile(local->filePath("file"), "old"));
    // A local folder named like a server file clashes as a file does.
    QVERIFY(QDir(local->path()).mkdir(QStringLiteral("folder")));

    // The folder has to be chosen before names can clash, so this dialog comes ahead of the
    // questions.
    QList<Step> steps { ModalScript::choose(local->path()) };
    for (const QString& answer : answers)
        steps.append(ModalScript::press(answer));
    vutest::LogCapture log;
    ModalScript script(steps);
    download({ "file", "folder" });
    QVERIFY(script.finished());
    const ModalScript::Seen& box = script.seen().at(1);
    QCOMPARE(box.text, QStringLiteral("File Name Exists"));
    QCOMPARE(box.informativeText, QStringLiteral("Local filename 'file' already exists."));
    QCOMPARE(box.buttons, QStringList({ "Overwrite", "Skip", "Abort" }));
    QCOMPARE(box.defaultButton, QStringLiteral("Overwrite"));
    QVERIFY(!box.hasParent);
    // Looks at the last question asked. With one answer, Abort, that is dialog 1 about "file";
    // with two answers it is dialog 2 about "folder".
    QCOMPARE(script.seen().at(answers.size()).informativeText,
             QStringLiteral("Local filename '%1' already exists.").arg(answers.size() == 1 ? "file" : "folder"));
    // The folder was stored before the question.
    QCOMPARE(setting("downloadLocation"), local->path());

    // One folder dialog and one question per answer: after Abort, "folder" is not asked about any
    // more.
    QCOMPARE(script.seen().size(), answers.size() + 1);
    if (fetched) {
        QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(local->filePath("file")), expectedFile, Patience);
        QCOMPARE(downloadRequests(), QStringList({ "/file" }));
    } else {
        QVERIFY(!progress());
        QCOMPARE(readAll(local->filePath("file")), expectedFile);
    }
    // The message belongs to skipping everything. After Abort, or when at least one file is
    // fetched, it must be missing.
    QCOMPARE(log.contains(QtDebugMsg, "User skipped all files. Download aborted."),
             answers == QStringList({ "Skip", "Skip" }));
    if (!fetched)
        QVERIFY(downloadRequests().isEmpty());
}

// An abort stops the batch from asking for more files but does not throw away the one already
// requested: it is written whole, and files 2 and 3 are never requested.
void TestFileTransfers::abortStillWritesTheFileInFlight()
{
    rig->server->addFile(QStringLiteral("/1"), "one");
    rig->server->addFile(QStringLiteral("/2"), "two");
    rig->server->addFile(QStringLiteral("/3"), "three");
    QVERIFY(relist({ "1", "2", "3" }));
    rig->server->setHoldFileAnswers(true);
    ModalScript script({ ModalScript::choose(local->path()) });
    download({ "1", "2", "3" });
    // Waits until the server has the first request. An abort pressed earlier could stop the batch
    // before anything is in flight, which is a different case.
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    QVERIFY(vutest::ModalAnswerer::pressButton(progress(), QStringLiteral("Abort")));

    const int listingsBefore = rig->server->countReceived(BrowserRig::Listing);
    // Holding stays switched on. Were the batch to request file 2 in spite of the abort, that
    // answer would be held, the batch would not end and the wait below would time out.
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QCOMPARE(readAll(local->filePath("1")), QByteArray("one"));
    QCOMPARE(entriesOf(local->path()), QStringList({ "1" }));
    QCOMPARE(downloadRequests(), QStringList({ "/1" }));
    // The folder is listed again after an aborted batch too, not only after a complete one.
    QVERIFY(rig->waitForRequests(BrowserRig::Listing, listingsBefore + 1));
}

void TestFileTransfers::failedDownloadSkippedLeavesTheLocalFile()
{
    rig->server->addFile(QStringLiteral("/1"), "one");
    rig->server->addFile(QStringLiteral("/2"), "two");
    QVERIFY(relist({ "1", "2" }));
    QVERIFY(writeFile(local->filePath("2"), "kept"));
    // The failure strikes the first download request that arrives, which is the one for "1".
    rig->server->failNext(Kind::Download, QStringLiteral("Permission denied"));
    // The second file is the one that fails: the first request is answered first.
    rig->server->setHoldFileAnswers(true);
    ModalScript script(
        { ModalScript::choose(local->path()), ModalScript::press("Overwrite"), ModalScript::press("Skip") });
    download({ "1", "2" });
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());
    // Dialog 0 chose the folder and dialog 1 asked about the local "2", since clashes are settled
    // before the first request. The failure box is therefore dialog 2.
    const ModalScript::Seen& box = script.seen().at(2);
    QCOMPARE(box.text, QStringLiteral("Could not download file '1'"));
    QCOMPARE(box.informativeText, QStringLiteral("Permission denied"));
    // "Skip" is offered for the last file of a download too.
    QCOMPARE(box.buttons, QStringList({ "Retry", "Skip", "Abort" }));
    // Skipping the failed file leaves nothing under its name, and the batch goes on to "2", which
    // is replaced as agreed in the clash question.
    QVERIFY(!QFileInfo::exists(local->filePath("1")));
    QCOMPARE(readAll(local->filePath("2")), QByteArray("two"));
}

// Names in a listing come from the server and must not lead a write out of the folder the user
// chose. Each refused name gets its own box, is never requested, and does not stop the files after
// it.
void TestFileTransfers::serverNamesStayInTheChosenFolder()
{
    QTemporaryDir outside;
    // The chosen folder lies inside another temporary one, so a write that climbs out through ".."
    // or the absolute name lands where the test can see it.
    const QString chosen = outside.filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    const QString absolute = outside.filePath(QStringLiteral("absolute"));
    const QStringList unsafe { "..", "../escaped", "a/b", absolute, "." };
    for (const QString& name : unsafe)
        rig->server->addRawEntry(QStringLiteral("/"), rawFile(name, 4), "evil");
    rig->server->addFile(QStringLiteral("/plain"), "good");
    rig->server->addFile(QStringLiteral("/linked"), "through the link");
    // The link points at a file that does not exist. Writing through it would create "target" in
    // the outer folder, which the list of names at the end would reveal.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("target")), QDir(chosen).filePath(QStringLiteral("linked"))));
    QVERIFY(relist(QStringList(unsafe) << "plain"
                                       << "linked"));

    // One OK for each of the five unsafe names and one for the link, which makes seven dialogs
    // with the folder choice.
    QList<Step> steps { ModalScript::choose(chosen) };
    for (int i = 0; i < unsafe.size() + 1; ++i)
        steps.append(ModalScript::press("OK"));
    ModalScript script(steps);
    download(QStringList(unsafe) << "plain"
                                 << "linked");
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());
    QStringList named;
    for (int i = 1; i < script.seen().size(); ++i)
        named.append(script.seen().at(i).text);
    // Both lists are sorted, so the check does not depend on the order in which the browser shows
    // the rows.
    named.sort();
    QStringList expected;
    const QStringList refused = QStringList(unsafe) << "linked";
    for (const QString& name : refused)
        expected.append(QStringLiteral("File '%1' is not written in the chosen folder.").arg(name));
    expected.sort();
    QCOMPARE(named, expected);

    // The refusal comes before the request: the server is asked for the plain file only.
    QCOMPARE(downloadRequests(), QStringList({ "/plain" }));
    QCOMPARE(readAll(QDir(chosen).filePath("plain")), QByteArray("good"));
    QCOMPARE(entriesOf(outside.path()), QStringList({ "chosen" }));
    QCOMPARE(entriesOf(chosen), QStringList({ "linked", "plain" }));
    QVERIFY(QFileInfo(QDir(chosen).filePath("linked")).isSymLink());
}

// Checking the names at the start of the batch is not enough, because the folder can change while
// a file is on its way. The check has to hold again when the file is written, and a refusal at
// that point must not end the batch.
void TestFileTransfers::linkMadeDuringTheBatchIsNotWrittenThrough()
{
    QTemporaryDir outside;
    rig->server->addFile(QStringLiteral("/1"), "one");
    rig->server->addFile(QStringLiteral("/2"), "two");
    rig->server->addFile(QStringLiteral("/3"), "three");
    QVERIFY(relist({ "1", "2", "3" }));
    rig->server->setHoldFileAnswers(true);
    ModalScript script({ ModalScript::choose(local->path()), ModalScript::press("OK") });
    download({ "1", "2", "3" });
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    // Between the checks and the write a link appears under the name.
    QVERIFY(QFile::link(outside.filePath("target"), local->filePath("1")));
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());
    QCOMPARE(script.seen().at(1).text, QStringLiteral("File '1' is not written in the chosen folder."));
    // The batch went on with the other files.
    QCOMPARE(readAll(local->filePath("3")), QByteArray("three"));
    // The link's target was never created, and the link itself was not replaced by a regular file.
    QVERIFY(entriesOf(outside.path()).isEmpty());
    QVERIFY(QFileInfo(local->filePath("1")).isSymLink());
}

// Three places where a write can fail: at the final name, in the middle of the data, and when the
// file is first created.
void TestFileTransfers::failedWritesLeaveNoPartialFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder in the file's place cannot be opened") << "folder";
    QTest::newRow("a write that fails part way is not committed") << "limit";
    QTest::newRow("a read-only folder takes no temporary file") << "readonly";
}

void TestFileTransfers::failedWritesLeaveNoPartialFile()
{
    QFETCH(QString, how);

    // 65536 bytes, far beyond the 1000 that the "limit" case allows, so the failure comes after
    // part of the data could be written.
    const QByteArray contents = bytesOf(64 * 1024, 'w');
    rig->server->addFile(QStringLiteral("/data"), contents);
    rig->server->addFile(QStringLiteral("/other"), "other");
    QVERIFY(relist({ "data", "other" }));
    QList<Step> steps { ModalScript::choose(local->path()) };
    // A folder of that name counts as a clash as well, so all three cases start with the same
    // Overwrite answer.
    if (how == QLatin1String("folder")) {
        QVERIFY(QDir(local->path()).mkdir("data"));
        steps.append(ModalScript::press("Overwrite"));
    } else {
        QVERIFY(writeFile(local->filePath("data"), "old content"));
        steps.append(ModalScript::press("Overwrite"));
    }
    // Retry runs into the same obstacle, so a second failure box follows, and Abort ends the batch
    // there.
    steps.append(ModalScript::press("Retry"));
    steps.append(ModalScript::press("Abort"));
    const QStringList before = entriesOf(local->path());

    // The answer is held so that the obstacle can be put in place after the clash question and
    // before the write.
    rig->server->setHoldFileAnswers(true);
    ModalScript script(steps);
    download({ "data", "other" });
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);

    rlimit saved {};
    std::unique_ptr<vutest::UnwritableFile> locked;
    if (how == QLatin1String("limit")) {
        // Files of this process may grow only to 1000 bytes: the write fails part way.
        std::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past the limit returns an error instead of ending the
        // process. Only the soft limit is lowered; the hard one keeps its value, so the process
        // may raise the soft limit again afterwards without special rights.
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
    } else if (how == QLatin1String("readonly")) {
        locked = std::make_unique<vutest::UnwritableFile>(local->path());
        // Permission bits do not bind the superuser, so whether the lock works is tried and not
        // assumed. Before skipping, the folder's mode is restored and the held answer let go.
        if (!locked->isUnwritable()) {
            locked.reset();
            chmod(QFile::encodeName(local->path()).constData(), 0755);
            rig->server->setHoldFileAnswers(false);
            rig->server->releaseHeld(false);
            QSKIP("this file system cannot make a folder unwritable for this user");
        }
    }
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    // The obstacle must stay until the batch has ended, since Retry writes a second time.
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    // The limit applies to the whole process and would also hit files that later tests write.
    if (how == QLatin1String("limit"))
        setrlimit(RLIMIT_FSIZE, &saved);
    locked.reset();
    chmod(QFile::encodeName(local->path()).constData(), 0755);

    QVERIFY(script.finished());
    const QString path = QDir(local->path()).filePath("data");
    // Dialog 0 is the folder and 1 the clash question; 2 is the first failure and 3 the one after
    // Retry.
    for (int i : { 2, 3 }) {
        QCOMPARE(script.seen().at(i).text, QStringLiteral("Could not write file '%1'").arg(path));
        QVERIFY(!script.seen().at(i).informativeText.isEmpty());
        QCOMPARE(script.seen().at(i).buttons, QStringList({ "Retry", "Skip", "Abort" }));
    }
    // The same names as before the download: neither a partial file nor a temporary one has stayed
    // behind.
    QCOMPARE(entriesOf(local->path()), before);
    if (how != QLatin1String("folder"))
        QCOMPARE(readAll(path), QByteArray("old content"));
    // Abort ended the batch before the second file.
    QCOMPARE(downloadRequests(), QStringList({ "/data" }));
}

// The link breaks while the file is being received. The old local file must survive untouched even
// though the user agreed to overwrite it, because the new contents never became complete.
void TestFileTransfers::droppedLinkLeavesNoPartialFile()
{
    const QByteArray contents = bytesOf(512 * 1024, 'd');
    rig->server->addFile(QStringLiteral("/data"), contents);
    rig->server->addFile(QStringLiteral("/other"), "other");
    QVERIFY(relist({ "data", "other" }));
    QVERIFY(writeFile(local->filePath("data"), "old content"));
    // Set only after the listing has arrived, since it applies to the next frame. The file alone
    // has 524288 bytes, so a cut at 204800 falls inside it.
    rig->peer->setCutNextMenuFrameAt(200 * 1024);
    ModalScript script({ ModalScript::choose(local->path()), ModalScript::press("Overwrite") });
    download({ "data", "other" });
    // The menu connection goes with the link, and the browser with it.
    QTRY_VERIFY_WITH_TIMEOUT(!rig->browser, Patience);
    QCOMPARE(entriesOf(local->path()), QStringList({ "data" }));
    QCOMPARE(readAll(local->filePath("data")), QByteArray("old content"));
}

// ---- Save as and view ----

void TestFileTransfers::saveAsGoesToTheSaveDialog()
{
    // One selected file of any size goes to the save dialog without a size question.
    const QByteArray big = bytesOf(Limit + 5, 's');
    rig->server->addFile(QStringLiteral("/big.bin"), big);
    QVERIFY(relist({ "big.bin" }));
    QTemporaryDir elsewhere;
    // The stored folder differs from the one chosen later, so the test can tell that it is
    // proposed first and replaced by the chosen file's folder afterwards.
    QSettings().setValue("downloadLocation", elsewhere.path());
    const QString target = local->filePath("saved.bin");
    {
        QString proposed;
        // The proposal is read before the target is chosen, because choosing changes the selection
        // and closes the dialog.
        ModalScript script({ [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            proposed = dialog->selectedFiles().value(0);
            ModalScript::choose(target)(modal);
        } });
        download({ "big.bin" });
        QVERIFY(script.finished());
        QCOMPARE(script.seen().size(), 1);
        QCOMPARE(proposed, QDir(elsewhere.path()).filePath("big.bin"));
        // Waits for the full size of 8388613 bytes. There is no progress dialog to wait for as in
        // a batch, so the file itself shows when the save is complete.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() == big.size(), Patience);
        QVERIFY(readAll(target) == big);
        QCOMPARE(entriesOf(local->path()), QStringList({ "saved.bin" }));
        QCOMPARE(setting("downloadLocation"), local->path());
        QCOMPARE(downloadRequests(), QStringList({ "/big.bin" }));
        // A save as does not list the folder again.
        QCOMPARE(rig->server->countReceived(BrowserRig::Listing), 0);
    }

    // The two parts are joined as given.
    rig->server->clearReceived();
    // The earlier script went out of scope with the block above, so just this one is there to
    // answer the second dialog.
    ModalScript again({ ModalScript::choose(local->filePath("other")) });
    rig->browser->downloadPrompt(QStringLiteral("/big"), QStringLiteral(".bin"));
    QVERIFY(rig->waitForRequests(BrowserRig::Download, 1));
    QCOMPARE(downloadRequests(), QStringList({ "/big.bin" }));
}

// The name offered to the user comes from the server. Whatever it contains, the dialog must open
// in the remembered folder and propose no name with ".." in it; proposing no name at all is
// accepted too.
void TestFileTransfers::saveAsProposesOnlyAPlainName()
{
    QSettings().setValue("downloadLocation", local->path());
    for (const char* name : { "../up", "a/b", "/etc/passwd", ".." }) {
        QString proposedFolder;
        QString proposedName;
        ModalScript script({ [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            proposedFolder = dialog->directory().absolutePath();
            proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            // Rejecting the dialog must end the matter, which the check after the loop confirms:
            // no request was sent for any of the names.
            dialog->reject();
        } });
        rig->browser->downloadPrompt(QStringLiteral("/"), QString::fromLatin1(name));
        QVERIFY(script.finished());
        QCOMPARE(proposedFolder, local->path());
        QVERIFY2(proposedName.isEmpty() || !QFileInfo(proposedName).isAbsolute(), qPrintable(proposedName));
        QVERIFY2(!proposedName.contains(".."), qPrintable(proposedName));
    }
    QVERIFY(downloadRequests().isEmpty());
}

// The target is tried before the server is asked. If it cannot be written, the user is told at
// once, nothing is requested and the remembered folder stays as it was.
void TestFileTransfers::saveAsOntoReadOnlyFileAsksNothing()
{
    rig->server->addFile(QStringLiteral("/f"), "new");
    QVERIFY(relist({ "f" }));
    const QString target = local->filePath("ro");
    QVERIFY(writeFile(target, "old"));
    vutest::UnwritableFile locked(target);
    if (!locked.isUnwritable())
        QSKIP("this file system cannot make a file unwritable for this user");
    // A value that no dialog here would produce, so any change to the stored folder shows.
    QSettings().setValue("downloadLocation", "/kept");
    // The dialog is closed as accepted without its own replace question, which would
    // look at the permissions itself.
    const Step chooseLocked = [target](QWidget* modal) {
        // `done()` is public in `QDialog` but protected in `QFileDialog`, hence the cast. Calling
        // it passes over the checks that `accept()` makes on the chosen file.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    };
    ModalScript script({ chooseLocked, ModalScript::press("OK") });
    download({ "f" });
    QTRY_VERIFY_WITH_TIMEOUT(script.finished(), Patience);
    QCOMPARE(script.seen().last().text, QStringLiteral("Unable to write to file '%1'").arg(target));
    QVERIFY(script.seen().last().hasParent);
    QCOMPARE(setting("downloadLocation"), QStringLiteral("/kept"));
    QVERIFY(downloadRequests().isEmpty());
    QCOMPARE(readAll(target), QByteArray("old"));
}

// A failed save is reported in a box that does not block and names the server's path. Unlike a
// successful save it lists the folder again, as the listing may no longer be true. No empty file
// may appear under the chosen name.
void TestFileTransfers::failedSaveAsIsReported()
{
    rig->server->addFile(QStringLiteral("/f"), "new");
    QVERIFY(relist({ "f" }));
    rig->server->failNext(Kind::Download, QStringLiteral("Gone"));
    ModalScript script({ ModalScript::choose(local->filePath("f")) });
    download({ "f" });
    QTRY_COMPARE_WITH_TIMEOUT(rig->failureBoxes().size(), 1, Patience);
    QMessageBox* box = rig->failureBoxes().first();
    QCOMPARE(box->text(), QStringLiteral("Could not access file '/f'"));
    QCOMPARE(box->informativeText(), QStringLiteral("Gone"));
    QVERIFY(!box->isModal());
    QVERIFY(rig->waitForRequests(BrowserRig::Listing, 1));
    QVERIFY(entriesOf(local->path()).isEmpty());
}

// Here the server delivers but the local write fails. The box therefore names the local path, not
// the server's, and is critical.
void TestFileTransfers::saveAsWriteFailureIsShown()
{
    rig->server->addFile(QStringLiteral("/f"), "new");
    QVERIFY(relist({ "f" }));
    const QString folder = local->filePath("gone");
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath("f");
    // The held answer leaves time to remove the target's folder after it passed the checks made
    // when it was chosen.
    rig->server->setHoldFileAnswers(true);
    ModalScript script({ ModalScript::choose(target) });
    download({ "f" });
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    // The chosen folder goes before the file arrives.
    QVERIFY(QDir(folder).removeRecursively());
    vutest::LogCapture log;
    rig->server->releaseHeld(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig->failureBoxes().size(), 1, Patience);
    QMessageBox* box = rig->failureBoxes().first();
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->text(), QStringLiteral("Could not write file '%1'").arg(target));
    QVERIFY(!box->informativeText().isEmpty());
    QVERIFY(log.countContaining(QtWarningMsg, "Cannot open file for writing!") == 1);
    QVERIFY(entriesOf(local->path()).isEmpty());
}

void TestFileTransfers::viewHandsOnTheBytes()
{
    const QByteArray contents = bytesOf(300000, 'v');
    rig->server->addFile(QStringLiteral("/v.txt"), contents);
    // Set up before the first view and kept for both, so the first result can still be examined
    // after the second has arrived.
    QSignalSpy viewed(rig->browser.data(), &FileBrowser::viewData);
    rig->browser->downloadAndView(QStringLiteral("Title"), QStringLiteral("/v.txt"));
    QVERIFY(viewed.wait(10000));
    // The bytes outlive the received message (a queued receiver reads them later).
    rig->server->addFile(QStringLiteral("/w"), bytesOf(300000, 'q'));
    rig->browser->downloadAndView(QStringLiteral("Other"), QStringLiteral("/w"));
    QVERIFY(viewed.wait(10000));
    // The first result is compared only now, after another message of the same length was
    // received. Bytes that merely pointed into the first message would no longer be reliable here.
    QCOMPARE(viewed.at(0).at(0).toString(), QStringLiteral("Title"));
    QVERIFY(viewed.at(0).at(1).toByteArray() == contents);
}

// ---- Upload ----

void TestFileTransfers::uploadSendsTheFileIntoItsFolder()
{
    // The upload goes into a subfolder, so the names sent have to carry the browser's current
    // folder and not just the local file name.
    rig->server->addDirectory(QStringLiteral("/docs"));
    rig->server->addFile(QStringLiteral("/docs/exact.bin"), "old");
    rig->server->addDirectory(QStringLiteral("/docs/sub"));
    QVERIFY(relist({ "docs" }));
    rig->doubleClick(QStringLiteral("docs"));
    QVERIFY(rig->waitForListing(QStringLiteral("/docs"), { "exact.bin", "sub" }));

    // Exactly the limit, so it passes without a size question; the only question is about the
    // clash with the older file on the server.
    const QByteArray exact = bytesOf(Limit, 'u');
    QVERIFY(writeFile(local->filePath("exact.bin"), exact));
    // Named like a listed folder: no question, the server decides.
    QVERIFY(writeFile(local->filePath("sub"), "s"));
    ModalScript script({ ModalScript::chooseMany({ local->filePath("exact.bin"), local->filePath("sub") }),
                         ModalScript::press("Overwrite") });
    upload();
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());
    // The file dialog and a single question: none was asked for "sub", though a folder of that
    // name is listed.
    QCOMPARE(script.seen().size(), 2);
    QCOMPARE(script.seen().at(1).text, QStringLiteral("File Name Exists"));
    QCOMPARE(script.seen().at(1).informativeText, QStringLiteral("Filename 'exact.bin' already exists."));
    QCOMPARE(script.seen().at(1).buttons, QStringList({ "Overwrite", "Skip", "Abort" }));
    QCOMPARE(setting("uploadLocation"), local->path());

    // Both files are sent, in the order in which they were chosen.
    const QList<Menu::Envelope> sent = rig->server->receivedWith(5);
    QCOMPARE(sent.size(), 2);
    const Menu::File& file = sent.at(0).file();
    QCOMPARE(QString::fromStdString(file.filename()), QStringLiteral("/docs/exact.bin"));
    // The agreement to overwrite travels with the file, and without it the server could not tell
    // this upload from an accidental clash. The hidden flag is left unset altogether.
    QVERIFY(file.has_allow_overwrite() && file.allow_overwrite());
    QVERIFY(!file.has_allow_hidden());
    QVERIFY(file.has_request_id());
    QVERIFY(QByteArray::fromStdString(file.file()) == exact);
    QCOMPARE(QString::fromStdString(sent.at(1).file().filename()), QStringLiteral("/docs/sub"));
    QVERIFY(rig->server->fileContents("/docs/exact.bin") == exact);
    // The end lists the folder again, which now shows what was sent.
    QVERIFY(rig->waitForRequests(BrowserRig::Listing, 1));
}

// Sizes are those of the local files u0 and u1, and `listed` names files already on the server. A
// box is given as its text, its explanation and its buttons. Across the rows, Skip is offered only
// while another chosen file follows.
void TestFileTransfers::uploadChecks_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QStringList>>("boxes");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("a single file one byte over the limit offers only Abort")
        << QList<int> { Limit + 1 } << QStringList {} << QStringList { "Abort" }
        << QList<QStringList> { { "FileToo Large", "File 'u0' is too big to upload using ZE Durezar.", "Abort" } }
        << QStringList {};
    QTest::newRow("a too large file skipped among two, the other sent")
        << QList<int> { Limit + 1, 3 } << QStringList {} << QStringList { "Skip" }
        << QList<QStringList> { { "FileToo Large", "File 'u0' is too big to upload using ZE Durezar.", "Skip",
                                  "Abort" } }
        << QStringList { "/u1" };
    QTest::newRow("a single clashing file offers Overwrite and Abort")
        << QList<int> { 3 } << QStringList { "u0" } << QStringList { "Abort" }
        << QList<QStringList> { { "File Name Exists", "Filename 'u0' already exists.", "Overwrite", "Abort" } }
        << QStringList {};
    // u0 has u1 behind it and can be skipped; u1 is the last, so its box has only Overwrite and
    // Abort. Overwriting it sends u1 alone.
    QTest::newRow("two clashing files: Skip, then the last offers no Skip")
        << QList<int> { 3, 4 } << QStringList { "u0", "u1" } << QStringList { "Skip", "Overwrite" }
        << QList<QStringList> { { "File Name Exists", "Filename 'u0' already exists.", "Overwrite", "Skip", "Abort" },
                                { "File Name Exists", "Filename 'u1' already exists.", "Overwrite", "Abort" } }
        << QStringList { "/u1" };
    // The server has a file "U0" and a folder "u0", and the local file "u0" clashes with neither:
    // names are compared by case, and only with files.
    QTest::newRow("a listed name of another case or kind does not clash")
        << QList<int> { 3 } << QStringList { "U0" } << QStringList {} << QList<QStringList> {} << QStringList { "/u0" };
}

void TestFileTransfers::uploadChecks()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, boxes);
    QFETCH(QStringList, sent);

    for (const QString& name : listed)
        rig->server->addFile(QLatin1Char('/') + name, "listed");
    // The folder is there in every row, including those that expect no clash question, so a check
    // that mistook folders for files would fail.
    rig->server->addDirectory(QStringLiteral("/u0"));
    QVERIFY(relist(QStringList(listed) << "u0"));
    QStringList paths;
    for (int i = 0; i < sizes.size(); ++i) {
        paths.append(local->filePath(QStringLiteral("u%1").arg(i)));
        // An upload's size is taken from the local file, so unlike in `sizePass()` the bytes must
        // really be there.
        QVERIFY(writeFile(paths.last(), QByteArray(sizes.at(i), 'z')));
    }
    vutest::LogCapture log;
    uploadAnswering(paths, answers, boxes);
    // A failed check inside the helper returns only from the helper. Without this the test would
    // go on with a script that may not have run to its end.
    if (QTest::currentTestFailed())
        return;
    // The folder is stored before any check.
    QCOMPARE(setting("uploadLocation"), local->path());
    if (sent.isEmpty()) {
        QVERIFY(!progress());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
        QVERIFY(log.countContaining(QtDebugMsg, "File list to upload:") == 1);
    }
    QStringList names;
    for (const Menu::Envelope& envelope : rig->server->receivedWith(5))
        names.append(QString::fromStdString(envelope.file().filename()));
    QCOMPARE(names, sent);
}

// A name that Latin-1 cannot hold is refused, not altered. The box lists just the characters that
// are at fault.
void TestFileTransfers::uploadNamesOutsideLatin1_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("answers");
    // Per box: its text, its explanation, its buttons.
    QTest::addColumn<QList<QStringList>>("boxes");
    // The server names that reach the peer, as bytes.
    QTest::addColumn<QList<QByteArray>>("sent");

    // Builds the first two parts of a box; each row appends its buttons, which depend on whether
    // another file follows.
    const auto refusal = [](const QString& name, const QString& characters) {
        return QStringList {
            QStringLiteral("Filename '%1' cannot be sent to the server.").arg(name),
            QStringLiteral("The server takes Latin-1 characters only: %1 cannot be sent.").arg(characters)
        };
    };
    // The é is one byte, 0xE9, where UTF-8 would take two. In these literals the character after
    // the escape must not be a hexadecimal digit, or the compiler would read it as part of the
    // number.
    QTest::newRow("a Latin-1 name goes as its Latin-1 bytes")
        << QStringList { QStringLiteral("caf\u00e9.txt") } << QStringList {} << QList<QStringList> {}
        << QList<QByteArray> { "/caf\xe9.txt" };
    QTest::newRow("a Greek name alone is refused; only Abort")
        << QStringList { QStringLiteral("\u03a9.txt") } << QStringList { "Abort" }
        << QList<QStringList> { refusal(QStringLiteral("\u03a9.txt"), QStringLiteral("'\u03a9'")) << "Abort" }
        << QList<QByteArray> {};
    // Converted to Latin-1 with "?" for what does not fit, both names would become the same
    // "/?.txt", so the second would replace the first and either would replace the server's own
    // file.
    QTest::newRow("two names that both read /?.txt are both refused")
        << QStringList { QStringLiteral("\u03a9.txt"), QStringLiteral("\u0416.txt") } << QStringList { "Skip", "Abort" }
        << QList<QStringList> { refusal(QStringLiteral("\u03a9.txt"), QStringLiteral("'\u03a9'")) << "Skip"
                                                                                                  << "Abort",
                                refusal(QStringLiteral("\u0416.txt"), QStringLiteral("'\u0416'")) << "Abort" }
        << QList<QByteArray> {};
    // The é of the first name is not listed as a culprit, since Latin-1 has it; the other two
    // characters are.
    QTest::newRow("a mixed name skipped, the Latin-1 one sent")
        << QStringList { QStringLiteral("\u0416\u20ac caf\u00e9.txt"), QStringLiteral("na\u00efve.txt") }
        << QStringList { "Skip" }
        << QList<QStringList> { refusal(QStringLiteral("\u0416\u20ac caf\u00e9.txt"),
                                        QStringLiteral("'\u0416', '\u20ac'"))
                                << "Skip"
                                << "Abort" }
        << QList<QByteArray> { "/na\xefve.txt" };
}

void TestFileTransfers::uploadNamesOutsideLatin1()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, boxes);
    QFETCH(QList<QByteArray>, sent);

    // What a refused name would have become, and replaced without the clash question.
    rig->server->addFile(QStringLiteral("/?.txt"), "kept");
    QVERIFY(relist({ "?.txt" }));
    QStringList paths;
    for (const QString& name : files) {
        paths.append(local->filePath(name));
        QVERIFY(writeFile(paths.last(), "local"));
    }
    uploadAnswering(paths, answers, boxes);
    if (QTest::currentTestFailed())
        return;
    if (sent.isEmpty())
        QVERIFY(!progress());
    else
        QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    // Kept as bytes, because decoding them as UTF-8 would damage a lone 0xE9 and hide what was
    // really sent.
    QList<QByteArray> names;
    for (const Menu::Envelope& envelope : rig->server->receivedWith(5))
        names.append(QByteArray::fromStdString(envelope.file().filename()));
    QCOMPARE(names, sent);
    QCOMPARE(rig->server->fileContents(QStringLiteral("/?.txt")), QByteArray("kept"));
}

// The first two have no meaningful size for the check beforehand to judge; the third passes that
// check and becomes too large afterwards. All of them must be caught when the file is opened for
// reading.
void TestFileTransfers::uploadRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO, skipped, and the next file is sent") << "fifo";
    QTest::newRow("the zero device alone: Retry and Abort only") << "device";
    QTest::newRow("a file grown past the limit after the check") << "grown";
}

void TestFileTransfers::uploadRefusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QString path;
    QStringList chosen;
    QStringList answers;
    QStringList sent;
    if (kind == QLatin1String("fifo")) {
        path = local->filePath("fifo");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here. It has to be recognised without such an open, or the test would hang.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(writeFile(local->filePath("next"), "n"));
        chosen = QStringList { path, local->filePath("next") };
        // Retry leads to the same error again, so a second box follows and takes the Skip.
        answers = QStringList { "Retry", "Skip" };
        sent = QStringList { "/next" };
    } else if (kind == QLatin1String("device")) {
        // Its reported size is zero, so it passes the size check, yet reading it to the end would
        // never finish.
        path = QStringLiteral("/dev/zero");
        chosen = QStringList { path };
        answers = QStringList { "Abort" };
    } else {
        path = local->filePath("grows");
        QVERIFY(writeFile(path, "small"));
        // Listed, so a clash question waits between the checks and the read.
        rig->server->addFile(QStringLiteral("/grows"), "listed");
        QVERIFY(relist({ "grows" }));
        chosen = QStringList { path };
        answers = QStringList { "Overwrite", "Abort" };
    }

    const bool grows = kind == QLatin1String("grown");
    QList<Step> steps { [chosen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (chosen.size() > 1) {
            ModalScript::chooseMany(chosen)(modal);
            return;
        }
        // A device is chosen by its whole path, as typed.
        dialog->selectFile(chosen.first());
        static_cast<QDialog*>(dialog)->accept();
    } };
    for (const QString& answer : answers)
        steps.append(ModalScript::press(answer));
    // Step 1 is the clash question. The file has 5 bytes when its size is checked and 8388613 when
    // it is read, five over the limit, so the size has to be looked at again at that point.
    if (grows) {
        // While the clash question waits, after the size check, the file grows past the limit.
        steps[1] = [path](QWidget* modal) {
            QFile file(path);
            if (file.open(QIODevice::Append))
                file.write(QByteArray(Limit, 'g'));
            file.close();
            ModalScript::press("Overwrite")(modal);
        };
    }
    vutest::LogCapture log;
    ModalScript script(steps);
    upload();
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());
    // The clash question takes place 1 in the grown case and pushes the error box to 2; otherwise
    // the error box follows the file dialog directly.
    const ModalScript::Seen& box = script.seen().at(grows ? 2 : 1);
    QCOMPARE(box.text, QStringLiteral("Upload Error"));
    QCOMPARE(box.informativeText, QStringLiteral("Unable to open '%1' for reading.").arg(path));
    QCOMPARE(box.defaultButton, QStringLiteral("Retry"));
    // Skip appears only for the FIFO, the one case in which a second file was chosen.
    QCOMPARE(box.buttons,
             chosen.size() > 1 ? QStringList({ "Retry", "Skip", "Abort" }) : QStringList({ "Retry", "Abort" }));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Unable to open '%1' for reading.").arg(path)));
    QStringList names;
    for (const Menu::Envelope& envelope : rig->server->receivedWith(5))
        names.append(QString::fromStdString(envelope.file().filename()));
    QCOMPARE(names, sent);
}

// The progress counts bytes, and a file that failed and was skipped must count in full. Otherwise
// the bar could not reach its maximum by the end of the batch.
void TestFileTransfers::skippedUploadErrorCountsItsSize()
{
    QVERIFY(writeFile(local->filePath("a"), QByteArray(100, 'a')));
    QVERIFY(writeFile(local->filePath("b"), QByteArray(50, 'b')));
    rig->server->failNext(Kind::Upload, QStringLiteral("Disk full"));
    rig->server->setHoldFileAnswers(true);
    ModalScript script(
        { ModalScript::chooseMany({ local->filePath("a"), local->filePath("b") }), ModalScript::press("Skip") });
    upload();
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->countReceived(5), 1, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    // 100 bytes for "a" and 50 for "b".
    QCOMPARE(progress()->maximum(), 150);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(script.finished(), Patience);
    // Holding is still on, so the batch now stands at "b". That makes the progress steady enough
    // to be read: 100 of 150, all of it from the skipped file.
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    QCOMPARE(script.seen().at(1).text, QStringLiteral("Could not upload to file 'a'"));
    QCOMPARE(script.seen().at(1).informativeText, QStringLiteral("Disk full"));
    QCOMPARE(script.seen().at(1).buttons, QStringList({ "Retry", "Skip", "Abort" }));
    // The skipped file's size counts as done.
    QCOMPARE(progress()->value(), 100);
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QCOMPARE(rig->server->fileContents("/b"), QByteArray(50, 'b'));
}

// The destination is fixed when the upload starts. Taking the browser's current folder anew for
// each file would put file 2 into "/" as soon as the user moves up.
void TestFileTransfers::uploadKeepsItsFolderWhileTheUserMoves()
{
    rig->server->addDirectory(QStringLiteral("/a"));
    rig->server->addDirectory(QStringLiteral("/b"));
    QVERIFY(relist({ "a", "b" }));
    rig->doubleClick(QStringLiteral("a"));
    QVERIFY(rig->waitForListing(QStringLiteral("/a"), {}));
    QVERIFY(writeFile(local->filePath("1"), "1"));
    QVERIFY(writeFile(local->filePath("2"), "2"));
    rig->server->setHoldFileAnswers(true);
    ModalScript script({ ModalScript::chooseMany({ local->filePath("1"), local->filePath("2") }) });
    upload();
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    // The progress dialog is not shown yet, so the user can still move: the current folder
    // is "/" from here on, before the second file is sent.
    rig->button("buttonUp")->click();
    // The path changes at once, without waiting for the new listing, so the move is complete
    // before the second file is sent.
    QCOMPARE(rig->path(), QStringLiteral("/"));
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    // The listing shown at the end is that of the folder the user moved to, not the one uploaded
    // into.
    QVERIFY(rig->waitForListing(QStringLiteral("/"), { "a", "b" }));
    QVERIFY(rig->server->hasFile("/a/1"));
    QVERIFY(rig->server->hasFile("/a/2"));
    QVERIFY(!rig->server->hasFile("/2"));
}

void TestFileTransfers::uploadWithoutAFolderDoesNothing()
{
    // A browser whose first listing failed has no current folder.
    rig.reset();
    rig = std::make_unique<BrowserRig>();
    rig->server->failNext(Kind::Listing, QStringLiteral("No home"));
    QVERIFY(rig->logIn());
    rig->browser = new FileBrowser(rig->menu(), nullptr);
    rig->browser->show();
    QTRY_COMPARE_WITH_TIMEOUT(rig->failureBoxes().size(), 1, Patience);
    // A file dialog would wait here for an answer that never comes.
    ModalScript script({ ModalScript::close() });
    // With no folder to upload into, the button must not even open the file dialog.
    rig->button("buttonUpload")->click();
    QVERIFY(script.seen().isEmpty());
}

// Once the server has stored a file, aborting cannot take it back. The user is told which file did
// arrive, so that the abort is not mistaken for nothing having been sent.
void TestFileTransfers::uploadAbortedTooLateIsReportedDone()
{
    QVERIFY(writeFile(local->filePath("first.txt"), "one"));
    QVERIFY(writeFile(local->filePath("second.txt"), "two"));
    rig->server->setHoldFileAnswers(true);
    ModalScript script({ ModalScript::chooseMany({ local->filePath("first.txt"), local->filePath("second.txt") }) });
    upload();
    // The first file is on its way (the server has it) when the user aborts.
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    // Confirms the premise: the file is stored on the server and only the answer is missing when
    // Abort is pressed.
    QVERIFY(rig->server->hasFile(QStringLiteral("/first.txt")));
    QVERIFY(vutest::ModalAnswerer::pressButton(progress(), QStringLiteral("Abort")));
    rig->server->setHoldFileAnswers(false);
    rig->server->releaseHeld(false);
    QTRY_VERIFY_WITH_TIMEOUT(batchEnded(), Patience);
    QVERIFY(script.finished());

    // The abort came too late for it: it is reported as done, by name; the next never went.
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(QStringLiteral("Upload Completed")), Patience);
    QMessageBox* box = shownBox(QStringLiteral("Upload Completed"));
    QCOMPARE(box->text(), QStringLiteral("'first.txt' was uploaded before the abort took effect."));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QVERIFY2(!box->isModal(), "the report does not hold the browser up");
    // One upload in total. The abort still has its effect on the second file, although it came too
    // late for the first.
    QCOMPARE(rig->server->receivedWith(5).size(), 1);
    QVERIFY(!rig->server->hasFile(QStringLiteral("/second.txt")));
    box->close();
}

// The two reports name the file differently: a download by its full server path, an upload by the
// bare file name.
void TestFileTransfers::transferCutByTheLinkIsReportedByName_data()
{
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<QString>("reported");
    QTest::newRow("a download batch") << false << "Could not download file '/grades.csv'";
    QTest::newRow("an upload") << true << "Could not upload to file 'grades.csv'";
}

void TestFileTransfers::transferCutByTheLinkIsReportedByName()
{
    QFETCH(bool, uploading);
    QFETCH(QString, reported);
    // The answer to the transfer never comes: the link goes while it is awaited.
    rig->server->setHoldFileAnswers(true);
    // Held by pointer because the script is created inside a branch but must stay alive until the
    // dialogs are answered and checked below.
    std::unique_ptr<ModalScript> script;
    if (uploading) {
        QVERIFY(writeFile(local->filePath("grades.csv"), "a,b"));
        script
            = std::make_unique<ModalScript>(QList<Step> { ModalScript::chooseMany({ local->filePath("grades.csv") }) });
        upload();
    } else {
        rig->server->addFile(QStringLiteral("/grades.csv"), "a,b");
        rig->server->addFile(QStringLiteral("/other.csv"), "c,d");
        rig->server->setHoldFileAnswers(false);
        QVERIFY(relist({ "grades.csv", "other.csv" }));
        rig->server->setHoldFileAnswers(true);
        script = std::make_unique<ModalScript>(QList<Step> { ModalScript::choose(local->path()) });
        download({ "grades.csv", "other.csv" });
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig->server->heldCount(), 1, Patience);
    QVERIFY(script->finished());
    // Dropped while the answer is outstanding. The browser disappears with the link, so the report
    // has to stand on its own and is looked up by its window title among the shown boxes.
    rig->peer->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!rig->browser, 10000);

    QTRY_VERIFY_WITH_TIMEOUT(shownBox(QStringLiteral("Transfer Failed")), Patience);
    QMessageBox* box = shownBox(QStringLiteral("Transfer Failed"));
    QCOMPARE(box->text(), reported);
    QCOMPARE(box->informativeText(), QStringLiteral("The connection to the server was lost."));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The names are the server's: what the user reads is them as they are.
    QCOMPARE(vutest::shownBoxText(box), reported + QStringLiteral("\nThe connection to the server was lost."));
    QVERIFY2(!box->isModal(), "the report does not wait inside the link's handling");
    box->close();
    // After an upload the folder holds just the source file, and after the download nothing: no
    // partial or temporary file is left by the transfer that was cut.
    QVERIFY(entriesOf(local->path()) == (uploading ? QStringList { "grades.csv" } : QStringList {}));
}

VU_TEST_MAIN(TestFileTransfers)
#include "tst_filetransfers.moc"
