/*
 * Hands a main window data to view, texts to print, web page launches, recent-file answers and
 * help addresses, and checks what the user would then see. A test calls the window directly,
 * invokes or emits on it, or feeds a serialized envelope to the connection, then looks for the
 * outcome among the top-level windows, the task manager's children, the captured log or a modal
 * box. A modal box blocks the call that opens it, so its answerer has to be created before that
 * call. Settings, the program starter and the desktop's URL handlers belong to the whole process,
 * so they are reset between tests or within the test that changes them.
 */
#include "CampusMenu.h"
#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "connection/MainConnection.h"
#include "connection/MenuRig.h"
#include "connection/MenuItem.h"
#include "connection/ProtocolUtil.h"
#include "files/BrowserWidget.h"
#include "files/FileBrowser.h"
#include "files/FileViewer.h"
#include "files/FilesFlyout.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "files/web/WebEngineRequirements.h"
#include "peer/PeerDocuments.h"
#include "peer/PeerHttpServer.h"
#include "platform/Desktop.h"
#include "settings/SettingsManager.h"
#include "shell/HomePageWidget.h"
#include "shell/MainWindow.h"
#include "shell/MenuItemModel.h"
#include "shell/TaskManager.h"
#include "support/AllocationMeter.h"
#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/PdfText.h"
#include "support/PictureContainers.h"
#include "support/TestMain.h"
#include "support/UrlCatcher.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using vutest::LogCapture;
using vutest::ModalAnswerer;

namespace {

// Encodes a picture of one colour in memory, so a row can state the size it expects without a
// picture file on disk. The format is the name of a Qt image writer, such as PNG. The byte array
// returned stays valid after the local buffer is gone.
QByteArray imageBytes(const char* format, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it makes the encoded bytes the same on each run.
    image.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Finds windows of one class through the application, because the viewers have no parent to search
// from. Hidden windows are listed too, and subclasses of T match the cast. The pointers are
// borrowed: they dangle once the window is closed or cleanup has run.
template<class T> QList<T*> openWindows()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            found << t;
    }
    return found;
}

} // namespace

using vutest::UrlCatcher;

