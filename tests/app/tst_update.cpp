/*
 * Runs the client's update path against a scripted hub and a real HTTP server on the loopback
 * interface, and judges it by what is left behind: files on disk, box texts, log lines, quit
 * counts and the URLs handed to the desktop. A test first sets the server's response, then puts
 * the offer into the hub's hello answer, and only then logs in through takeUpdate, because the
 * log-in triggers the prompt. Modal boxes run nested event loops, so their answers are armed
 * beforehand, and results are polled for. The recorders are members that init clears, so one
 * test's opened files or shown dialogs do not count in the next.
 */
#include "RunnerRig.h"

#include "base/StyleManager.h"
#include "connection/HubConnection.h"
#include "connection/UpdateFolder.h"
#include "peer/PeerHttpServer.h"
#include "platform/Desktop.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

using vupeer::PeerHttpServer;

namespace {

// Bytes that differ from one position to the next, so that a piece written twice, left
// out or put in the wrong place shows.
QByteArray installerBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed must not be zero: the three xor-shifts turn zero into zero, and all bytes would be
    // equal. A fixed seed gives the same bytes on each run.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low 8 bits of the 32-bit state are kept.
        bytes[i] = char(x);
    }
    return bytes;
}

// The size has to stay above the partial amounts used below: 100000 bytes for the cut-off body,
// 65536 for the file size limit and 40000 for the first paced piece.
const QByteArray Installer = installerBytes(300000);

// Hidden dialogs are found too, since allWidgets lists widgets whether shown or not. An empty
// result therefore means that the dialogs are destroyed, not merely closed.
QList<QProgressDialog*> progressDialogs()
{
    QList<QProgressDialog*> found;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget))
            found << dialog;
    }
    return found;
}

// Returns null when none is on screen at this moment. A dialog that came and went between two
// calls is missed; m_progressShown is there for that.
QProgressDialog* visibleProgressDialog()
{
    const auto dialogs = progressDialogs();
    for (QProgressDialog* dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Runs what the application does when its event loop ends: aboutToQuit is emitted.
void runQuitHandlers()
{
    // The exit is queued because calling it before exec has started would have no effect. The loop
    // then ends at its first round.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Writes to files past this size fail (EFBIG) while it lives, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error instead, so it has to be ignored before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undone in the reverse order: the limit goes up while the signal is still ignored. The
        // limit holds for the whole process, so keep the object's life short.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit a second time, perhaps while another object still relies on
    // the lowered one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// What the failure box showed, and what was around while it was open.
struct FailureSeen
{
    QString className;
    QString text;
    QString informative;
    QString details;
    // No QMessageBox icon has the value -1, so a modal of another class cannot pass for a box with
    // an icon.
    int icon = -1;
    QString styleSheet;
    // Starts as true so that the tests' check for false fails if the answer never ran.
    bool progressDialogShown = true;
};

} // namespace

// Receives what the desktop would have opened.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name, "open", through the meta-object system, so it must remain a slot with
    // this name and a single QUrl parameter.
    void open(const QUrl& url) { urls << url; }
};

// Clicks the progress dialog's abort button once a new value has reached the dialog,
// from the repaint request that the new value posts.
class AbortAsTheBarMoves : public QObject
{
public:
    // Remembers the value at the start, so that repaints with an unchanged value do not trigger
    // the click.
    explicit AbortAsTheBarMoves(QProgressDialog* dialog)
        : m_dialog(dialog)
        , m_start(dialog->value())
    {
        dialog->installEventFilter(this);
    }

    bool clicked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Repaint requests for the bar arrive at the top-level window, which is the dialog itself,
        // so a filter on the dialog is enough.
        if (!clicked && m_dialog && watched == m_dialog && event->type() == QEvent::UpdateRequest
            && m_dialog->value() != m_start) {
            // Set before the click, since pressing the button can process events and bring this
            // filter in again.
            clicked = true;
            m_dialog->removeEventFilter(this);
            vutest::ModalAnswerer::pressButton(m_dialog, QStringLiteral("Abort Update"));
        }
        return false;
    }

private:
    // Becomes null if the dialog is destroyed first, which eventFilter checks before it reads the
    // value.
    QPointer<QProgressDialog> m_dialog;
    int m_start;
};

