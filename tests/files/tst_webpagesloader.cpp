/*
 * Runs WebPagesLoader on the library beside the test program and on paths that cannot give web
 * pages. A successful pages() gives the object that makes contexts and pages; after a null one,
 * unavailable() holds the text that BrowserWidget::showUnavailable() puts on the page. The
 * captured log shows that a loader reports its outcome once, however often pages() is asked.
 */
#include "files/BrowserWidget.h"
#include "files/WebPages.h"
#include "files/WebPagesLoader.h"
#include "files/web/WebContext.h"
#include "peer/PeerHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>

using vupeer::PeerHttpServer;
using vutest::LogCapture;

// The web pages come from a library that the client loads when the first web page opens:
// from next to the program, it gives pages on the web engine; where it cannot be loaded,
// the page says why in plain words.
class TestWebPagesLoader : public QObject
{
    Q_OBJECT
private slots:
    void theLibraryNextToTheProgramShowsWebPages()
    {
        // The page comes from a server inside the test, so the title check needs no outside
        // network.
        PeerHttpServer server;
        server.serveWebPages();
        QVERIFY(server.listen());
        QCOMPARE(WebPagesLoader::defaultLibraryPath(), QCoreApplication::applicationDirPath() + "/libvuweb.so");

        // Set up before the loader exists, so that the line about the loading is caught.
        LogCapture log;
        WebPagesLoader loader;
        WebPages* pages = loader.pages();
        QVERIFY2(pages, qPrintable(loader.unavailable()));
        QCOMPARE(loader.pages(), pages);
        QVERIFY(loader.unavailable().isEmpty());
        QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("Loaded the web pages from")), 1);

        QSharedPointer<WebContext> context = pages->newContext(QStringLiteral("tester"));
        QPointer<BrowserWidget> page = pages->newPage(QStringLiteral("Portal"), context, nullptr);
        QVERIFY(page);
        auto* view = page->findChild<QWebEngineView*>();
        QVERIFY(view);
        // The view must run on the profile of the context it was given, not on the engine's
        // default one.
        QCOMPARE(view->page()->profile(), context->madeProfile());
        page->resize(640, 480);
        page->show();
        page->setUrl(server.url("/page"));
        // Starting the engine and loading the first page can take far longer than the usual five
        // seconds of QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Peer Web Page"), 30000);
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("engineMissingText")));
        // Made without a parent, the page belongs to the test; it goes before the context, the
        // loader and the server, which are destroyed at the end of the function.
        delete page.data();
    }

    // The profile's folder is named after the user: whatever the name holds, it is one folder
    // of the engine's own, and one for each name.
    void eachUserNameKeepsItsProfileInAFolderOfItsOwn()
    {
        WebPagesLoader loader;
        WebPages* pages = loader.pages();
        QVERIFY2(pages, qPrintable(loader.unavailable()));
        // Besides names that act as paths, the list pairs "." with "%2E" and ".hidden" with
        // "%2Ehidden": an encoding that turned the dot into %2E but left a percent sign as it is
        // would give both names of a pair one folder.
        const QStringList names { "tester", "../../escaped", "a/b", ".", "..", ".hidden", "%2E", "%2Ehidden", "" };
        QSet<QString> folders;
        QString engineFolder;
        for (const QString& name : names) {
            QSharedPointer<WebContext> context = pages->newContext(name);
            QWebEngineProfile* profile = context->profile();
            QVERIFY(profile);
            const QFileInfo folder(profile->persistentStoragePath());
            // The ordinary name "tester" comes first and sets the parent folder that the other
            // names must share.
            if (engineFolder.isEmpty())
                engineFolder = folder.absolutePath();
            // absolutePath() is the folder that holds the entry, so "a/b" used as a path would
            // give a parent one level too deep.
            QVERIFY2(folder.absolutePath() == engineFolder, qPrintable(name + " -> " + folder.filePath()));
            // The last part has to be a real name: "." or ".." would mean the shared folder or the
            // one above it.
            QVERIFY2(folder.fileName() != "." && folder.fileName() != ".." && !folder.fileName().isEmpty(),
                     qPrintable(name));
            folders.insert(folder.fileName());
        }
        // The set drops duplicates, so nine folders for nine names means that no two users share
        // one.
        QCOMPARE(folders.size(), names.size());
        QVERIFY(folders.contains("tester"));
    }

    void aLibraryThatCannotBeLoadedIsNamedOnThePage_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");
        // No file: the library was not installed with the program.
        QTest::newRow("missing") << "libvuweb.so" << QByteArray() << "There is no file ";
        // Fourteen bytes are less than the header of a shared library, and the expected words are
        // the system loader's own.
        QTest::newRow("not a library") << "libvuweb.so" << QByteArray("not a library\n") << "file too short";
        // A library, but not the web pages' (the path names the Qt core library itself).
        QTest::newRow("another library") << QString() << QByteArray()
                                         << "does not hold the client's web pages (it has no vuWebPages)";
    }
    void aLibraryThatCannotBeLoadedIsNamedOnThePage()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An empty file name keeps this path, a library that does load but lacks the entry point;
        // the other rows replace it with a path in the temporary folder.
        QString path = QLibraryInfo::location(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt5Core.so.5");
        if (!fileName.isEmpty()) {
            path = folder.filePath(fileName);
            // Without contents no file is written, which makes the "missing" case.
            if (!contents.isEmpty()) {
                // The file is closed at the end of this block, before the loader reads it.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(contents);
            }
        }

        LogCapture log;
        WebPagesLoader loader(path);
        QVERIFY(!loader.pages());
        // Asked again, it neither tries again nor says it again.
        QVERIFY(!loader.pages());
        QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("the web pages cannot be loaded")), 1);
        const QString message = loader.unavailable();
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(message.startsWith(QStringLiteral("The part of the client that shows web pages could not be loaded:")));
        QVERIFY(
            message.contains(QStringLiteral("Web pages need the library %1 next to the client's program").arg(path)));
        QVERIFY(message.endsWith(QStringLiteral("Everything else in the client works as usual.")));

        // The page the client shows in its place.
        BrowserWidget page(QStringLiteral("Portal"), nullptr);
        // The address is set after the page has been marked unavailable, and must still reach its
        // label without an engine view being made.
        page.showUnavailable(message);
        page.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/portal")));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("engineMissingHeading"))->text(),
                 QStringLiteral("Web pages cannot be shown"));
        auto* text = page.findChild<QLabel*>(QStringLiteral("engineMissingText"));
        QCOMPARE(text->text(), message);
        // As plain text, a path or loader error with < or & in it is shown as it is, not read as
        // markup.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        auto* address = page.findChild<QLabel*>(QStringLiteral("engineMissingAddress"));
        QCOMPARE(address->text(), QStringLiteral("The page asked for: http://127.0.0.1:9/portal"));
        // The page itself is never shown, so isVisible() would be false in any case; isHidden()
        // tells whether the label was hidden on its own account.
        QVERIFY(!address->isHidden());
        QVERIFY(!page.findChild<QWebEngineView*>());
    }
};

VU_TEST_MAIN(TestWebPagesLoader)
#include "tst_webpagesloader.moc"
