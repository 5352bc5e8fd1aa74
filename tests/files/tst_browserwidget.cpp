/*
 * Drives browser pages against a test web server and checks what reaches the user: titles, message
 * boxes, saved files, opened pages and addresses handed to the desktop. The pages share one
 * context and its profile, so a download signal reaches all open pages, and limits set on the
 * context last until the next test's setup resets them. Handlers for the caught schemes send
 * addresses to a recorder instead of the desktop. Tests that need a running download hold its body
 * on the server and release it later. A box's answerer has to exist before the step that raises
 * the box.
 */
#include "files/BrowserWidget.h"
#include "base/UiHelpers.h"
#include "files/web/WebBrowserWidget.h"
#include "files/web/WebContext.h"
#include "files/web/WebView.h"
#include "peer/PeerDocuments.h"
#include "peer/PeerHttpServer.h"
#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "support/UrlCatcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

// Test data columns travel as QVariant, which needs these types declared. With Step declared, Qt
// accepts QList<Step> as a column type by itself.
Q_DECLARE_METATYPE(vupeer::PeerHttpServer::Step)
Q_DECLARE_METATYPE(FamilyLimits)

using vupeer::PeerHttpServer;
using vutest::HostileMarkup;
using vutest::LogCapture;
using vutest::ModalAnswerer;

namespace {

// Takes what belongs inside the html element, so callers start with a head or a body. The explicit
// type has the engine show the answer as a page.
PeerHttpServer::Response htmlPage(const QByteArray& html)
{
    PeerHttpServer::Response page = PeerHttpServer::Response::ok("<!DOCTYPE html><html>" + html + "</html>");
    page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return page;
}

// The attachment disposition makes the engine download the body whatever its type, text/html
// included. The name goes between the quotes as it stands, so it must not hold a quote itself.
PeerHttpServer::Response attachment(const QByteArray& fileName, const QByteArray& contentType, const QByteArray& body)
{
    PeerHttpServer::Response file = PeerHttpServer::Response::ok(body);
    file.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    file.headers.append(
        qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"" + fileName + "\"")));
    return file;
}

// Schemes caught here if anything hands them to the desktop.
const QStringList CaughtSchemes { QStringLiteral("file"), QStringLiteral("qrc"), QStringLiteral("x-vu-test"),
                                  QStringLiteral("mailto") };

} // namespace