// Runs an action when the widget is hidden.
class ArmWhenHidden : public QObject
{
public:
    ArmWhenHidden(QWidget* widget, std::function<void()> action)
        : m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_action) {
            watched->removeEventFilter(this);
            // The member is emptied before the action runs, so a second hide, even one caused by
            // the action itself, cannot run it again.
            std::exchange(m_action, {})();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// The client update end to end: the scripted hub offers an update, the user takes it in
// the prompt, and the controller downloads the installer from a loopback web server into
// the user's own update folder.
class TestUpdate : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void installerIsDownloadedAndStartedAtQuit_data();
    void installerIsDownloadedAndStartedAtQuit();
    void brokenDownloadIsReportedAndTheLogInComesBack_data();
    void brokenDownloadIsReportedAndTheLogInComesBack();
    void slowDownloadShowsTheProgressDialog_data();
    void slowDownloadShowsTheProgressDialog();
    void droppedHubLeavesTheDownloadRunning_data();
    void droppedHubLeavesTheDownloadRunning();
    void droppedHubWhileTheFailureBoxIsOpen();
    void newLogInAbandonsARunningDownload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void offerUpdate(const QByteArray& encodedPath);
    // Logs in and answers the update prompt with "Download". The answer to the modal
    // that may follow is made ready first, since it may open before control comes back.
    void takeUpdate(vutest::ModalAnswerer::Action next = {});
    // The returned action writes into seen by reference, so seen must live until the box has been
    // answered.
    vutest::ModalAnswerer::Action answerFailure(FailureSeen& seen, std::function<void()> whileOpen = {});
    void checkTheLogInIsBackWithUpdateFailed();
    // Without an update on offer the road goes through to the main window.
    void checkTheRoadStartsOver();
    QString installerPath(const QString& fileName) const { return UpdateFolder::path() + '/' + fileName; }
    QByteArray fileContents(const QString& path) const;

    PeerHttpServer* m_http = nullptr;
    // Answers the modal after the prompt. It is null until the prompt's answer or a test creates
    // it, which is why waits test the pointer before calling answered().
    std::unique_ptr<vutest::ModalAnswerer> m_next;
    OpenedFiles m_opened;
    QStringList m_programs;
    // Set by the application-wide event filter as soon as any progress dialog is shown, and not
    // reset when it hides.
    bool m_progressShown = false;
};

void TestUpdate::initTestCase()
{
    initRigCase();
}

void TestUpdate::cleanupTestCase()
{
    cleanupRigCase();
}

void TestUpdate::init()
{
    initRig();
    m_menu->setReleases({ { "ONLY", "The only release" } });
    // A new server for each test, so the request and connection counts start from zero.
    m_http = new PeerHttpServer;
    QVERIFY(m_http->listen());
    m_opened.urls.clear();
    m_programs.clear();
    // Takes over file URLs that go through QDesktopServices, so no installer is really opened on
    // the machine running the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    Desktop::setProgramStarter([this](const QString& program, const QStringList&, const QString&) {
        m_programs << program;
        return true;
    });
    m_progressShown = false;
    qApp->installEventFilter(this);
}

void TestUpdate::cleanup()
{
    // The filter goes first, so tearing down the rig no longer reaches it. The server is deleted
    // after the rig, so the client is not left talking to a deleted server while it shuts down.
    qApp->removeEventFilter(this);
    m_next.reset();
    cleanupRig();
    delete m_http;
    m_http = nullptr;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    Desktop::setProgramStarter({});
    QTRY_VERIFY(progressDialogs().isEmpty());
}

// Sees the events of every object because it is installed on the application. It returns false so
// that the events still reach their receivers.
bool TestUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched))
        m_progressShown = true;
    return false;
}

void TestUpdate::offerUpdate(const QByteArray& encodedPath)
{
    m_hub->helloAck().set_client_version("2.0.0");
    // The full URL is sent percent-encoded, so the client has to decode the file name itself.
    m_hub->helloAck().set_installer_url(m_http->url(encodedPath).toEncoded().toStdString());
}