// Qt Test calls the private slots in the order they are declared, and pairs a test with the slot
// of the same name ending in _data. The init and cleanup slots run around each data row, not just
// around each test, so rows do not share a window.
class TestMainWindowServices : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first window is built.
    void initTestCase() { StyleManager::init(); }
    void init()
    {
        // Stored settings outlive a window. Without this, the external viewer switched on by one
        // test would also take the texts of the tests after it.
        QSettings().clear();
        m_connection = std::make_unique<MainConnection>();
        // The settings manager is a singleton that lives through the whole run, so its connection
        // is cleared before a new window is built.
        SettingsManager::instance()->setMainConnection(nullptr);
        // The window gets a plain pointer and does not own the connection, so the connection has
        // to outlive it.
        m_window = std::make_unique<MainWindow>(m_connection.get(), nullptr);
    }
    void cleanup()
    {
        // The viewers have no parent, so deleting the main window would leave them open and the
        // next test would count them among its own.
        qDeleteAll(openWindows<FileViewer>());
        qDeleteAll(openWindows<ImageFileViewer>());
        qDeleteAll(openWindows<PdfFileViewer>());
        // The window goes before the connection it was given a pointer to.
        m_window.reset();
        m_connection.reset();
        // An empty starter replaces one that a test installed. Such a starter may capture that
        // test's local variables by reference, and those are gone by now.
        Desktop::setProgramStarter(Desktop::ProgramStarter());
    }

    void theFirstWebPageMakesTheUsersWebProfile()
    {
        // The window of a logged-in user.
        m_window.reset();
        // The window built by init came before there was a user name, so it is dropped and a
        // second one is built with the credentials in place.
        m_connection->setCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
        m_window = std::make_unique<MainWindow>(m_connection.get(), nullptr);
        // The web engine starts with the profile: not with the window.
        QVERIFY(!m_window->webProfile());
        // Guarded pointers turn null if a page is deleted elsewhere, and deleting null at the end
        // does nothing.
        QList<QPointer<BrowserWidget>> pages;
        // The first round has to create the profile; the second has to find the same one again.
        for (int i = 0; i < 2; ++i) {
            BrowserWidget* page = nullptr;
            // The method is called by name through the meta-object. If name, arguments or return
            // type do not match, the call fails at run time and page stays null, which the next
            // check catches.
            QMetaObject::invokeMethod(m_window.get(), "launchInternalBrowser", Q_RETURN_ARG(BrowserWidget*, page),
                                      Q_ARG(QString, QString()));
            QVERIFY(page);
            pages << page;
            QWebEngineProfile* profile = m_window->webProfile();
            QVERIFY(profile);
            // Qt gives an off-the-record profile an empty storage name, so a match with the user
            // name also shows that the profile keeps its data on disk under that name.
            QCOMPARE(profile->storageName(), m_connection->username());
            QCOMPARE(page->findChild<QWebEngineView*>()->page()->profile(), profile);
        }
        // Compares addresses: both pages have to use one profile object, not two profiles of the
        // same name.
        QCOMPARE(pages.at(1)->findChild<QWebEngineView*>()->page()->profile(),
                 pages.at(0)->findChild<QWebEngineView*>()->page()->profile());
        // Qt wants web pages destroyed before their profile, so they go while the window still
        // exists.
        qDeleteAll(pages);
    }

    // Sends the launch as a message and expects a page that holds explaining labels in place of a
    // web view, while the window stays usable.
    void aWebPageSaysWhatTheEngineLacksAndTheRestWorks()
    {
        if (!WebEngineRequirements::runsAsSuperUser())
            QSKIP("Only root needs the engine's sandbox switched off.");
        // As root without the switch the engine would end the process as it starts.
        const QByteArray switchValue = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        // A failing QVERIFY or QCOMPARE returns from the test at once, so the variable is restored
        // by a guard and not by a last line that might not be reached.
        auto restore = qScopeGuard([&switchValue] { qputenv("QTWEBENGINE_DISABLE_SANDBOX", switchValue); });
        // The menu has to be in place before the launch arrives: the page's acronym comes from the
        // text of the entry that the menu path leads to.
        m_window->setRootMenuItem(campus::tree());

        LogCapture log;
        Menu::Envelope envelope;
        envelope.mutable_launchurl()->set_url("http://127.0.0.1:9/portal?term=&lt;b&gt;spring");
        envelope.mutable_launchurl()->set_menupath("STU/REC/TRANS.opt");
        QByteArray bytes;
        QVERIFY(Protocol::serialize(envelope, bytes));
        // The message is handled within this call, so the page can be looked for straight away.
        // The size is passed along because serialized bytes may contain zeros.
        m_connection->processMessage(bytes.constData(), bytes.size());

        const QList<BrowserWidget*> pages = m_window->taskManager()->findChildren<BrowserWidget*>();
        QCOMPARE(pages.size(), 1);
        // Guarded, so that the page's deletion after the click on its close button shows as null.
        QPointer<BrowserWidget> page = pages.first();
        QCOMPARE(page->title(), QStringLiteral("Web Browser"));
        QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Transcripts")));
        // Neither a view nor a profile may exist: creating either one would start the engine.
        QVERIFY(!page->findChild<QWebEngineView*>());
        QVERIFY(!m_window->webProfile());
        const QString missing = WebEngineRequirements::missing();
        // The client works in its own folder: the command names it by its whole path.
        QVERIFY(missing.contains(
            QStringLiteral("\n\nQTWEBENGINE_DISABLE_SANDBOX=1 %1\n\n").arg(QCoreApplication::applicationFilePath())));
        auto* text = page->findChild<QLabel*>(QStringLiteral("engineMissingText"));
        QVERIFY(text);
        QCOMPARE(text->text(), missing);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("engineMissingHeading"))->text(),
                 QStringLiteral("Web pages cannot be shown"));
        auto* address = page->findChild<QLabel*>(QStringLiteral("engineMissingAddress"));
        QCOMPARE(address->text(), QStringLiteral("The page asked for: http://127.0.0.1:9/portal?term=&lt;b&gt;spring"));
        // As rich text, the character entities in the query would appear as angle brackets. Plain
        // text shows the address letter for letter as it was sent.
        QCOMPARE(address->textFormat(), Qt::PlainText);
        QCOMPARE(
            log.countContaining(QtWarningMsg, QStringLiteral("WebContext::profile() - the web engine cannot start")),
            1);

        // The rest of the client goes on: a text opens in its viewer, the page closes.
        m_window->viewData(QStringLiteral("notes.txt"), QByteArray("still here"));
        // Waits with the event loop running, so the viewer may appear now or a little later.
        QTRY_COMPARE(openWindows<FileViewer>().size(), 1);
        // The click leads to the page's deletion by way of the event loop, hence the wait for the
        // guarded pointer to turn null.
        page->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QTRY_VERIFY(!page);
        QVERIFY(m_window->taskManager()->findChildren<BrowserWidget*>().isEmpty());
    }

    void emptyDataCannotBeViewed()
    {
        // Presses the named button once a modal box is up and keeps its title and text for the
        // checks. Without it viewData would wait for a user.
        ModalAnswerer box(QStringLiteral("OK"));
        m_window->viewData(QStringLiteral("empty.txt"), QByteArray());
        QVERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Unable to view"));
        QCOMPARE(box.seenText(), QStringLiteral("This file is empty."));
        QVERIFY(openWindows<FileViewer>().isEmpty());
    }

    void theWindowMayGoWhileItSaysItCannotView()
    {
        // A dropped connection takes the window while its box waits.
        ModalAnswerer box([this](QWidget*) { m_window.reset(); });
        // Queued, so viewData runs from the event loop inside the wait below. The answerer then
        // destroys the window while that call is still on the stack, and the call has to return
        // without touching the window's members.
        QMetaObject::invokeMethod(m_window.get(), "viewData", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("empty.txt")), Q_ARG(QByteArray, QByteArray()));
        QTRY_VERIFY(box.answered());
        QVERIFY(!m_window);
        // The box has to go along with the window; one left open would block input in the tests
        // that follow.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // The viewer column names the window class expected. The image size counts for image rows and
    // the text for text rows; other rows leave them empty.
    void theViewerFollowsTheContent_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QString>("text");
        const QByteArray pdf = PeerDocuments::pdf(2);
        // Outer blanks are cut off, then the colon, the inner blank and the slash each become an
        // underscore, which gives a_b_c_d. The dots in the other rows' names stay.
        QTest::newRow("a title with outer blanks, a colon, a blank and a slash names a text")
            << " a:b c/d " << QByteArray("plain words") << "text"
            << "a_b_c_d" << QSize() << "plain words";
        // The bytes decide, not the extension: the name says picture, yet the PDF viewer has to
        // open.
        QTest::newRow("PDF bytes named like an image open as PDF") << "scan.png" << pdf << "pdf"
                                                                   << "scan.png" << QSize() << QString();
        // The length is spelled out because the constructor would otherwise stop at the zero byte:
        // 6 for the first word, 1 for the zero and 5 for the last word make 12. The text viewer
        // shows the part ahead of the zero.
        QTest::newRow("text named like an image opens as text, up to a zero byte")
            << "notes.png" << QByteArray("before\0after", 12) << "text"
            << "notes.png" << QSize() << "before";
        QTest::newRow("a PNG") << "a.png" << imageBytes("PNG", QSize(900, 700)) << "image"
                               << "a.png" << QSize(900, 700) << QString();
        QTest::newRow("a JPEG") << "b.jpg" << imageBytes("JPEG", QSize(64, 48)) << "image"
                                << "b.jpg" << QSize(64, 48) << QString();
        // The expected sizes of the GIF and the SVG are those of the shared sample documents and
        // have to change along with them.
        QTest::newRow("a GIF") << "c.gif" << PeerDocuments::gif() << "image"
                               << "c.gif" << QSize(4, 4) << QString();
        QTest::newRow("a BMP") << "d.bmp" << imageBytes("BMP", QSize(30, 20)) << "image"
                               << "d.bmp" << QSize(30, 20) << QString();
        QTest::newRow("an SVG") << "e.svg" << PeerDocuments::svg() << "image"
                                << "e.svg" << QSize(240, 160) << QString();
    }
    void theViewerFollowsTheContent()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, data);
        QFETCH(QString, viewer);
        QFETCH(QString, windowTitle);
        QFETCH(QSize, imageSize);
        QFETCH(QString, text);
        // Opens the viewer before it returns, so the checks below need no waiting.
        m_window->viewData(title, data);
        QWidget* shown = nullptr;
        if (viewer == QLatin1String("text")) {
            QCOMPARE(openWindows<FileViewer>().size(), 1);
            shown = openWindows<FileViewer>().first();
            QCOMPARE(shown->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText(), text);
        } else if (viewer == QLatin1String("pdf")) {
            QCOMPARE(openWindows<PdfFileViewer>().size(), 1);
            shown = openWindows<PdfFileViewer>().first();
        } else {
            QCOMPARE(openWindows<ImageFileViewer>().size(), 1);
            shown = openWindows<ImageFileViewer>().first();
            QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("labelImage"))->pixmap()->size(), imageSize);
        }
        QCOMPARE(shown->windowTitle(), windowTitle);
        QVERIFY(shown->isVisible());
        // With no parent, nothing else would free the viewer once the user closes it.
        QVERIFY(shown->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(shown->parentWidget(), nullptr);
    }

    void imagesThatCannotBeShownAreReported_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        const QByteArray png = imageBytes("PNG", QSize(200, 200));
        // Half of the file still has the PNG signature and header, so it is taken for a picture
        // and fails in decoding. The row gives just the start of the message, as the decoder's own
        // words follow.
        QTest::newRow("a truncated PNG") << png.left(png.size() / 2) << "The image cannot be read: ";
        // There are no pixels behind this header, so the refusal has to come from the declared
        // size and not from a failed decode.
        QTest::newRow("a header declaring 30000 x 30000 pixels")
            << vutest::pngHeaderOnly(30000, 30000) << "The image is too large to show (30000 x 30000 pixels).";
        // Decoded, each would take 381 MiB.
        const QString tooLarge = QStringLiteral("The image is too large to show (10000 x 10000 pixels).");
        // The icon's own entry says 1 x 1, the PNG inside it 10000 x 10000. The message has to
        // give the inner size, so a check of the entry alone would not do.
        QTest::newRow("an icon saying 1 x 1 of a PNG of 10000 x 10000")
            << vutest::iconFile({ { QSize(1, 1), vutest::pngHeaderOnly(10000, 10000) } }) << tooLarge;
        QTest::newRow("a cursor saying 1 x 1 of a PNG of 10000 x 10000")
            << vutest::iconFile({ { QSize(1, 1), vutest::pngHeaderOnly(10000, 10000) } }, true) << tooLarge;
        // The frame is a single pixel, but a GIF is decoded onto its whole screen, so the screen's
        // size is the one that counts.
        QTest::newRow("a GIF of one pixel on a screen of 10000 x 10000")
            << vutest::gifOnScreen(QSize(10000, 10000), { QRect(0, 0, 1, 1) }) << tooLarge;
    }
    void imagesThatCannotBeShownAreReported()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        ModalAnswerer box(QStringLiteral("OK"));
        vutest::AllocationMeter meter;
        // Started right before the call, so the fixtures built earlier do not count towards the
        // peak.
        meter.start();
        m_window->viewData(QStringLiteral("broken.png"), data);
        // A decoded picture of 10000 x 10000 at 4 bytes a pixel is 400,000,000 bytes, far above
        // the limit of 32 MiB. Staying below it shows that the picture was refused before its
        // pixels were allocated.
        if (vutest::AllocationMeter::available())
            QVERIFY2(meter.peak() < 32 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
        QVERIFY(box.answered());
        QCOMPARE(box.seenTitle(), QStringLiteral("Unable to view"));
        QVERIFY2(box.seenText().startsWith(reason), qPrintable(box.seenText()));
        // A refused picture must not fall back to the text viewer either.
        QVERIFY(openWindows<ImageFileViewer>().isEmpty());
        QVERIFY(openWindows<FileViewer>().isEmpty());
    }

    // Pictures whose content alone does not say image (a compressed SVG, an SVG after a
    // long comment), viewed as the file browser's View does: they reach the image viewer
    // when they hold the picture their name and content make them; data merely named like
    // them are text.
    void picturesOfTheirNameAndContentReachTheImageViewer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        // The picture's size; none when the data are shown as text.
        QTest::addColumn<QSize>("imageSize");
        const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                             "<rect width=\"60\" height=\"40\" fill=\"teal\"/></svg>");
        // The sentence has 41 bytes, so the comment has 5 + 4100 + 4 = 4109 bytes, and the svg
        // element starts after that.
        const QByteArray comment
            = "<!-- " + QByteArray("Drawn for the prospectus of the college. ").repeated(100) + "-->\n";
        // XML allows a declaration only at the very start, which is why it goes ahead of the
        // comment and not between comment and picture.
        const QByteArray declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        QTest::newRow("a compressed SVG") << "crest.svgz" << vutest::gzip(svg) << QSize(60, 40);
        QTest::newRow("an SVG after a long comment") << "crest.svg" << comment + svg << QSize(60, 40);
        QTest::newRow("an SVG after a declaration and a long comment")
            << "crest.svg" << declaration + comment + svg << QSize(60, 40);
        QTest::newRow("a compressed SVG after a long comment")
            << "crest.svgz" << vutest::gzip(comment + svg) << QSize(60, 40);
        // An invalid QSize marks a row whose data must open as text: here the name promises a
        // picture that the unpacked content does not hold.
        QTest::newRow("compressed text named like a compressed SVG")
            << "notes.svgz" << vutest::gzip("Plain words, compressed.") << QSize();
        QTest::newRow("a long comment and a page named like an SVG")
            << "page.svg" << comment + "<html><body>Plain words.</body></html>" << QSize();
    }
    void picturesOfTheirNameAndContentReachTheImageViewer()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QSize, imageSize);
        // A download needs a server and a logged-in connection. The window from init belongs to
        // another connection, so this test builds its own; declared after the rig, that window is
        // destroyed before it.
        MenuRig rig;
        rig.server.addFile(QStringLiteral("/pictures/") + name, data);
        QVERIFY(rig.logIn());
        MainWindow window(&rig.connection, nullptr);
        // Returns before the file has arrived, so the viewers are waited for with the event loop
        // running.
        window.fileBrowser()->downloadAndView(name, QStringLiteral("/pictures/") + name);
        if (imageSize.isValid()) {
            QTRY_COMPARE(openWindows<ImageFileViewer>().size(), 1);
            ImageFileViewer* viewer = openWindows<ImageFileViewer>().first();
            QCOMPARE(viewer->windowTitle(), name);
            QCOMPARE(viewer->findChild<QLabel*>(QStringLiteral("labelImage"))->pixmap(Qt::ReturnByValue).size(),
                     imageSize);
            QVERIFY(openWindows<FileViewer>().isEmpty());
        } else {
            QTRY_COMPARE(openWindows<FileViewer>().size(), 1);
            QVERIFY(openWindows<ImageFileViewer>().isEmpty());
        }
    }

    void svgPicturesShowWithoutWhatTheyName_data()
    {
        QTest::addColumn<QString>("named");
        QTest::newRow("a local file") << "bait";
        // Opening a pipe for reading normally waits until someone writes to it, so a renderer that
        // followed the name would hang the window and not just read a file.
        QTest::newRow("a named pipe") << "pipe";
    }
    // The SVG draws a rectangle of its own and then names an outside file as an image. The
    // rectangle has to show at the full 60 x 40, and the named file must stay unopened.
    void svgPicturesShowWithoutWhatTheyName()
    {
        QFETCH(QString, named);
        vutest::HostileMarkup hostile;
        QVERIFY(hostile.isReady());
        const QString path = named == QLatin1String("pipe") ? hostile.pipePath() : hostile.baitPath();
        const QByteArray svg
            = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                             "width=\"60\" height=\"40\"><rect width=\"60\" height=\"40\" fill=\"teal\"/>"
                             "<image width=\"60\" height=\"40\" xlink:href=\"%1\"/></svg>")
                  .arg(path)
                  .toUtf8();
        m_window->viewData(QStringLiteral("crest.svg"), svg);
        QCOMPARE(openWindows<ImageFileViewer>().size(), 1);
        ImageFileViewer* viewer = openWindows<ImageFileViewer>().first();
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->findChild<QLabel*>(QStringLiteral("labelImage"))->pixmap()->size(), QSize(60, 40));
        QVERIFY(!hostile.baitOpened());
    }

    // Replaces the program starter, so no program runs, and records what would have been started
    // along with the contents of the file at that moment.
    void theExternalViewerGetsATemporaryFile()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("settings/useExternalTextViewer"), true);
        // The blanks around the path have to be trimmed, or no program of that name would be
        // found.
        settings.setValue(QStringLiteral("settings/extTextViewerPath"), QStringLiteral("  /opt/viewer/bin/view "));
        // Split at runs of blanks, this gives two arguments; the temporary file follows as the
        // third.
        settings.setValue(QStringLiteral("settings/extTextViewerArgs"), QStringLiteral("-r  --wrap "));
        QString program;
        QStringList arguments;
        QByteArray written;
        // The lambda writes to this test's locals by reference, so it must not be called after the
        // test ends. It reads the file during the call, and its true reports a successful start.
        Desktop::setProgramStarter([&](const QString& p, const QStringList& a, const QString&) {
            program = p;
            arguments = a;
            QFile file(a.value(a.size() - 1));
            if (file.open(QIODevice::ReadOnly))
                written = file.readAll();
            return true;
        });
        // The 22 bytes are 8 + 1 + 8 for the two lines and their break, 1 for the zero and 4 for
        // the last word. The external viewer's file has to hold them all, while the built-in
        // viewer stops at a zero.
        const QByteArray data("line one\nline two\0kept", 22);
        m_window->viewData(QStringLiteral("notes.txt"), data);
        QCOMPARE(program, QStringLiteral("/opt/viewer/bin/view"));
        QCOMPARE(arguments.size(), 3);
        QCOMPARE(arguments.mid(0, 2), QStringList({ QStringLiteral("-r"), QStringLiteral("--wrap") }));
        const QFileInfo temp(arguments.at(2));
        QCOMPARE(temp.absolutePath(), QDir(QDir::tempPath()).absolutePath());
        // Six varying characters keep files of the same title apart, and the title at the end
        // keeps its extension, as in vu-a1B2c3-notes.txt.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^vu-[A-Za-z0-9]{6}-notes\\.txt$")).match(temp.fileName()).hasMatch(),
            qPrintable(temp.fileName()));
        QCOMPARE(written, data);
        QVERIFY(openWindows<FileViewer>().isEmpty());
        QFile::remove(arguments.at(2));

        // A starter that returns false stands for a program that could not be started; the user
        // then gets a box.
        Desktop::setProgramStarter([](const QString&, const QStringList&, const QString&) { return false; });
        ModalAnswerer box(QStringLiteral("OK"));
        m_window->viewData(QStringLiteral("notes.txt"), data);
        QVERIFY(box.answered());
        QCOMPARE(box.seenText(), QStringLiteral("Unable to open external text viewer."));
    }

    void theTextViewerPrintsThroughTheWindow()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("out.pdf"));
        // Printing to a PDF file needs no real printer, and the result can be read back.
        m_window->printer()->setOutputFormat(QPrinter::PdfFormat);
        m_window->printer()->setOutputFileName(output);
        m_window->viewData(QStringLiteral("report.txt"), QByteArray("Grade report for Ada"));
        // Unlike first(), value(0) gives null for an empty list, so a missing viewer fails the
        // next check and does not crash.
        FileViewer* viewer = openWindows<FileViewer>().value(0);
        QVERIFY(viewer);
        ModalAnswerer dialog(QStringLiteral("Print"));
        // The window's slot runs within the emit and stays there while the print dialog is open,
        // so the answerer already has to exist.
        emit viewer->printFile(QStringLiteral("Grade report for Ada"));
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.seenClass(), QStringLiteral("QPrintDialog"));
        vutest::PdfText pdf(output);
        QVERIFY(pdf.isLoaded());
        // The text is read back without its blanks, hence the words run together.
        QCOMPARE(pdf.pageText(0), QStringLiteral("GradereportforAda"));
    }

    void textsSentDuringTheDialogPrintAfterIt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("printed in order after one dialog") << "Print";
        QTest::newRow("a cancel prints neither") << "Cancel";
    }
    // A text that arrives while the dialog for an earlier one is open has to wait in line, not
    // open a dialog of its own. The one answer then holds for both.
    void textsSentDuringTheDialogPrintAfterIt()
    {
        QFETCH(QString, answer);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("out.pdf"));
        m_window->printer()->setOutputFormat(QPrinter::PdfFormat);
        m_window->printer()->setOutputFileName(output);
        LogCapture log;
        int dialogs = 0;
        ModalAnswerer dialog([&](QWidget* modal) {
            ++dialogs;
            // Runs inside the modal loop of the first printDocument call, before the button is
            // pressed, so the second text arrives with the first still undecided.
            m_window->printDocument(QStringLiteral("Second text"));
            ModalAnswerer::pressButton(modal, answer);
        });
        m_window->printDocument(QStringLiteral("First text"));
        QVERIFY(dialog.answered());
        QCOMPARE(dialogs, 1);
        // The log line with the page size counts the print jobs: two after Print, none after
        // Cancel.
        if (answer == QLatin1String("Print")) {
            // Each text is a print job of its own: the file holds the last one.
            QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("pagesize:")), 2);
            vutest::PdfText pdf(output);
            QVERIFY(pdf.isLoaded());
            QCOMPARE(pdf.pageText(0), QStringLiteral("Secondtext"));
        } else {
            QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("pagesize:")), 0);
            QVERIFY(!QFile::exists(output));
            // Nothing was left queued: the next text asks again.
            ModalAnswerer again(QStringLiteral("Cancel"));
            m_window->printDocument(QStringLiteral("Third"));
            QVERIFY(again.answered());
        }
    }

    // Between the start and the end of a batch, the answer given for the first text also serves
    // the texts after it: one dialog, three jobs.
    void aBatchAsksOnce()
    {
        QTemporaryDir dir;
        m_window->printer()->setOutputFormat(QPrinter::PdfFormat);
        m_window->printer()->setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        LogCapture log;
        m_window->filebrowserBatchPrint(true);
        ModalAnswerer dialog(QStringLiteral("Print"));
        m_window->printDocument(QStringLiteral("one"));
        QVERIFY(dialog.answered());
        m_window->printDocument(QStringLiteral("two"));
        m_window->printDocument(QStringLiteral("three"));
        QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("pagesize:")), 3);
        // A new batch asks again (the print dialog would first ask before replacing the file).
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("out.pdf"))));
        // Ending the batch drops the answer, so the first text of the next batch has to ask again.
        m_window->filebrowserBatchPrint(false);
        m_window->filebrowserBatchPrint(true);
        ModalAnswerer next(QStringLiteral("Print"));
        m_window->printDocument(QStringLiteral("four"));
        QVERIFY(next.answered());
    }

    void webPagesAreTitledFromTheMenu_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::newRow("an empty path") << ""
                                       << "Web View";
        QTest::newRow("an entry's path gives its text") << "STU/REC/TRANS.opt"
                                                        << "Transcripts";
        QTest::newRow("an unknown path stays as it is") << "RPT/NONE"
                                                        << "RPT/NONE";
    }
    // The expected acronym is made with the client's own helper, so the test depends on the title
    // chosen and not on the rule for shortening it.
    void webPagesAreTitledFromTheMenu()
    {
        QFETCH(QString, argument);
        QFETCH(QString, title);
        m_window->setRootMenuItem(campus::tree());

        BrowserWidget* page = nullptr;
        QMetaObject::invokeMethod(m_window.get(), "launchInternalBrowser", Q_RETURN_ARG(BrowserWidget*, page),
                                  Q_ARG(QString, argument));
        QVERIFY(page);
        QCOMPARE(page->acronym(), makeButtonAcro(title));
        QVERIFY(page->isAttached());
        QVERIFY(m_window->taskManager()->findChildren<BrowserWidget*>().contains(page));
        QPointer<BrowserWidget> guard(page);
        // Taking the page off the task bar must not delete it at once: the guard shows it still
        // exists, and the test then deletes it itself.
        emit page->removeFromTaskbar();
        QVERIFY(guard);
        delete page;
    }

    void anInternalLaunchOpensATitledPage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("a web page") << 0 << "Web Browser";
        QTest::newRow("a report") << 1 << "Reporting";
    }
    // The type sets the title shown until the page has loaded; then the page's own title replaces
    // it. The acronym comes from the menu entry and stays the same throughout.
    void anInternalLaunchOpensATitledPage()
    {
        QFETCH(int, type);
        QFETCH(QString, firstTitle);
        vupeer::PeerHttpServer web;
        web.serveWebPages();
        // The server has to listen before its address goes into the envelope below.
        QVERIFY(web.listen());
        m_window->setRootMenuItem(campus::tree());

        Menu::Envelope envelope;
        envelope.mutable_launchurl()->set_url(web.url("/page").toString().toStdString());
        envelope.mutable_launchurl()->set_menupath("STU/REC/TRANS.opt");
        envelope.mutable_launchurl()->set_type(static_cast<Menu::LaunchUrl_Type>(type));
        QByteArray bytes;
        QVERIFY(Protocol::serialize(envelope, bytes));
        m_connection->processMessage(bytes.constData(), bytes.size());

        const QList<BrowserWidget*> pages = m_window->taskManager()->findChildren<BrowserWidget*>();
        QCOMPARE(pages.size(), 1);
        BrowserWidget* page = pages.first();
        QCOMPARE(page->title(), firstTitle);
        QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Transcripts")));
        // The web engine may have to start first, so the wait allows 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Peer Web Page"), 30000);
        QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Transcripts")));
        // The first request is checked because a browser may ask for more afterwards, such as an
        // icon.
        QCOMPARE(web.requests().first().decodedPath(), QStringLiteral("/page"));
        delete page;
    }

    void menuHistoryNeedsAName()
    {
        LogCapture log;
        // Emitted straight from the home page, with no user set on the connection: the window has
        // to answer with a warning.
        emit m_window->homePage()->menuHistoryActivated();
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Menu History filename not available.")));
    }

    void recentFilesAnswerOfAnotherContextIsRejected_data()
    {
        QTest::addColumn<QVariant>("context");
        // The context is compared exactly: fileFlyout is accepted, FileFlyout is not.
        QTest::newRow("differing only in letter case") << QVariant(QStringLiteral("FileFlyout"));
        QTest::newRow("no context at all") << QVariant();
    }
    void recentFilesAnswerOfAnotherContextIsRejected()
    {
        QFETCH(QVariant, context);
        LogCapture log;
        Menu::FileInfoData data;
        m_window->fileRespInfoData(context, &data, QString());
        // Comparing the whole list also shows that there was no second warning.
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList { QStringLiteral("MainWindow::fileRespInfoData() - invalid context") });
        log.clear();
        // The context is right, but the data pointer is null and an error text is given, so the
        // error has to be dealt with before the data are read.
        m_window->fileRespInfoData(QVariant(QStringLiteral("fileFlyout")), nullptr, QStringLiteral("No such folder"));
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList { QStringLiteral("MainWindow::fileRespInfoData() - failed \"No such folder\"") });
    }

    void recentFilesAnswerOpensThePopUp()
    {
        Menu::FileInfoData data;
        data.set_pathname("/home/u");
        Menu::FileInfoData_FileInfo* file = data.add_fileinfo();
        file->set_name("grades.txt");
        file->set_type(Menu::FileInfoData_FileInfo::FILE);
        file->set_size(12);
        file->set_date("01/02/2024");
        file->set_time("10:00:00");
        m_window->fileRespInfoData(QVariant(QStringLiteral("fileFlyout")), &data, QString());
        // The pop-up is reached through a static pointer, which is null while none is open.
        QVERIFY(FilesFlyout::current());
        QVERIFY(FilesFlyout::current()->isVisible());
        FilesFlyout::hideFiles();
        // The pop-up goes by way of the event loop. Waiting for it keeps it from being taken for
        // the next test's pop-up.
        QTRY_VERIFY(!FilesFlyout::current());
    }

    void helpOpensOnlyNetworkAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("refused");
        // An empty address makes the test trigger the help action in place of calling
        // displayHelpTopic.
        QTest::newRow("the help action opens the default address")
            << QString() << MainWindow::defaultHelpUrl << QString();
        QTest::newRow("a topic's own address") << "https://docs.example.edu/topic/7"
                                               << "https://docs.example.edu/topic/7" << QString();
        // A bare path is first turned into a file address, which is why the refusal names it with
        // the scheme in front.
        QTest::newRow("a path is refused")
            << "/usr/share/doc/vu/index.html" << QString() << "file:///usr/share/doc/vu/index.html";
        QTest::newRow("a file address is refused") << "file:///usr/bin/xterm" << QString() << "file:///usr/bin/xterm";
        // This address names a host, yet it is still a file address: the scheme decides, not the
        // presence of a host.
        QTest::newRow("a file address on a host is refused")
            << "file://fileserver/share/run.sh" << QString() << "file://fileserver/share/run.sh";
    }
    void helpOpensOnlyNetworkAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        QFETCH(QString, refused);
        UrlCatcher desktop;
        // Both schemes are caught, so nothing reaches the real desktop, and a file address that
        // was passed on would show up in the catcher.
        for (const QString& scheme : { QStringLiteral("https"), QStringLiteral("file") })
            QDesktopServices::setUrlHandler(scheme, &desktop, "open");
        LogCapture log;
        if (url.isEmpty())
            m_window->findChild<QAction*>(QStringLiteral("actionVU_Manual"))->trigger();
        else
            m_window->displayHelpTopic(url);
        // Unset before the checks, since a failing check returns at once and would leave handlers
        // pointing at a catcher that no longer exists.
        for (const QString& scheme : { QStringLiteral("https"), QStringLiteral("file") })
            QDesktopServices::unsetUrlHandler(scheme);
        // The launch is logged ahead of the decision and with the address as given, so this line
        // is expected for refused addresses too.
        QVERIFY(log.contains(
            QtInfoMsg,
            QStringLiteral("Launching external help documentation URL: \"%1\"").arg(url.isEmpty() ? opened : url)));
        if (refused.isEmpty()) {
            QCOMPARE(desktop.urls, QList<QUrl> { QUrl(opened) });
            QCOMPARE(log.countContaining(QStringLiteral("refused")), 0);
        } else {
            QVERIFY(desktop.urls.isEmpty());
            QVERIFY(log.contains(QtWarningMsg,
                                 QStringLiteral("Desktop::openNetworkUrl() - refused to hand an address that is not on "
                                                "the network to the desktop: \"%1\"")
                                     .arg(refused)));
        }
    }

private:
    // Members are destroyed in reverse order, so the window, declared second, goes before its
    // connection even where cleanup has not reset them.
    std::unique_ptr<MainConnection> m_connection;
    std::unique_ptr<MainWindow> m_window;
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included after it.
VU_TEST_MAIN(TestMainWindowServices)
#include "tst_mainwindowservices.moc"
