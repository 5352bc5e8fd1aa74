/*
 * Types commands into the client's terminal page and checks what a scripted shell paints back,
 * with both ends in one process joined by loopback TCP. init() must connect the page-making
 * handler before the handshake is sent, and starts the shell only once the page exists. Keys and
 * answers travel through the event loop, so the tests wait for the last thing expected and then
 * read the rest of the screen directly.
 */
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "connection/SocketTranceiver.h"

#include "ScreenText.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerTerminalApp.h"
#include "peer/PeerTerminalShell.h"
#include "support/TestMain.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

// The standalone server's scripted shell, driven through a real page on the debug port.
class TestTerminalDemo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void promptEchoAndAnswers();
    void drawPaintsOneScreenUntilAKey();
    void exitEndsTheSession();

private:
    QString screen() const { return vutest::screenText(m_page->terminal()->layout()); }
    QString row(int i) const
    {
        QString text;
        const QVTLayout& layout = m_page->terminal()->layout();
        for (const QVTChar& c : layout.lineAt(i).chars())
            text.append(c.c());
        return text;
    }
    void type(const QString& text) { QTest::keyClicks(m_page->terminal(), text); }

    QTcpServer* m_server = nullptr;
    PeerDebugApp* m_app = nullptr;
    PeerTerminalApp* m_peer = nullptr;
    PeerTerminalShell* m_shell = nullptr;
    // Null until the handshake is handled, and null again once cleanup() deletes the page, so the
    // wait in init() cannot be met by an earlier test's page.
    QPointer<TerminalTaskWidget> m_page;
};

void TestTerminalDemo::init()
{
    m_server = new QTcpServer(this);
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_app = new PeerDebugApp(this);
    QVERIFY(m_app->connectTo(m_server->serverPort()));
    QVERIFY(m_server->hasPendingConnections() || m_server->waitForNewConnection(5000));
    auto* transceiver = new SocketTranceiver(m_server->nextPendingConnection(), this);
    connect(transceiver, &AppTranceiver::appTypeChanged, this, [this, transceiver](AppTranceiver::AppType type) {
        if (type == AppTranceiver::TerminalApp)
            m_page = new TerminalTaskWidget(transceiver);
    });
    m_peer = new PeerTerminalApp(m_app, this);
    m_shell = new PeerTerminalShell(m_peer, this);
    m_peer->sendHandshake();
    QTRY_VERIFY(m_page);
    m_page->resize(900, 600);
    m_page->show();
    // Turned on first, so that the check below proves the shell turned it off rather than that it
    // was off from the start.
    m_page->terminal()->setEcho(true);
    m_shell->start();
    QTRY_VERIFY(row(1).endsWith(QLatin1String("demo:~$ ")));
    // The shell echoes itself: the client's echo is off.
    QVERIFY(!m_page->terminal()->echo());
}

void TestTerminalDemo::cleanup()
{
    // Taken down in reverse order of creation, so the shell goes before the peer it was given and
    // the peer before its connection.
    delete m_page;
    delete m_shell;
    delete m_peer;
    delete m_app;
    delete m_server;
}

void TestTerminalDemo::promptEchoAndAnswers()
{
    const QVTLine& prompt = m_page->terminal()->layout().lineAt(1);
    QCOMPARE(prompt.chars().at(0).format().foreground(), QColor("#00ff00"));
    QCOMPARE(prompt.chars().at(0).format().font().weight(), 75);
    QCOMPARE(prompt.chars().at(5).format().foreground(), QColor("#8080ff"));

    type(QStringLiteral("hellp"));
    QTRY_COMPARE(row(1), QStringLiteral("demo:~$ hellp"));
    QTest::keyClick(m_page->terminal(), Qt::Key_Backspace);
    QTest::keyClick(m_page->terminal(), Qt::Key_Backspace);
    // The prompt fills columns 0 to 7 and "hellp" 8 to 12, so the cursor stands at 13 and two
    // backspaces bring it to 11.
    QTRY_COMPARE(m_page->terminal()->cursorPos(), QPoint(11, 1));
    type(QStringLiteral("lo"));
    QTest::keyClick(m_page->terminal(), Qt::Key_Return);
    // The new prompt comes after the answer, so once it is there rows 1 and 2 can be compared
    // without waiting.
    QTRY_COMPARE(row(3), QStringLiteral("demo:~$ "));
    QCOMPARE(row(1), QStringLiteral("demo:~$ hello"));
    QCOMPARE(row(2), QStringLiteral("You typed hello (5 characters)"));
    QCOMPARE(m_page->terminal()->cursorPos(), QPoint(8, 3));
}

void TestTerminalDemo::drawPaintsOneScreenUntilAKey()
{
    type(QStringLiteral("draw"));
    QTest::keyClick(m_page->terminal(), Qt::Key_Return);
    QTRY_VERIFY(row(12).contains(QLatin1String("Press any key to return")));
    const QVTLayout& layout = m_page->terminal()->layout();
    QCOMPARE(layout.lineCount(), 24);
    QCOMPARE(row(0), QString(80, QLatin1Char(' ')));
    QCOMPARE(layout.lineAt(0).chars().at(0).format().background(), QColor("#8080ff"));
    QCOMPARE(layout.lineAt(5).size(), 80);
    QCOMPARE(layout.lineAt(5).chars().at(1).format().background(), QColor("#232629"));
    QCOMPARE(layout.lineAt(23).size(), 80);
    QVERIFY(row(11).contains(QLatin1String("Full-screen drawing")));
    QCOMPARE(m_page->terminal()->cursorPos(), QPoint(27, 13));

    // An arrow key sends several bytes. The exact match shows that none of them is left over as
    // input on the new prompt.
    QTest::keyClick(m_page->terminal(), Qt::Key_Down);
    QTRY_COMPARE(screen(), QStringLiteral("demo:~$ "));
}

void TestTerminalDemo::exitEndsTheSession()
{
    QSignalSpy gone(m_page.data(), &TerminalTaskWidget::disconnected);
    type(QStringLiteral("exit"));
    QTest::keyClick(m_page->terminal(), Qt::Key_Return);
    // The signal may have come while the keys were being sent, and wait() would miss it, so the
    // count is looked at first.
    QVERIFY(gone.count() == 1 || gone.wait(5000));
    QCOMPARE(row(2), QStringLiteral("logout"));
}

VU_TEST_MAIN(TestTerminalDemo)
#include "tst_terminaldemo.moc"