void TestUpdate::takeUpdate(vutest::ModalAnswerer::Action next)
{
    startRunner();
    // Nothing of the download is made before one is taken: its network manager would cost
    // every start-up the loading of the network plugins.
    QVERIFY(m_runner->findChildren<QNetworkAccessManager*>().isEmpty());
    QString title;
    vutest::ModalAnswerer prompt([&](QWidget* modal) {
        title = modal->windowTitle();
        // Armed before "Download" is pressed, because a failure box may open inside that very
        // call. Without an action m_next stays null, and a later modal is left for the test to
        // handle.
        if (next)
            m_next = std::make_unique<vutest::ModalAnswerer>(next);
        vutest::ModalAnswerer::pressButton(modal, "Download");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(prompt.answered(), 10000);
    QCOMPARE(title, QStringLiteral("Ze Durezar Update"));
}

vutest::ModalAnswerer::Action TestUpdate::answerFailure(FailureSeen& seen, std::function<void()> whileOpen)
{
    return [&seen, whileOpen](QWidget* modal) {
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.informative = box->informativeText();
            seen.details = box->detailedText();
            seen.icon = box->icon();
            seen.styleSheet = box->styleSheet();
        }
        // Sampled before OK is pressed, to show whether the progress dialog was still on screen
        // together with the box.
        seen.progressDialogShown = visibleProgressDialog() != nullptr;
        // Runs while the box is still open. The action may spin the event loop, as
        // droppedHubWhileTheFailureBoxIsOpen does.
        if (whileOpen)
            whileOpen();
        vutest::ModalAnswerer::pressButton(modal, "OK");
    };
}

void TestUpdate::checkTheLogInIsBackWithUpdateFailed()
{
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QTRY_COMPARE(errorText(), QStringLiteral("Update Failed"));
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::Disconnected);
    QTRY_VERIFY2(progressDialogs().isEmpty(), "no progress dialog is left behind");
    QCOMPARE(m_quits, 0);
}

void TestUpdate::checkTheRoadStartsOver()
{
    // Both fields are cleared on the same hub, so the next log-in gets an answer that offers
    // nothing.
    m_hub->helloAck().clear_client_version();
    m_hub->helloAck().clear_installer_url();
    logIn();
    QVERIFY(waitForMainWindow());
    QCOMPARE(m_quits, 0);
    // Nothing of the download is started when the client ends.
    runQuitHandlers();
    QVERIFY(m_opened.urls.isEmpty());
    QVERIFY(m_programs.isEmpty());
}