// QtTest runs init() and cleanup() around each data row, not only around each test function, so
// limits, handlers and recorded addresses start afresh for a row. The context and the shared
// server live from initTestCase() to cleanupTestCase(), and a route set on that server stays until
// it is set again.
class TestBrowserWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_context.reset(new WebContext(QStringLiteral("tester")));
        // Borrowed from the context, which has to outlive each use of this pointer;
        // cleanupTestCase() clears it before it lets the context go.
        m_profile = m_context->profile();
        QVERIFY(m_profile);
        m_server.serveWebPages();
        QVERIFY(m_server.listen());
    }
    void cleanupTestCase()
    {
        // The handlers point at m_desktop, a member of this object, so they are taken out before
        // it goes.
        for (const QString& scheme : CaughtSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        // Pages that close themselves are deleted through the event loop, which no longer runs
        // here. Sending the deferred deletions by hand ends those pages before the profile they
        // use is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_profile = nullptr;
        m_context.reset();
    }
    void init()
    {
        // Tests compare the whole list of recorded addresses, so one left from the row before
        // would fail the next.
        m_desktop.urls.clear();
        // Setting a handler replaces the one in place, and puts back one that a test has taken
        // out, as the test without a handler for files does. "open" is the name of the slot that
        // is called with the address.
        for (const QString& scheme : CaughtSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_desktop, "open");
        // Several tests lower these limits on the shared context. Without the reset, a bound of 3
        // downloads would carry over into tests that do not expect it.
        m_context->setDownloadLimits(DownloadLimits());
        m_context->setFamilyLimits(FamilyLimits());
    }
    void cleanup()
    {
        // Pages a failed test left behind would hear the next test's downloads.
        for (const QPointer<BrowserWidget>& page : qAsConst(m_pages))
            delete page.data();
        // Pages that were deleted during the test have left null pointers in the list, and
        // deleting null does nothing; so a test may delete its pages itself or leave them to this
        // loop.
        m_pages.clear();
        // A box told after the test's answerer had answered the one before (the pages tell
        // one at a time) would be taken by the next test's answerer.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window))
                delete box;
        }
        // Finishes deletions that were put off during the test, so that no half-closed page lives
        // on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page has two names: the title, which follows setTitle() and then the loaded document, and
    // the menu title it was made with, from which the taskbar button's acronym comes. The test
    // changes the first twice and checks that the second still gives the acronym.
    void titleFollowsThePageWhileTheButtonKeepsTheMenuTitle()
    {
        LogCapture log;
        auto* page = newPage(QStringLiteral("Student Records"));
        QCOMPARE(page->title(), QStringLiteral("loading..."));
        QSignalSpy titles(page, &TaskPageWidget::titleChanged);
        page->setTitle(QStringLiteral("Web Browser"));
        QCOMPARE(page->title(), QStringLiteral("Web Browser"));
        const QUrl address = m_server.url("/page");
        page->setUrl(address);
        // Checked without waiting: setUrl() has to write this line before it returns.
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Setting URL: QUrl(\"%1\")").arg(address.toString())));
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Peer Web Page"), 30000);
        // Just the two ends of the list are compared, so titles that the engine reports on the
        // way, while the page loads, do not matter.
        QCOMPARE(titles.first().first().toString(), QStringLiteral("Web Browser"));
        QCOMPARE(titles.last().first().toString(), QStringLiteral("Peer Web Page"));
        QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Student Records")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), QStringLiteral("Peer Web Page"));
        delete page;
    }

    // Detaching is a request to the owner and leaves the page in place, while closing asks for
    // removal and ends the page. The removal signal comes within the click, but the deletion waits
    // for the event loop, hence the guarded pointer and the retried check at the end.
    void buttonsDetachAndClose()
    {
        QPointer<BrowserWidget> page = newPage(QStringLiteral("Portal"));
        QSignalSpy detach(page.data(), &TaskPageWidget::detachClicked);
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        page->findChild<QPushButton*>(QStringLiteral("detachButton"))->click();
        QCOMPARE(detach.count(), 1);
        QCOMPARE(removed.count(), 0);
        page->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QCOMPARE(removed.count(), 1);
        QTRY_VERIFY(!page);
    }

    // The two rows reach a download by different ways: one by the server's attachment answer, the
    // other by a type that the engine does not display.
    void aDownloadIsTakenOnlyByThePageThatStartedIt_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("an attachment") << QByteArray("/attachment") << "grades.txt";
        QTest::newRow("a PDF, which the engine does not show inline") << QByteArray("/report.pdf") << "report.pdf";
    }
    // Two pages with the same menu title share the profile, so both hear of the download that the
    // second one starts. The first has to decline it and stay open; the second takes it, saves it,
    // hands it to the desktop and closes. The body is held meanwhile, so the download can be
    // announced a second time while it runs.
    void aDownloadIsTakenOnlyByThePageThatStartedIt()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, fileName);
        // The body waits for the test, so the download is still running when asked again;
        // what goes first is more than the engine reads to sniff the type.
        PeerHttpServer::Response held = m_server.routeFor(QString::fromLatin1(path));
        // Pads the body to at least 4096 bytes in whole lines: a body without a final line break
        // gets one first, and then rows of 11 bytes follow. With 2048 bytes sent before the hold,
        // at least 2048 are still to come.
        while (held.body.size() < 4096)
            held.body += held.body.endsWith("\n") ? "Name,Grade\n" : "\n";
        // The text attachment grows by another 4096 bytes, to 8192 or more; the PDF keeps just the
        // rows after its end.
        if (!path.endsWith(".pdf"))
            held.body += QByteArray(4096, 'x');
        // The first step sends 2048 bytes and the second holds the rest until release(), so the
        // download cannot finish before the checks on a running one are done.
        held.pacing = { { 0, 2048 }, { PeerHttpServer::Hold, -1 } };
        PeerHttpServer server;
        server.setResponse(QString::fromLatin1(path), held);
        QVERIFY(server.listen());

        QPointer<BrowserWidget> first = newPage(QStringLiteral("Reports"));
        QPointer<BrowserWidget> second = newPage(QStringLiteral("Reports"));
        QSignalSpy firstRemoved(first.data(), &BrowserWidget::removeFromTaskbar);
        QSignalSpy secondRemoved(second.data(), &BrowserWidget::removeFromTaskbar);
        QPointer<QWebEngineDownloadItem> download;
        // Receiver of the connection below, whose lambda writes to a local variable. It is
        // declared after that variable and so destroyed before it, which ends the connection even
        // when a failed check leaves the test early.
        QObject context;
        connect(m_profile, &QWebEngineProfile::downloadRequested, &context,
                [&download](QWebEngineDownloadItem* item) { download = item; });
        LogCapture log;
        second->setUrl(server.url(path));
        QTRY_VERIFY_WITH_TIMEOUT(download, 30000);
        // One line for two pages: the first declined the download and the second recognised it as
        // its own. This is counted before the signal is sent again, as that reaches both pages
        // once more.
        QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("Download from different page")), 1);
        QCOMPARE(download->downloadDirectory(), BrowserWidget::reportsFolder());
        QCOMPARE(BrowserWidget::reportsFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/vu_reports"));

        QTRY_COMPARE_WITH_TIMEOUT(download->state(), QWebEngineDownloadItem::DownloadInProgress, 30000);
        // Sends the profile's signal by hand for a download already under way. The page that owns
        // it has to notice this and warn, not accept the item a second time.
        emit m_profile->downloadRequested(download);
        QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("Download already in progress")), 1);

        server.release();
        // The removal signal marks the point where the page has dealt with the finished file, so
        // the addresses handed to the desktop can be compared right after it without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(secondRemoved.count(), 1, 30000);
        const QString saved = BrowserWidget::reportsFolder() + QLatin1Char('/') + fileName;
        QCOMPARE(m_desktop.urls, QList<QUrl> { QUrl::fromLocalFile(saved) });
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares all bytes, those sent before the hold and those after it, so a file cut at 2048
        // bytes would fail.
        QCOMPARE(file.readAll(), held.body);
        QTRY_VERIFY(!second);
        // The page that did not start the download is still there and has not asked to leave the
        // taskbar.
        QVERIFY(first);
        QCOMPARE(firstRemoved.count(), 0);
        delete first;
    }

    // Breaks off a running download and checks that the page tells the user, closes, and opens
    // nothing. A partial file must not reach an application as if it were whole.
    void aDownloadCutShortIsNotHandedToTheDesktop()
    {
        // Part of the file arrives, then the server goes away.
        PeerHttpServer::Response cut = PeerHttpServer::Response::ok(QByteArray(8192, 'c'));
        cut.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        cut.headers.append(
            qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"cut.csv\"")));
        // Of the 8192 bytes, 2048 go out and 6144 stay behind, so the file is incomplete when the
        // connection closes.
        cut.pacing = { { 0, 2048 }, { PeerHttpServer::Hold, -1 } };
        PeerHttpServer server;
        server.setResponse(QStringLiteral("/cut"), cut);
        QVERIFY(server.listen());

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Reports"));
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        QPointer<QWebEngineDownloadItem> download;
        QObject context;
        connect(m_profile, &QWebEngineProfile::downloadRequested, &context,
                [&download](QWebEngineDownloadItem* item) { download = item; });
        page->setUrl(server.url("/cut"));
        QTRY_VERIFY_WITH_TIMEOUT(download, 30000);
        // Some bytes have to arrive before the connection is cut: the case is a download that
        // breaks off, not one that fails to begin.
        QTRY_VERIFY_WITH_TIMEOUT(download && download->receivedBytes() > 0, 30000);
        ModalAnswerer box(QStringLiteral("OK"), 60000);
        // The engine asks again for the rest; the file is gone by then.
        server.setResponse(QStringLiteral("/cut"), PeerHttpServer::Response::notFound());
        // The order matters: the route already answers "not found" when the connection closes, so
        // a new request by the engine cannot be given the held file again.
        server.closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 60000);
        QCOMPARE(box.seenTitle(), QStringLiteral("Download failed"));
        QCOMPARE(box.seenText(), QStringLiteral("The download of 'cut.csv' did not complete."));
        QCOMPARE(removed.count(), 1);
        // The box and the removal are both done by now, so an address handed over for the partial
        // file would already be in the list.
        QVERIFY(m_desktop.urls.isEmpty());
        QTRY_VERIFY(!page);
    }

    // The download itself succeeds here, but nothing takes the file. The user then has to learn
    // its full path, since the page closes and would otherwise leave no hint of where the file is.
    void aDownloadNoApplicationTakesSaysWhereItWasSaved()
    {
        // No handler for files: the offscreen platform has no desktop to hand them to, so
        // neither the file nor its folder opens.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        PeerHttpServer::Response timetable = PeerHttpServer::Response::ok("Mon,Algebra\nTue,Physics\n");
        timetable.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/csv")));
        timetable.headers.append(
            qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"timetable.csv\"")));
        m_server.setResponse(QStringLiteral("/timetable"), timetable);
        const QString saved = BrowserWidget::reportsFolder() + QStringLiteral("/timetable.csv");
        // A file left by an earlier run could be mistaken for this download, and both the box and
        // the read below expect exactly this path.
        QFile::remove(saved);

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Reports"));
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        LogCapture log;
        ModalAnswerer box(QStringLiteral("OK"), 60000);
        page->setUrl(m_server.url("/timetable"));
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 60000);
        QCOMPARE(box.seenTitle(), QStringLiteral("Download saved"));
        QCOMPARE(box.seenText(),
                 QStringLiteral("No application on this computer opened the downloaded file. It was saved as:\n\n")
                     + saved);
        // This line comes between the two attempts: the file was refused, and the page went on to
        // its folder before it showed the box.
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Failed to open with native application. Open file browser.")));
        QCOMPARE(removed.count(), 1);
        QTRY_VERIFY(!page);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Failing to open the file must not cost its contents; what was saved equals what the
        // server sent.
        QCOMPARE(file.readAll(), timetable.body);
    }

    // Name, type and body are separate columns so that they can contradict each other.
    // "grades.csv" opens as text/csv with a table inside, and does not when the server calls it
    // text/html and sends a page. A refusal is expected when one of the three points to something
    // that can run.
    void whatADownloadIsDecidesWhetherItOpens_data()
    {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opens");
        // Opened from disk, such a page would be a local document whose script asks for another
        // local file, which is why a saved web page counts among the things that can act.
        const QByteArray page = "<!DOCTYPE html><html><body><script>fetch('file:///etc/passwd')</script></body></html>";
        QTest::newRow("a PDF report") << QByteArray("term-report.pdf") << QByteArray("application/pdf")
                                      << PeerDocuments::pdf(1) << true;
        QTest::newRow("a table") << QByteArray("grades.csv") << QByteArray("text/csv")
                                 << QByteArray("Name,Grade\nAda,A\n") << true;
        QTest::newRow("a web page") << QByteArray("report.html") << QByteArray("text/html") << page << false;
        QTest::newRow("a web page of another ending")
            << QByteArray("report.xhtml") << QByteArray("application/octet-stream") << page << false;
        QTest::newRow("a picture that is a page")
            << QByteArray("chart.svg") << QByteArray("image/svg+xml") << PeerDocuments::svg() << false;
        QTest::newRow("a script") << QByteArray("fees.js") << QByteArray("application/javascript")
                                  << QByteArray("while (true) {}\n") << false;
        QTest::newRow("a shell script") << QByteArray("setup.sh") << QByteArray("application/x-sh")
                                        << QByteArray("#!/bin/sh\nrm -rf \"$HOME\"\n") << false;
        QTest::newRow("a desktop entry") << QByteArray("portal.desktop") << QByteArray("application/x-desktop")
                                         << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << false;
        // The length is given because the header holds zero bytes: without it the array would end
        // after the first 3 of its 8 bytes. With the 512 zeros after it the body is 520 bytes.
        QTest::newRow("a program") << QByteArray("setup.exe") << QByteArray("application/octet-stream")
                                   << QByteArray("MZ\x90\0\3\0\0\0", 8) + QByteArray(512, '\0') << false;
        // Neither the name, the type nor the 600 equal bytes say what this file is, and the row
        // expects the unknown to stay unopened.
        QTest::newRow("a program without a type")
            << QByteArray("update.bin") << QByteArray("application/octet-stream") << QByteArray(600, '\x7f') << false;
        // The type says plain text and the body has no "#!" line, so the ending is what gives the
        // script away.
        QTest::newRow("a script by its type's ending") << QByteArray("totals.awk") << QByteArray("text/plain")
                                                       << QByteArray("BEGIN { system(\"sh\") }\n") << false;
        QTest::newRow("a page by the server's word, named as a table")
            << QByteArray("grades.csv") << QByteArray("text/html") << page << false;
        // The reverse of the row for ".awk": name and type both say text, and the first line of
        // the contents decides.
        QTest::newRow("a script by its contents, named as text")
            << QByteArray("notes.txt") << QByteArray("text/plain") << QByteArray("#!/bin/sh\nrm -rf \"$HOME\"\n")
            << false;
    }
    // In all rows the file is saved whole and the page closes. The rows differ in what follows:
    // the desktop gets the address, or the user gets a box naming the file and its folder, and the
    // log a warning.
    void whatADownloadIsDecidesWhetherItOpens()
    {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, opens);
        m_server.setResponse(QStringLiteral("/download"), attachment(fileName, contentType, body));
        const QString saved = BrowserWidget::reportsFolder() + QLatin1Char('/') + QString::fromLatin1(fileName);
        // Two rows save "grades.csv" with different bodies, so the file of the earlier one has to
        // go before the later one is checked.
        QFile::remove(saved);

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Reports"));
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        LogCapture log;
        std::unique_ptr<ModalAnswerer> box;
        // The answerer is made just for rows that expect a box. In the others an unexpected box
        // would be answered and vanish; without an answerer it stays open for the check on modal
        // widgets to find.
        if (!opens)
            box = std::make_unique<ModalAnswerer>(QStringLiteral("OK"), 60000);
        page->setUrl(m_server.url("/download"));
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 60000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        if (opens) {
            QCOMPARE(m_desktop.urls, QList<QUrl> { QUrl::fromLocalFile(saved) });
            QVERIFY(!QApplication::activeModalWidget());
        } else {
            // Waits, because the page may ask for its removal before the box has been answered.
            QTRY_VERIFY(box->answered());
            QCOMPARE(box->seenTitle(), QStringLiteral("Download saved"));
            QCOMPARE(box->seenText(),
                     QStringLiteral("The downloaded file '%1' was saved, but not opened: it is a web page, a script "
                                    "or a program, which could act on this computer. It is in the folder:\n\n%2")
                         .arg(QString::fromLatin1(fileName), BrowserWidget::reportsFolder()));
            // The box alone would not prove the refusal: the address must not have gone to the
            // desktop beside it.
            QVERIFY(m_desktop.urls.isEmpty());
            QCOMPARE(log.countContaining(QtWarningMsg,
                                         QStringLiteral("BrowserWidget::downloadFinished() - not handed to the "
                                                        "desktop: \"%1\"")
                                             .arg(saved)),
                     1);
        }
        QTRY_VERIFY(!page);
    }

    // Five frames ask for a download and the limit is 3, so three run and two are refused, with a
    // box for the user and two lines in the log. Deleting the page then has to cancel the three
    // that run.
    void aPageStartsSoManyDownloads()
    {
        // Each download waits for the test, so that all run at once; a page of frames starts
        // them with no click.
        PeerHttpServer::Response held = attachment("held.csv", "text/csv", QByteArray(8192, 'h'));
        held.pacing = { { 0, 2048 }, { PeerHttpServer::Hold, -1 } };
        PeerHttpServer server;
        server.setResponse(QStringLiteral("/held"), held);
        // The frames ask for "/held?0" to "/held?4", five separate addresses that the one route
        // "/held" answers.
        server.setResponse(QStringLiteral("/frames"),
                           htmlPage("<body><script>for (var i = 0; i < 5; ++i) {"
                                    "  var f = document.createElement('iframe'); f.src = '/held?' + i;"
                                    "  document.body.appendChild(f); }</script></body>"));
        QVERIFY(server.listen());
        // Only the number of files is lowered. The bound on bytes keeps its default, so that a
        // refusal here can come from the count alone.
        m_context->setDownloadLimits(DownloadLimits { 3, DownloadLimits().bytes });

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Reports"));
        QList<QPointer<QWebEngineDownloadItem>> downloads;
        QObject context;
        connect(m_profile, &QWebEngineProfile::downloadRequested, &context,
                [&downloads](QWebEngineDownloadItem* item) { downloads << item; });
        const QString refused = QStringLiteral("PageDownloads::admit() - refused a download: \"held.csv\" the page "
                                               "has started 3 downloads");
        LogCapture log;
        ModalAnswerer box(QStringLiteral("OK"), 60000);
        page->setUrl(server.url("/frames"));
        // The profile announces a download before a page decides on it, so the refused ones are
        // counted here too: five, not three.
        QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 5, 60000);
        QTRY_VERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Download refused"));
        QCOMPARE(box.seenText(),
                 QStringLiteral("The page asked to download 'held.csv', but it has started 3 "
                                "downloads already, which is as many as a page may."));
        QCOMPARE(log.countContaining(QtWarningMsg, refused), 2);
        // The engine deletes a download that no page accepted.
        QList<QPointer<QWebEngineDownloadItem>> running;
        // Guarded pointers are needed here, since those of the refused downloads may have become
        // null. The three that remain must be in progress, neither finished nor cancelled.
        for (const QPointer<QWebEngineDownloadItem>& download : qAsConst(downloads)) {
            if (download && download->state() == QWebEngineDownloadItem::DownloadInProgress)
                running << download;
        }
        QCOMPARE(running.size(), 3);

        // The page's downloads go with it.
        delete page.data();
        for (const QPointer<QWebEngineDownloadItem>& download : qAsConst(running))
            QTRY_COMPARE_WITH_TIMEOUT(download->state(), QWebEngineDownloadItem::DownloadCancelled, 30000);
        // One line for each download that was running, so the two refused earlier are not
        // cancelled a second time.
        QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("the page has gone; cancelled its download")), 3);
        QVERIFY(m_desktop.urls.isEmpty());
        // Released last: a body let go earlier could complete a download before the page's end had
        // cancelled it.
        server.release();
    }

    // The three rows pass the same bound of 1 MiB at different moments: by the announced size
    // before the bytes are there, by the bytes received while more are due, and by a file that may
    // already be complete.
    void aPageDownloadsSoManyBytes_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QList<PeerHttpServer::Step>>("pacing");
        const qint64 bound = 1024 * 1024;
        // Announced, the size is known with the first bytes; the rest waits, so the
        // download cannot end before the size has been seen.
        QTest::newRow("announced larger")
            << true << QList<PeerHttpServer::Step> { { 0, 65536 }, { PeerHttpServer::Hold, -1 } };
        // Sends 1048576 + 65536 = 1114112 bytes of a body whose size is not announced and then
        // holds, so the bound is passed while the download is still running.
        QTest::newRow("growing larger") << false
                                        << QList<PeerHttpServer::Step> { { 0, bound + 65536 },
                                                                         { PeerHttpServer::Hold, -1 } };
        // All at once: the download may end before the engine reports its progress.
        QTest::newRow("growing larger at once") << false << QList<PeerHttpServer::Step>();
    }
    // The body is 2 MiB against a bound of 1 MiB. Whichever way the excess shows, the user gets
    // one box, the page closes, and neither a file nor an address for the desktop is left behind.
    void aPageDownloadsSoManyBytes()
    {
        QFETCH(bool, announced);
        QFETCH(QList<PeerHttpServer::Step>, pacing);
        const qint64 bound = 1024 * 1024;
        // The number of files keeps its default, so that the size is what stops the download.
        m_context->setDownloadLimits(DownloadLimits { DownloadLimits().files, bound });
        PeerHttpServer::Response big = attachment("big.csv", "text/csv", QByteArray(2 * bound, 'b'));
        // Without a content length the engine cannot know the size beforehand, and the bound has
        // to be checked against what has arrived.
        big.sendContentLength = announced;
        big.pacing = pacing;
        PeerHttpServer server;
        server.setResponse(QStringLiteral("/big"), big);
        QVERIFY(server.listen());
        const QString saved = BrowserWidget::reportsFolder() + QStringLiteral("/big.csv");
        QFile::remove(saved);

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Reports"));
        QPointer<QWebEngineDownloadItem> download;
        QObject context;
        connect(m_profile, &QWebEngineProfile::downloadRequested, &context,
                [&download](QWebEngineDownloadItem* item) { download = item; });
        LogCapture log;
        ModalAnswerer box(QStringLiteral("OK"), 60000);
        page->setUrl(server.url("/big"));
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 60000);
        QCOMPARE(box.seenTitle(), QStringLiteral("Download stopped"));
        QCOMPARE(box.seenText(),
                 QStringLiteral("The download of 'big.csv' was stopped: it is larger than a page may "
                                "download (1 MiB in all)."));
        // Two messages are possible: one for a download stopped while running, one for a file that
        // was complete and had to be removed. Which one comes depends on timing, so the counts are
        // added: 1 + 0 or 0 + 1 passes, while none or both fails.
        QCOMPARE(log.countContaining(QtWarningMsg,
                                     QStringLiteral("PageDownloads - stopped a download: \"big.csv\" "
                                                    "the page's downloads would pass 1048576 bytes"))
                     + log.countContaining(QtWarningMsg,
                                           QStringLiteral("PageDownloads - removed a download: \"%1\" "
                                                          "the page's downloads passed 1048576 bytes")
                                               .arg(saved)),
                 1);
        QVERIFY(download);
        // With 2097152 bytes announced, the download has to stop on the size alone, so what was
        // received stays within the bound. The growing rows pass it by design and are not held to
        // this.
        if (announced)
            QVERIFY(download->receivedBytes() <= bound);
        // The download has ended: the page goes, and no other box says so.
        QTRY_VERIFY_WITH_TIMEOUT(!page, 30000);
        QCOMPARE(log.countContaining(QStringLiteral("download did not complete")), 0);
        QVERIFY(!QApplication::activeModalWidget());
        // Holds for both ways of ending: a stopped download leaves no partial file under this
        // name, and a complete one has been deleted.
        QVERIFY(!QFile::exists(saved));
        QVERIFY(m_desktop.urls.isEmpty());
        server.release();
    }

    // Each row is a different road from a web page to an address outside the web. The click column
    // marks links that need a real mouse click, and the refusal column a warning that the client
    // itself has to log.
    void aPageReachesNoLocalAddress_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("refusal");
        // "BAIT" stands for the address of a file of the test's own. The engine itself stops
        // a web page that goes to a local file, and the page's script goes on; the page's own
        // guard stops a frame of the server's bytes, and the profile's a link to a scheme the
        // engine does not know (which would go to the desktop). Each page says in its title
        // that it has tried.
        const QString none;
        // Ends before the address, because the address differs between rows; the log is searched
        // for this beginning.
        const QString refused = QStringLiteral("WebPage::acceptNavigationRequest() - refused to go to an address "
                                               "that is not a web page's:");
        QTest::newRow("a script goes to a local file")
            << QByteArray("<body><script>location.href = 'BAIT'; document.title = 'Tried';</script></body>") << false
            << none;
        QTest::newRow("a frame of a local file")
            << QByteArray("<body><iframe src=\"BAIT\"></iframe><script>document.title = 'Tried';</script></body>")
            << false << none;
        QTest::newRow("a window of a local file")
            << QByteArray("<body><script>window.open('BAIT'); document.title = 'Tried';</script></body>") << false
            << none;
        QTest::newRow("a frame of the server's bytes")
            << QByteArray("<body><iframe src=\"data:text/html,<p>inside</p>\"></iframe>"
                          "<script>document.title = 'Tried';</script></body>")
            << false << refused;
        QTest::newRow("a link to a local program's scheme, clicked")
            << QByteArray("<body><a href=\"x-vu-test:run?cmd=sh\" onclick=\"document.title = 'Tried'\">x</a></body>")
            << true << none;
        QTest::newRow("a mail link, clicked")
            << QByteArray("<body><a href=\"mailto:registrar@example.edu\" onclick=\"document.title = 'Tried'\">x</a>"
                          "</body>")
            << true << none;
        // The empty html is a mark: the test then answers with a redirect and not with a page.
        QTest::newRow("a redirect to a local file") << QByteArray() << false << none;
    }
    // After the hostile page has tried, the same browser page must still be able to load an
    // ordinary one. With that loaded, nothing may have reached the desktop, the bait must be
    // unopened, and no page opened on the way may show a local file.
    void aPageReachesNoLocalAddress()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, click);
        QFETCH(QString, refusal);
        HostileMarkup bait;
        QVERIFY(bait.isReady());
        // The encoded form has no spaces or quotes, so it can stand in a header, an attribute or a
        // script string alike.
        const QByteArray baitAddress = QUrl::fromLocalFile(bait.baitPath()).toEncoded();
        PeerHttpServer::Response response;
        if (html.isEmpty()) {
            // A redirect has no document whose title could say that it tried, so this row is
            // judged by its failed load further down.
            response.status = 302;
            response.headers.append(qMakePair(QByteArray("Location"), baitAddress));
        } else {
            // The whole page is the link, so that a click anywhere follows it.
            response = htmlPage("<head><title>Hostile</title><style>a { display: block; height: 400px; }</style>"
                                "</head>"
                                + html.replace("BAIT", baitAddress));
        }
        PeerHttpServer server;
        server.setResponse(QStringLiteral("/hostile"), response);
        server.serveWebPages();
        QVERIFY(server.listen());

        QPointer<BrowserWidget> page = newPage(QStringLiteral("Portal"));
        QList<QPointer<BrowserWidget>> opened;
        // The signal returns a value: the caller gets the page that the lambda makes. So a
        // script's window.open() finds a real page to use, and a refusal cannot come from there
        // being nowhere to open it.
        connect(page.data(), &BrowserWidget::needNew, this, [&](const QString& menuTitle) {
            opened << newPage(menuTitle);
            return opened.last().data();
        });
        page->show();
        // The click below goes to a position in the window, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto* view = page->findChild<WebView*>();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        LogCapture log;
        page->setUrl(server.url("/hostile"));
        QVERIFY(loaded.wait(30000));
        if (click) {
            // The engine draws into a child widget and takes mouse input there; the view names it
            // as its focus proxy. A click sent to the view itself would not reach the page.
            QWidget* surface = view->focusProxy();
            QVERIFY(surface);
            QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        }
        // A load that ends in a redirect to a local file reports failure. The other rows load
        // well, and their title "Tried" proves that the script or the click handler has run.
        if (html.isEmpty())
            QCOMPARE(loaded.first().first().toBool(), false);
        else
            QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Tried"), 30000);
        if (!refusal.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(log.countContaining(QtWarningMsg, refusal) > 0, 30000);
        // What the engine decided on the way is done once the next page has come. A
        // navigation the click started may come after this one and stop it (on a busy
        // machine it does): then the next page is asked for again.
        for (int attempt = 0; attempt < 3 && page->title() != QLatin1String("Peer Web Page"); ++attempt) {
            page->setUrl(server.url("/page"));
            // The loop's own test reads the title again; the wait's answer says nothing more.
            (void)QTest::qWaitFor([&page] { return page->title() == QLatin1String("Peer Web Page"); }, 30000);
        }
        QCOMPARE(page->title(), QStringLiteral("Peer Web Page"));
        QVERIFY(m_desktop.urls.isEmpty());
        QVERIFY(!bait.baitOpened());
        // A window that was opened may exist, but must not have gone to the bait's address.
        for (const QPointer<BrowserWidget>& other : qAsConst(opened))
            QVERIFY(other->findChild<WebView*>()->url().scheme() != QLatin1String("file"));
        qDeleteAll(opened);
        delete page.data();
    }

    void noPageOfTheProfileReadsLocalFiles()
    {
        // Any page of the profile, not only the client's own: a local page that reads the
        // bait and says what it read in its title.
        HostileMarkup bait;
        QVERIFY(bait.isReady());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Written to disk as a page of its own, so that the request comes from a local document,
        // the kind most likely to be let through to other local files.
        QFile local(folder.filePath(QStringLiteral("local.html")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        // The request is synchronous (the false in open()), so the title is set before the script
        // ends. It becomes "Read" with the length when the bait could be read, and "Not read" when
        // the request threw.
        local.write("<!DOCTYPE html><html><head><title>Local</title><script>"
                    "try { var x = new XMLHttpRequest(); x.open('GET', '"
                    + QUrl::fromLocalFile(bait.baitPath()).toEncoded()
                    + "', false); x.send(); document.title = 'Read ' + x.responseText.length; }"
                      "catch (e) { document.title = 'Not read'; }</script></head><body></body></html>");
        local.close();

        LogCapture log;
        // A plain engine page on the shared profile, without the client's own page class, so that
        // what stops the load has to belong to the profile.
        QWebEnginePage page(m_profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(local.fileName()));
        QVERIFY(loaded.wait(30000));
        QVERIFY(!bait.baitOpened());
        // Excludes just the titles that begin with "Read". The local page is itself stopped by the
        // profile's filter, so its script need not run and the title need not be "Not read".
        QVERIFY(!page.title().startsWith(QStringLiteral("Read")));
        QVERIFY(log.contains(QtWarningMsg,
                             QStringLiteral("WebRequestFilter::interceptRequest() - stopped a request that does not go "
                                            "to the network: \"%1\"")
                                 .arg(QUrl::fromLocalFile(local.fileName()).toString())));
        // Behind the filter: local content reaches neither files nor the network.
        const QWebEngineSettings* settings = m_profile->settings();
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QCOMPARE(settings->unknownUrlSchemePolicy(), QWebEngineSettings::DisallowUnknownUrlSchemes);
    }

    // The page's script asks for 31 windows and 10 may be open at once, so 21 are refused. The
    // bound is on pages open at the same time: deleting one makes room for one more.
    void pagesThatPagesOpenAreTenAtATime()
    {
        // A script that opens pages without end, as far as the client lets it.
        PeerHttpServer::Response opener = PeerHttpServer::Response::ok(
            "<!DOCTYPE html><html><head><title>Opener</title><script>"
            "window.onload = function() { for (var i = 0; i < 31; ++i) window.open('/page?' + i); };"
            "</script></head><body>Opening.</body></html>");
        opener.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
        // Set on the shared server, so that the opener and the "/page" addresses it opens come
        // from the same host.
        m_server.setResponse(QStringLiteral("/opener"), opener);

        QPointer<BrowserWidget> first = newPage(QStringLiteral("Portal"));
        QList<QPointer<BrowserWidget>> opened;
        connect(first.data(), &BrowserWidget::needNew, this, [&](const QString& menuTitle) {
            opened << newPage(menuTitle);
            return opened.last().data();
        });
        const QString refused
            = QStringLiteral("BrowserWidget::openPage() - refused a page opened by a page: 10 such pages are open");
        LogCapture log;
        first->setUrl(m_server.url("/opener"));
        // 31 - 10 = 21. The refusals are awaited first, because the number of opened pages is
        // final only once all requests have been decided.
        QTRY_COMPARE_WITH_TIMEOUT(log.countContaining(QtWarningMsg, refused), 21, 30000);
        QVERIFY(log.contains(QtWarningMsg, refused));
        QCOMPARE(opened.size(), 10);

        // Ten at a time: once one has gone, one more may open, and no more than that.
        delete opened.first().data();
        auto* view = first->findChild<WebView*>();
        // Nine pages are open now. The first call brings them back to ten and the second is
        // refused, which makes 22 refusals in all.
        view->page()->runJavaScript(QStringLiteral("window.open('/page?again'); window.open('/page?over');"));
        QTRY_COMPARE_WITH_TIMEOUT(log.countContaining(QtWarningMsg, refused), 22, 30000);
        // The list also keeps the null pointer of the deleted page, so it counts 11 pages opened
        // in all while ten are open.
        QCOMPARE(opened.size(), 11);
        QTRY_COMPARE_WITH_TIMEOUT(opened.last()->title(), QStringLiteral("Peer Web Page"), 30000);
        for (const QPointer<BrowserWidget>& page : qAsConst(opened))
            delete page.data();
        delete first.data();
    }

    // Each row lowers one limit and leaves the others at their defaults, so the refusal can be
    // traced to that limit. "told" is the end of the box's text, and "handed" the number of files
    // that reach the desktop before the limit holds.
    void aPageAndThePagesItOpensShareOneBudget_data()
    {
        QTest::addColumn<FamilyLimits>("limits");
        QTest::addColumn<qint64>("reportBytes");
        QTest::addColumn<int>("handed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("told");
        // The first page's own report, and then one report for each page the relay opens.
        // The relay counts among the pages opened; a page whose download is refused stays.
        FamilyLimits pages;
        pages.pages = 3;
        // Three pages may be opened: the relay and two pages with a report. Together with the
        // first page's own report, that gives the three files expected.
        QTest::newRow("pages opened in all")
            << pages << qint64(0) << 3
            << "PageFamily::admitPage() - refused a page: the page and the pages opened from it have opened 3 pages"
            << "The web page asked to open another page, but it and the pages opened from it have opened 3 pages, "
               "which is as many as they may.";
        FamilyLimits downloads;
        downloads.downloads.files = 3;
        // The relay starts no report of its own here, so three downloads mean the first page's
        // report and those of two pages after it.
        QTest::newRow("downloads") << downloads << qint64(0) << 3
                                   << "the page and the pages opened from it have started 3 downloads"
                                   << "have started 3 downloads, which is as many as they may.";
        FamilyLimits reports;
        reports.reports = 3;
        // A report that was running when the third was handed is saved, not handed.
        QTest::newRow("reports handed to the desktop")
            << reports << qint64(0) << 3 << "the page and the pages opened from it have handed 3 files to the desktop"
            << "have had 3 files opened on this computer, which is as many as they may.";
        // The first report fits, and the first page's with any other would not.
        FamilyLimits bytes;
        bytes.downloads.bytes = 1024 * 1024;
        // A report is 640 KiB, so two would make 1310720 bytes against a bound of 1048576: one
        // file is handed over.
        QTest::newRow("bytes") << bytes << qint64(640 * 1024) << 1
                               << "the downloads of the page and the pages opened from it reached 1048576 bytes"
                               << "may download 1 MiB in all.";
    }
    // A page that opens others must not gain a fresh allowance with each of them. The budget
    // belongs to the whole family and has to outlast the first page, which closes early in the
    // test while the pages it opened go on.
    void aPageAndThePagesItOpensShareOneBudget()
    {
        QFETCH(FamilyLimits, limits);
        QFETCH(qint64, reportBytes);
        QFETCH(int, handed);
        QFETCH(QString, refusal);
        QFETCH(QString, told);
        PeerHttpServer server;
        server.serveOpeningPages(100, reportBytes);
        QVERIFY(server.listen());
        m_context->setFamilyLimits(limits);
        // The bytes in this folder are added up below, so files that other tests saved there would
        // count against the limit.
        QDir(BrowserWidget::reportsFolder()).removeRecursively();

        QPointer<BrowserWidget> first = newPage(QStringLiteral("Reports"));
        // Pages opened by opened pages need an answer too, or the relay could not go on and the
        // limits would not be reached.
        openPagesAsTheWindowDoes(first);
        LogCapture log;
        ModalAnswerer box(QStringLiteral("OK"), 60000);
        first->setUrl(server.url("/opener"));
        // The first page closes after its own report, before the relay opens a page: the
        // pages it opened go on within its budget.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 60000);
        // Ends on three refusals, enough to show that they share one box, or as soon as too many
        // files were handed over, so that a broken limit fails at once and not after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(log.countContaining(QtWarningMsg, refusal) >= 3 || m_desktop.urls.size() > handed,
                                 60000);
        QCOMPARE(m_desktop.urls.size(), handed);
        // The first page's own report is number 0 and comes before the relay opens anything, so it
        // heads the list.
        QCOMPARE(m_desktop.urls.first(),
                 QUrl::fromLocalFile(BrowserWidget::reportsFolder() + QStringLiteral("/report0.pdf")));
        for (const QUrl& report : qAsConst(m_desktop.urls))
            QVERIFY2(QFile::exists(report.toLocalFile()), qPrintable(report.toString()));
        // A download stopped on the way leaves its part behind for a moment.
        const auto savedBytes = [] {
            qint64 saved = 0;
            for (const QFileInfo& file : QDir(BrowserWidget::reportsFolder()).entryInfoList(QDir::Files))
                saved += file.size();
            return saved;
        };
        // Retried because of those passing partial files. In the rows that do not limit bytes, the
        // bound is the default one.
        QTRY_VERIFY_WITH_TIMEOUT(savedBytes() <= limits.downloads.bytes, 30000);

        // Told once for the family, however many refusals followed.
        QVERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Web page limit reached"));
        QVERIFY2(box.seenText().endsWith(told), qPrintable(box.seenText()));
        // The box that was answered is gone and no second one with this title stands open behind
        // it.
        QCOMPARE(ModalAnswerer::countShown(QStringLiteral("Web page limit reached")), 0);
    }

    // Both ways of opening a window give a page in the taskbar; the type column is the name that
    // the log gives to the engine's kind of window.
    void tabsAndDialogsBecomePagesOfTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("a link with a new-tab target") << QByteArray("/newtab") << "WebBrowserTab";
        QTest::newRow("a dialog-style window") << QByteArray("/dialog") << "WebDialog";
    }
    // The opener asks its owner for a page through needNew and passes its menu title, not the
    // title of its document. The new page then belongs to the same menu entry and has the same
    // acronym, while its own title comes from what it loads.
    void tabsAndDialogsBecomePagesOfTheirOwn()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, type);
        QPointer<BrowserWidget> opener = newPage(QStringLiteral("Financial Aid"));
        QStringList asked;
        QPointer<BrowserWidget> opened;
        connect(opener.data(), &BrowserWidget::needNew, this, [&](const QString& menuTitle) {
            asked << menuTitle;
            opened = newPage(menuTitle);
            return opened.data();
        });
        LogCapture log;
        opener->setUrl(m_server.url(path));
        // Waits for the request itself; the opened pointer is set in the same call, so it may be
        // used from here on.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 30000);
        QCOMPARE(asked, QStringList { QStringLiteral("Financial Aid") });
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("createWindow! type: %1").arg(type)));
        QTRY_COMPARE_WITH_TIMEOUT(opened->title(), QStringLiteral("Peer Web Page"), 30000);
        QCOMPARE(opened->acronym(), opener->acronym());
        delete opened;
        delete opener;
    }

    void newWindowsAndBackgroundTabsOpenNothing_data()
    {
        QTest::addColumn<int>("type");
        // The enum values travel as int, which QtTest can store without a declaration, and are
        // cast back in the test.
        QTest::newRow("a new window") << int(QWebEnginePage::WebBrowserWindow);
        QTest::newRow("a background tab") << int(QWebEnginePage::WebBrowserBackgroundTab);
    }
    // Calls createWindow() directly, as the engine would, since these two kinds need no page to
    // provoke them. A null result tells the engine that there is no view for the new window.
    void newWindowsAndBackgroundTabsOpenNothing()
    {
        QFETCH(int, type);
        WebView view(m_profile, nullptr);
        QSignalSpy asked(&view, &WebView::needNew);
        LogCapture log;
        QCOMPARE(view.createWindow(QWebEnginePage::WebWindowType(type)), static_cast<QWebEngineView*>(nullptr));
        // No request went out either, so the owner is not left with an empty page that the engine
        // does not use.
        QCOMPARE(asked.count(), 0);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("New browser type not supported!!!")));
    }

    // A script that closes its window takes the same way as the close button: one removal signal,
    // and then the deletion through the event loop.
    void thePageMayCloseItsWindow()
    {
        QPointer<BrowserWidget> page = newPage(QStringLiteral("Portal"));
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        LogCapture log;
        page->setUrl(m_server.url("/close"));
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 30000);
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Window close requested by page.")));
        QTRY_VERIFY(!page);
    }

    void anEndedRenderProcessAsksToReload_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("Yes reloads") << "Yes" << true;
        QTest::newRow("No leaves the page as it is") << "No" << false;
    }
    // The end of the render process is announced by hand and the process itself lives on, so the
    // page can still load when the answer is Yes. The status chooses the box's title, and the code
    // 9 shows in its text.
    void anEndedRenderProcessAsksToReload()
    {
        QFETCH(QString, answer);
        QFETCH(bool, reloads);
        QPointer<BrowserWidget> page = newPage(QStringLiteral("Portal"));
        auto* view = page->findChild<WebView*>();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        page->setUrl(m_server.url("/page"));
        QVERIFY(loaded.wait(30000));
        // Taken after the first load, as is the spy for started loads, so that what is counted
        // later can come just from the reload.
        const int requestsBefore = m_server.requests().size();
        QSignalSpy started(view, &QWebEngineView::loadStarted);

        // Has to be waiting before the signal is sent: the box runs its own event loop inside that
        // call, which returns once it has been answered.
        ModalAnswerer box(answer);
        emit view->renderProcessTerminated(QWebEnginePage::KilledTerminationStatus, 9);
        QVERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Render process killed"));
        QCOMPARE(box.seenText(),
                 QStringLiteral("Render process exited with code: 9\nDo you want to reload the page ?"));
        // A reload shows twice: the view starts a load, and the server sees a further request.
        if (reloads) {
            QVERIFY(started.wait(30000));
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() > requestsBefore, 30000);
        } else {
            // Gives a reload that was merely queued the chance to start, so that a count of 0
            // means something.
            QCoreApplication::processEvents();
            QCOMPARE(started.count(), 0);
        }
        QSignalSpy removed(page.data(), &BrowserWidget::removeFromTaskbar);
        // The page still works after either answer and closes in the ordinary way.
        page->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QCOMPARE(removed.count(), 1);
        QTRY_VERIFY(!page);
    }

    void aPageClosedWhileAskingToReloadIsLeftAlone()
    {
        // A detached page is its own window, the box's parent: it goes with the box open.
        QPointer<BrowserWidget> page = newPage(QStringLiteral("Portal"));
        auto* view = page->findChild<WebView*>();
        // Runs while the box is open and deletes the page, and with it the box, in the middle of
        // the page's own question. When the box's loop returns, the code that asked must find out
        // that the page is gone and leave it alone.
        ModalAnswerer box([&page](QWidget*) { delete page.data(); });
        emit view->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
        QVERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Render process crashed"));
        QVERIFY(!page);
        // No box may stay behind without its page.
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    // Answers the page's asks for new pages as the main window does: each new page answers
    // its own the same way.
    void openPagesAsTheWindowDoes(BrowserWidget* page)
    {
        // The connection is made before the new page is handed back, so it is in place by the time
        // that page loads something and asks for pages in turn. This is how a chain of pages of
        // any length gets its answers.
        connect(page, &BrowserWidget::needNew, this, [this](const QString& menuTitle) {
            BrowserWidget* opened = newPage(menuTitle);
            openPagesAsTheWindowDoes(opened);
            return opened;
        });
    }

    // Pages have no parent, so nothing but the page itself, the test or cleanup() deletes them;
    // the entry in m_pages is what lets cleanup() find those that a failed check left behind.
    BrowserWidget* newPage(const QString& menuTitle)
    {
        auto* page = new WebBrowserWidget(menuTitle, m_context, nullptr);
        page->resize(640, 480);
        m_pages << page;
        return page;
    }

    // Guarded pointers, because a page may delete itself when it closes; its entry then turns null
    // and is not deleted twice.
    QList<QPointer<BrowserWidget>> m_pages;
    QSharedPointer<WebContext> m_context;
    QWebEngineProfile* m_profile = nullptr;
    // Shared by tests that need just ordinary answers. Tests that hold a body or close connections
    // make a server of their own, so that they cannot disturb the others.
    PeerHttpServer m_server;
    // Receives what would have gone to the desktop; an empty list shows that nothing with a caught
    // scheme was handed over.
    vutest::UrlCatcher m_desktop;
};

VU_TEST_MAIN(TestBrowserWidget)
#include "tst_browserwidget.moc"
