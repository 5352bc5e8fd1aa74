/*
 * Loads pages from a test server whose titles carry hostile markup, one markup per data row, and
 * checks that the title label shows the same characters, still answers and opens no bait. The rows
 * share one web context, made before the first row and released after the last; each row builds
 * its own server and page.
 */
#include "files/BrowserWidget.h"
#include "files/web/WebBrowserWidget.h"
#include "files/web/WebContext.h"
#include "peer/PeerHttpServer.h"
#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QSharedPointer>
#include <QtTest>

using vupeer::PeerHttpServer;
using vutest::HostileMarkup;

// A web page's title is the server's text: the page's title line shows it as it came.
class TestBrowserServerText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_context.reset(new WebContext(QStringLiteral("tester"))); }
    void cleanupTestCase()
    {
        // Objects waiting on deleteLater go now, while the context they may still use exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.reset();
    }

    void pageTitleShowsAsText_data()
    {
        QTest::addColumn<QString>("markup");
        for (const QString& name : HostileMarkup::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void pageTitleShowsAsText()
    {
        QFETCH(QString, markup);
        HostileMarkup hostile;
        QVERIFY(hostile.isReady());
        const QString title = hostile.text(markup);
        PeerHttpServer server;
        // The title is escaped on the wire and the HTML parser undoes it: "&lt;b&gt;" arrives as
        // the title "<b>", so the markup is text and not elements.
        server.setResponse(QStringLiteral("/titled"),
                           PeerHttpServer::Response::ok("<html><head><title>" + title.toHtmlEscaped().toLatin1()
                                                        + "</title></head><body>page</body></html>"));
        QVERIFY(server.listen());

        WebBrowserWidget page(QStringLiteral("Portal"), m_context, nullptr);
        page.resize(640, 480);
        page.setUrl(server.url("/titled"));
        QTRY_COMPARE_WITH_TIMEOUT(page.title(), title, 30000);
        auto* label = page.findChild<QLabel*>(QStringLiteral("formTitle"));
        const vutest::SeenText seen = vutest::lookAt(label);
        QCOMPARE(seen.shown, title);
        QVERIFY(seen.answered);
        QVERIFY(!hostile.baitOpened());
    }

private:
    QSharedPointer<WebContext> m_context;
};

VU_TEST_MAIN(TestBrowserServerText)
#include "tst_browserservertext.moc"