// A file that cannot be opened gives an empty array, which differs from Installer, so the
// comparison fails rather than passes.
QByteArray TestUpdate::fileContents(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestUpdate::installerIsDownloadedAndStartedAtQuit_data()
{
    QTest::addColumn<QByteArray>("encodedPath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withLength");
    QTest::newRow("the address's file name is kept")
        << QByteArray("/updates/2.0.0/vu-2.0.0.pkg") << QStringLiteral("vu-2.0.0.pkg") << true;
    // %20 becomes a space, %2B a plus sign, and the two UTF-8 bytes %C3%A9 one letter, é. The
    // query after the question mark is not part of the file name.
    QTest::newRow("a percent-encoded file name is decoded")
        << QByteArray("/updates/Vu%20Setup%202.0%2B%C3%A9.pkg?channel=stable")
        << QStringLiteral("Vu Setup 2.0+\u00e9.pkg") << true;
    QTest::newRow("a body without a length is taken whole")
        << QByteArray("/updates/vu-2.0.0.run") << QStringLiteral("vu-2.0.0.run") << false;
}

void TestUpdate::installerIsDownloadedAndStartedAtQuit()
{
    QFETCH(QByteArray, encodedPath);
    QFETCH(QString, fileName);
    QFETCH(bool, withLength);
    m_http->setResponse(encodedPath,
                        withLength ? PeerHttpServer::Response::ok(Installer)
                                   : PeerHttpServer::Response::withoutLength(Installer));
    offerUpdate(encodedPath);
    // A stale installer of an earlier run is gone before the new one is written.
    QDir().mkpath(UpdateFolder::path());
    QFile stale(installerPath(fileName));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    vutest::LogCapture log;
    QString asked;
    // The action only notes the class of a second modal and presses nothing. On a good run it is
    // not called, and asked stays empty.
    takeUpdate([&asked](QWidget* modal) { asked = QString::fromLatin1(modal->metaObject()->className()); });
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);

    const QString path = installerPath(fileName);
    QCOMPARE(fileContents(path), Installer);
    // Exactly one file may be in the folder, so a temporary or partly written file left beside the
    // installer fails here.
    QCOMPARE(QDir(UpdateFolder::path()).entryList(QDir::Files), QStringList { fileName });
    QVERIFY2(!path.startsWith(QDir::tempPath()), "never in the shared temporary folder");
    QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    // Qt's permission flags use one hex digit per class, so 0x0077 picks out the group and other
    // bits. A folder with mode 0700 gives 0 and passes; one with 0755 would give 0x0055.
    QCOMPARE(QFileInfo(UpdateFolder::path()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(m_http->requests().size(), 1);
    QCOMPARE(m_http->requests().at(0).method, QByteArray("GET"));
    // The target has to match byte for byte, query included, so decoding the file name must not
    // change what is requested.
    QCOMPARE(m_http->requests().at(0).target, encodedPath);
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Creating file: \"%1\"").arg(path)));
    QVERIFY2(!m_progressShown, "a quick download shows no progress dialog");
    QTRY_VERIFY(progressDialogs().isEmpty());
    QVERIFY2(asked.isEmpty(), qPrintable("nothing more is asked, yet saw " + asked));
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::DownloadingUpdate);
    // takeUpdate found no network manager before the log-in, so this one was made for the
    // download.
    QCOMPARE(m_runner->findChildren<QNetworkAccessManager*>().size(), 1);

    // Nothing is started until the client really ends; then the desktop opens it.
    QVERIFY(m_opened.urls.isEmpty());
    runQuitHandlers();
    QCOMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(path) });
    // The installer went to the desktop as a file URL and not through the program starter,
    // although the log line speaks of arguments.
    QVERIFY(m_programs.isEmpty());
    QVERIFY(
        log.contains(QtInfoMsg, QStringLiteral("Started update installer: \"%1\" with arguments (\"%1\")").arg(path)));
    // Once only.
    runQuitHandlers();
    QCOMPARE(m_opened.urls.size(), 1);
}

// Ways a download can fail, before a request is made, during the transfer or while writing. The
// test's switch prepares the server or the disk for each.
enum class Breakage
{
    NotFound,
    CutOff,
    NoFileName,
    Redirect,
    UnwritableFolder,
    FailedWrite,
};
// Needed for the enum to be a column type in the data table and to be read back with QFETCH.
Q_DECLARE_METATYPE(Breakage)

void TestUpdate::brokenDownloadIsReportedAndTheLogInComesBack_data()
{
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<QByteArray>("encodedPath");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("requests");
    QTest::newRow("the server has no such file")
        << Breakage::NotFound << QByteArray("/updates/vu-2.0.0.pkg") << "server replied: Not Found" << 1;
    // An empty details column asks only that the box gives some detail, without fixing its
    // wording.
    QTest::newRow("the body is cut off") << Breakage::CutOff << QByteArray("/updates/vu-2.0.0.pkg") << QString() << 1;
    QTest::newRow("the address ends in a folder")
        << Breakage::NoFileName << QByteArray("/updates/") << "The installer address names no file" << 0;
    // %2E%2E decodes to "..", which as a file name would mean the parent folder. It has to be
    // refused before any request, hence the 0.
    QTest::newRow("the address's file name is only dots")
        << Breakage::NoFileName << QByteArray("/updates/%2E%2E") << "The installer address names no file" << 0;
    QTest::newRow("the server redirects elsewhere")
        << Breakage::Redirect << QByteArray("/updates/latest.pkg") << "The server answered 302 Found" << 1;
    QTest::newRow("the update folder cannot be made")
        << Breakage::UnwritableFolder << QByteArray("/updates/vu-2.0.0.pkg") << "Unable to create temp download folder"
        << 0;
    QTest::newRow("the installer cannot be written whole")
        << Breakage::FailedWrite << QByteArray("/updates/vu-2.0.0.pkg")
        << "Unable to write installer/updater file: File too large" << 1;
}

void TestUpdate::brokenDownloadIsReportedAndTheLogInComesBack()
{
    QFETCH(Breakage, breakage);
    QFETCH(QByteArray, encodedPath);
    QFETCH(QString, details);
    QFETCH(int, requests);

    std::unique_ptr<FileSizeLimit> limit;
    // The parent of the update folder, not the folder itself.
    const QString blockedFolder = QFileInfo(UpdateFolder::path()).path();
    switch (breakage) {
    case Breakage::NotFound:
    // No response is set for these: the first relies on the server's own "Not Found" answer, the
    // other makes no request.
    case Breakage::NoFileName:
        break;
    case Breakage::CutOff:
        // Announces 300000 bytes but sends only 100000 before the connection ends.
        m_http->setResponse(encodedPath, PeerHttpServer::Response::cutOff(Installer.left(100000), Installer.size()));
        break;
    case Breakage::Redirect: {
        auto redirect = PeerHttpServer::Response::ok("Moved to the other file\n");
        redirect.status = 302;
        redirect.headers.append({ "Location", m_http->url("/updates/other.pkg").toEncoded() });
        m_http->setResponse(encodedPath, redirect);
        // The redirect's target would deliver a whole installer, so a client that followed it
        // would succeed. One request and a failure box show that it does not.
        m_http->setResponse(QByteArray("/updates/other.pkg"), PeerHttpServer::Response::ok(Installer));
        break;
    }
    case Breakage::UnwritableFolder: {
        // A file where the folder's parent would be: no folder can be made there.
        QDir(blockedFolder).removeRecursively();
        QDir().mkpath(QFileInfo(blockedFolder).path());
        QFile blocker(blockedFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        break;
    }
    case Breakage::FailedWrite:
        m_http->setResponse(encodedPath, PeerHttpServer::Response::ok(Installer));
        // 65536 bytes is less than the installer's 300000, so the file opens and takes a first
        // part before a write fails.
        limit = std::make_unique<FileSizeLimit>(64 * 1024);
        break;
    }
    offerUpdate(encodedPath);

    vutest::LogCapture log;
    FailureSeen seen;
    takeUpdate(answerFailure(seen));
    QTRY_VERIFY_WITH_TIMEOUT(m_next && m_next->answered(), 10000);
    // Lifted before the checks, since it would hit every file the process writes, not just the
    // installer.
    limit.reset();
    // The blocking file is removed so that the folder can be made again later.
    if (breakage == Breakage::UnwritableFolder)
        QFile::remove(blockedFolder);

    QCOMPARE(seen.className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen.text, QStringLiteral("Update Download Failed"));
    QCOMPARE(seen.informative, QStringLiteral("Please try again later or contact your system administrator"));
    QCOMPARE(seen.icon, int(QMessageBox::Critical));
    QCOMPARE(seen.styleSheet, StyleManager::unthemedStylesheet());
    QVERIFY2(!seen.details.isEmpty(), "the box says what went wrong");
    if (!details.isEmpty())
        QVERIFY2(seen.details.contains(details), qPrintable(seen.details));
    QVERIFY(!seen.progressDialogShown);
    if (breakage == Breakage::UnwritableFolder)
        QVERIFY(log.contains(QtCriticalMsg, "Unable to create temp download folder"));

    checkTheLogInIsBackWithUpdateFailed();
    QCOMPARE(m_http->requests().size(), requests);
    // The client has let go of the server.
    QTRY_COMPARE(m_http->openConnections(), 0);
    checkTheRoadStartsOver();
}

// How the stalled download ends. The two aborts differ in when the click lands: while nothing
// arrives, or within the handling of new data.
enum class Ending
{
    Completes,
    AbortedWhileStalled,
    AbortedAsTheBarMoves,
    CutShort,
};
Q_DECLARE_METATYPE(Ending)

void TestUpdate::slowDownloadShowsTheProgressDialog_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("let through to the end") << true << Ending::Completes;
    QTest::newRow("without a length, let through to the end") << false << Ending::Completes;
    QTest::newRow("aborted: the client quits without the installer") << true << Ending::AbortedWhileStalled;
    QTest::newRow("without a length, aborted") << false << Ending::AbortedWhileStalled;
    QTest::newRow("aborted from inside a progress update") << true << Ending::AbortedAsTheBarMoves;
    QTest::newRow("cut short: a failure, and the dialog goes") << true << Ending::CutShort;
}

void TestUpdate::slowDownloadShowsTheProgressDialog()
{
    QFETCH(bool, withLength);
    QFETCH(Ending, ending);
    const QByteArray encodedPath("/updates/vu-2.0.0.pkg");
    auto response
        = withLength ? PeerHttpServer::Response::ok(Installer) : PeerHttpServer::Response::withoutLength(Installer);
    // Sends 40000 bytes at once, then holds back the other 260000 until release() is called.
    response.pacing = { { 0, 40000 }, { PeerHttpServer::Hold, -1 } };
    m_http->setResponse(encodedPath, response);
    offerUpdate(encodedPath);
    QSignalSpy holding(m_http, &PeerHttpServer::holding);

    vutest::LogCapture log;
    FailureSeen seen;
    takeUpdate();
    // The signal may already have come while takeUpdate was running its events, and wait() only
    // notices a new one, so the count is checked first.
    QVERIFY(holding.count() > 0 || holding.wait(10000));

    // The body stalls; after the minimum duration the dialog shows.
    QTRY_VERIFY_WITH_TIMEOUT(visibleProgressDialog(), 10000);
    // The dialog is destroyed when the download ends, so it is held by a guarded pointer.
    QPointer<QProgressDialog> dialog = visibleProgressDialog();
    QCOMPARE(dialog->labelText(), QStringLiteral("Downloading Update..."));
    QCOMPARE(dialog->minimumDuration(), 2000);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->styleSheet(), StyleManager::unthemedStylesheet());
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(m_runner->loginDialog()));
    QCOMPARE(dialog->minimum(), 0);
    // With a known length the range is 0 to 300000. Without one it is 0 to 0, which Qt draws as a
    // busy bar.
    QCOMPARE(dialog->maximum(), withLength ? Installer.size() : 0);
    QTRY_COMPARE(dialog->value(), 40000);
    QCOMPARE(m_quits, 0);

    switch (ending) {
    case Ending::Completes: {
        m_http->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);
        QTRY_VERIFY(progressDialogs().isEmpty());
        const QString path = installerPath("vu-2.0.0.pkg");
        QCOMPARE(fileContents(path), Installer);
        // The single arg() fills both places: "300000 / 300000". The row without a length expects
        // this as well, so a last report with the full total is needed there too.
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Downloading installer: %1 / %1").arg(Installer.size())));
        runQuitHandlers();
        QCOMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(path) });
        return;
    }
    case Ending::CutShort: {
        // The box is answered once the progress dialog, itself modal, is out of the way.
        ArmWhenHidden arm(dialog, [&] { m_next = std::make_unique<vutest::ModalAnswerer>(answerFailure(seen)); });
        // The hide filter must be in place before the connections close, since losing them is what
        // makes the dialog go and the box open.
        m_http->closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(m_next && m_next->answered(), 10000);
        QCOMPARE(seen.text, QStringLiteral("Update Download Failed"));
        QVERIFY2(!seen.progressDialogShown, "the progress dialog goes before the failure is told");
        checkTheLogInIsBackWithUpdateFailed();
        return;
    }
    case Ending::AbortedWhileStalled: {
        vutest::ModalAnswerer abortButton("Abort Update");
        QTRY_VERIFY(abortButton.answered());
        // The answerer takes whatever modal is open, so the class is checked to make sure the
        // button belonged to the progress dialog.
        QCOMPARE(abortButton.seenClass(), QStringLiteral("QProgressDialog"));
        break;
    }
    case Ending::AbortedAsTheBarMoves: {
        // The repaint a new value asks for is handled in the events that setValue
        // processes: the click lands while the controller is inside its progress update.
        AbortAsTheBarMoves abort(dialog);
        m_http->release();
        QTRY_VERIFY_WITH_TIMEOUT(abort.clicked, 10000);
        break;
    }
    }
    // Reached by both aborts. Aborting ends the client just as a finished download does; the
    // difference is that no installer is opened at quit.
    QCOMPARE(m_quits, 1);
    QVERIFY(log.contains(QtInfoMsg, "Client updater cancelled."));
    QTRY_VERIFY(progressDialogs().isEmpty());
    // The download stops; nothing is started when the client ends.
    QTRY_COMPARE(m_http->openConnections(), 0);
    runQuitHandlers();
    QVERIFY(m_opened.urls.isEmpty());
    QVERIFY(m_programs.isEmpty());
}

void TestUpdate::droppedHubLeavesTheDownloadRunning_data()
{
    QTest::addColumn<bool>("dialogShown");
    QTest::newRow("before the progress dialog shows") << false;
    QTest::newRow("while the progress dialog is open") << true;
}

void TestUpdate::droppedHubLeavesTheDownloadRunning()
{
    QFETCH(bool, dialogShown);
    const QByteArray encodedPath("/updates/vu-2.0.0.pkg");
    auto response = PeerHttpServer::Response::ok(Installer);
    // Only 1000 bytes are let through, so the download is surely unfinished when the hub
    // connection drops.
    response.pacing = { { 0, 1000 }, { PeerHttpServer::Hold, -1 } };
    m_http->setResponse(encodedPath, response);
    offerUpdate(encodedPath);
    QSignalSpy holding(m_http, &PeerHttpServer::holding);

    takeUpdate();
    QVERIFY(holding.count() > 0 || holding.wait(10000));
    if (dialogShown)
        QTRY_VERIFY_WITH_TIMEOUT(visibleProgressDialog(), 10000);
    // Null in the row where the dialog has not been shown yet; it is used only under dialogShown.
    QPointer<QProgressDialog> dialog = visibleProgressDialog();

    m_hub->dropConnection();
    QTRY_COMPARE_WITH_TIMEOUT(m_runner->hubConnection()->state(), HubConnection::Disconnected, 10000);
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
    if (dialogShown) {
        QVERIFY(dialog && dialog->isVisible());
        // The log-in dialog comes back behind the progress dialog, which has to remain the active
        // modal window.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog.data()));
    }

    // The installer does not come through the hub: the download goes on to the end.
    m_http->release();
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);
    QTRY_VERIFY(progressDialogs().isEmpty());
    const QString path = installerPath("vu-2.0.0.pkg");
    QCOMPARE(fileContents(path), Installer);
    runQuitHandlers();
    QCOMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(path) });
}

void TestUpdate::droppedHubWhileTheFailureBoxIsOpen()
{
    // No response is set for this path, so the request fails and the box opens.
    offerUpdate("/updates/vu-2.0.0.pkg");
    FailureSeen seen;
    bool loginBackBehindTheBox = false;
    takeUpdate(answerFailure(seen, [&] {
        m_hub->dropConnection();
        // Waits in a nested event loop while the box is open, so the drop is handled behind it.
        // The result is kept and checked once the box is closed.
        loginBackBehindTheBox = QTest::qWaitFor(
            [&] { return m_runner->hubConnection()->state() == HubConnection::Disconnected && fieldsEnabled(); },
            10000);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(m_next && m_next->answered(), 10000);
    QCOMPARE(seen.text, QStringLiteral("Update Download Failed"));
    QVERIFY(loginBackBehindTheBox);
    checkTheLogInIsBackWithUpdateFailed();
    checkTheRoadStartsOver();
}

void TestUpdate::newLogInAbandonsARunningDownload()
{
    const QByteArray encodedPath("/updates/vu-2.0.0.pkg");
    auto response = PeerHttpServer::Response::ok(Installer);
    response.pacing = { { 0, 1000 }, { PeerHttpServer::Hold, -1 } };
    m_http->setResponse(encodedPath, response);
    offerUpdate(encodedPath);
    QSignalSpy holding(m_http, &PeerHttpServer::holding);
    takeUpdate();
    QVERIFY(holding.count() > 0 || holding.wait(10000));

    // The body is still on hold here and is never released, so the download cannot finish by
    // itself; only the new log-in can end it.
    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    // The user logs in again before the download has shown anything; that download is over.
    checkTheRoadStartsOver();
    QTRY_COMPARE(m_http->openConnections(), 0);
    // Giving up the download also removes the folder, so no partial installer of 1000 bytes stays
    // behind.
    QVERIFY(!QDir(UpdateFolder::path()).exists());
    QVERIFY(!m_progressShown);
    QVERIFY(progressDialogs().isEmpty());
}

// Classes with Q_OBJECT are defined in this source file, so their generated meta-object code has
// to be included after them.
VU_TEST_MAIN(TestUpdate)
#include "tst_update.moc"
