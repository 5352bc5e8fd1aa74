/*
 * Checks how the main window closes, restores its place and is destroyed while sessions, pages or
 * modal questions are alive. Sessions and pages come from channel messages fed to the window
 * through SessionRig, which owns the window, so resetting the rig or its window is how a test
 * destroys it. QPointers and destroyed signals then show what went and in what order. Where
 * closing could quit, a counter replaces the quit function, and a ModalAnswerer must be set up
 * before the call that opens a modal box, since that call may block until the box is answered.
 */
#include "classic/SessionRig.h"

#include "CampusMenu.h"
#include "connection/ChannelTranceiver.h"
#include "files/BrowserWidget.h"
#include "peer/PeerHttpServer.h"
#include "peer/PeerDebugApp.h"
#include "resources/VuResources.h"
#include "shell/TaskManager.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"
#include "terminal/TerminalTaskWidget.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using vutest::LogCapture;
using vutest::ModalAnswerer;
using vutest::SessionRig;

namespace {

// Two classic applications started from the menu, each with its page on the task bar.
void openTwoClassicSessions(SessionRig& rig)
{
    // The menu comes first because the sessions name their program by menu path; the titles
    // "Grades" and "Transcripts" in the closing log are found through it.
    rig.window->setRootMenuItem(campus::tree());
    const struct
    {
        ushort id;
        quint32 pid;
        const char* app;
        const char* path;
    } sessions[] = { { 5, 11, "ARGRADE", "STU/GRADES.opt" }, { 6, 12, "ARTRANS", "STU/REC/TRANS.opt" } };
    for (const auto& session : sessions) {
        // The order follows a session's start: the channel opens, the create message names the
        // program, and the first screen brings the process id and the page.
        rig.open(session.id);
        Pb::UIEnvelope create;
        create.mutable_create_session()->set_app_name(session.app);
        create.mutable_create_session()->set_menupath(session.path);
        rig.receive(session.id, create);
        rig.showScreen(session.id, session.pid);
    }
}

ushort openTerminal(SessionRig& rig, ushort id)
{
    // The channel is announced first, and only the handshake says that it carries a terminal.
    // Until then the window has a channel but no page for it.
    rig.window->hubChannelState(id, true);
    rig.receive(id, PeerDebugApp::handshakeMessage(Pb::Handshake_Type_TERMINAL));
    return id;
}

} // namespace

// The main window's closing, its kept place and its destruction, with sessions and pages
// made from channel messages as the hub connection delivers them.
class TestMainWindowLifetime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vuInitResources();
        // The tests close and destroy windows. Without this, Qt would ask the application to quit
        // when the last visible window closes, which would disturb the event loops of later tests.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void closingAsksTwiceWhileClassicAppsRun_data();
    void closingAsksTwiceWhileClassicAppsRun();
    void closingWithOtherPagesAsksNothing();
    void windowDeletedWhileAQuestionWaits_data();
    void windowDeletedWhileAQuestionWaits();
    void geometryAndStateComeBack();
    void destructionWithLiveSessionsAndDetachedPages();
    void aDetachedWebPageGoesBeforeTheWebProfile();
    void f12LogsTheFocusChain();
    void activationChecksTheShownPagesButton();
    void channelEndedBeforeItsHandshakeIsDeleted();
};

void TestMainWindowLifetime::closingAsksTwiceWhileClassicAppsRun_data()
{
    // The number of answers is also the number of boxes expected: a row with one answer must never
    // reach the second question.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("quits");
    QTest::newRow("Force Quit twice quits") << QStringList { "Force Quit", "Force Quit" } << true;
    QTest::newRow("Cancel in the first round keeps the window") << QStringList { "Cancel" } << false;
    QTest::newRow("Cancel in the second round keeps the window") << QStringList { "Force Quit", "Cancel" } << false;
}

void TestMainWindowLifetime::closingAsksTwiceWhileClassicAppsRun()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, quits);
    SessionRig rig;
    openTwoClassicSessions(rig);
    QCOMPARE(rig.window->sessions().size(), 2);
    int quitCount = 0;
    // Counts the request instead of ending the test process.
    rig.window->setQuitFunction([&quitCount] { ++quitCount; });
    rig.window->show();

    // Each round's box as seen, then answered; the next round's answerer starts only
    // once this box is answered.
    QStringList informative;
    // Keeps each answerer alive until the test ends. An answerer is created inside the callback of
    // the one before, so a local variable there would be destroyed too early.
    std::vector<std::unique_ptr<ModalAnswerer>> answerers;
    // A std::function, because the lambda calls itself by name for the next round.
    std::function<void(int)> answerRound = [&](int round) {
        // The round is captured by value, as the parameter is gone when the box appears. The rest
        // is captured by reference and outlives the blocking close() call.
        answerers.push_back(std::make_unique<ModalAnswerer>([&, round](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QVERIFY(!box->parentWidget());
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(
                box->text(),
                QStringLiteral("There are VU applications running.\nPlease close all applications before exiting."));
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
            QCOMPARE(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
            informative << box->informativeText();
            // The next answerer is prepared before the button is pressed, because close() goes on
            // to the second question without returning to the test. After a last answer none is
            // prepared.
            if (round + 1 < answers.size())
                answerRound(round + 1);
            ModalAnswerer::pressButton(modal, answers.at(round));
        }));
    };
    answerRound(0);
    LogCapture log;
    // Blocks until the final answer, so the texts and the log are complete afterwards.
    // QWidget::close() returns false when the window refuses the close event.
    QCOMPARE(rig.window->close(), quits);

    const QStringList rounds {
        "NOTICE: All forced-quits are logged by the system for IT review!",
        "Are you sure you want to force ZE Durezar to exit?\n(Administrator will be notified)",
    };
    // One answer compares with the first text only, two answers with both.
    QCOMPARE(informative, rounds.mid(0, answers.size()));
    QCOMPARE(quitCount, quits ? 1 : 0);
    QCOMPARE(rig.window->isVisible(), !quits);
    // Compared as a whole and in order, so one more info message from the closing path fails the
    // test. Each session line joins the pid, the application name and the title found for its menu
    // path.
    const QStringList expected {
        "Received request to close MainWindow",
        "There are application connections still open.",
        "    connection PID: 11  app name: \"ARGRADE\"  menu title: \"Grades\"",
        "    connection PID: 12  app name: \"ARTRANS\"  menu title: \"Transcripts\"",
        "Querying user for action.",
        quits ? "User chose to ingore and exit anyway." : "Shutdown cancelled by user.",
    };
    QCOMPARE(log.texts(QtInfoMsg), expected);
    // Even an accepted close leaves the sessions in place; they go when the window is destroyed.
    QCOMPARE(rig.window->sessions().size(), 2);
}

void TestMainWindowLifetime::closingWithOtherPagesAsksNothing()
{
    SessionRig rig;
    // A terminal has a page on the task bar but does not count as a running classic application,
    // so the close goes straight through.
    openTerminal(rig, 8);
    QVERIFY(rig.window->findChild<TerminalTaskWidget*>());
    int quitCount = 0;
    rig.window->setQuitFunction([&quitCount] { ++quitCount; });
    // A box would be cancelled, and the close refused.
    ModalAnswerer unexpected("Cancel");
    LogCapture log;
    QVERIFY(rig.window->close());
    QVERIFY(!unexpected.answered());
    QCOMPARE(quitCount, 1);
    QCOMPARE(log.texts(QtInfoMsg), QStringList { "Received request to close MainWindow" });
}

void TestMainWindowLifetime::windowDeletedWhileAQuestionWaits_data()
{
    // True takes the close() route and false the printDocument() route; both end in a modal
    // question that outlasts the window.
    QTest::addColumn<bool>("closing");
    QTest::newRow("the force-quit question") << true;
    QTest::newRow("the print dialog of a printed text") << false;
}

// The window may go (its connection dropped) while a question it asked waits: the answer
// then does nothing, and nothing of the window is used after.
void TestMainWindowLifetime::windowDeletedWhileAQuestionWaits()
{
    QFETCH(bool, closing);
    SessionRig rig;
    openTwoClassicSessions(rig);
    int quitCount = 0;
    rig.window->setQuitFunction([&quitCount] { ++quitCount; });
    QTemporaryDir dir;
    // Printing to a PDF in a temporary directory needs no printer, and whether the file exists
    // tells if anything was printed.
    rig.window->printer()->setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("out.pdf"));
    rig.window->printer()->setOutputFileName(printed);
    rig.window->show();
    // The answerer resets rig.window, so from here the window is reached through a pointer that
    // turns null with it.
    QPointer<MainWindow> window = rig.window.get();

    // The window goes; then the question is answered as going on would be.
    QString seenClass;
    ModalAnswerer answer([&](QWidget* modal) {
        // Destroying the window may destroy its dialog as well. The class name is therefore read
        // before the reset, and the pointer is tested before an answer is given.
        const QPointer<QWidget> question = modal;
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        // The window is destroyed while its own close() or printDocument() may still be on the
        // call stack, waiting for the answer.
        rig.window.reset();
        if (!question)
            return;
        if (closing)
            ModalAnswerer::pressButton(question, QStringLiteral("Force Quit"));
        else
            static_cast<QDialog*>(question.data())->accept();
    });
    if (closing)
        window->close();
    else
        window->printDocument(QStringLiteral("a printed text"));
    // Polled, so the check also holds if the call returns before its dialog has been answered.
    QTRY_VERIFY(answer.answered());
    QCOMPARE(seenClass, closing ? QStringLiteral("QMessageBox") : QStringLiteral("QPrintDialog"));
    QVERIFY(!window);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // "Force Quit" was pressed in the first case and the print dialog accepted in the second, yet
    // neither a quit nor a file may follow once the window is gone.
    QCOMPARE(quitCount, 0);
    QVERIFY(!QFile::exists(printed));
}

void TestMainWindowLifetime::geometryAndStateComeBack()
{
    // This covers the desktop of all screens together, less the space the system reserves, so a
    // place on a second screen counts as inside.
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const QRect kept(area.left() + 20, area.top() + 30, 760, 560);
    // Three windows share this connection one after another. The blocks destroy each window before
    // the next is built, so a place can come back only from what was stored.
    MainConnection menu;
    {
        MainWindow window(&menu, nullptr);
        window.setQuitFunction([] {});
        window.setGeometry(kept);
        QVERIFY(window.close());
    }
    {
        MainWindow window(&menu, nullptr);
        QCOMPARE(window.geometry(), kept);
        window.setQuitFunction([] {});
        // On a desktop from 0,0 of 1920 by 1080, right() is 1919 and bottom() 1079, so the window
        // lands at 2319,1379, wholly outside.
        window.setGeometry(area.right() + 400, area.bottom() + 300, 760, 560);
        QVERIFY(window.close());
    }
    MainWindow window(&menu, nullptr);
    QVERIFY2(area.contains(window.geometry()), "a window stored off the desktop comes back on it");
    // Only the position is corrected; the stored size is kept.
    QCOMPARE(window.size(), QSize(760, 560));
}

void TestMainWindowLifetime::destructionWithLiveSessionsAndDetachedPages()
{
    auto rig = std::make_unique<SessionRig>();
    openTwoClassicSessions(*rig);
    openTerminal(*rig, 8);
    rig->window->show();
    QList<QPointer<TaskPageWidget>> pages;
    for (ApplicationConnection* session : rig->window->sessions())
        pages << session->getAppWidget(7);
    // The order matters below: entries 0 and 1 are the classic pages and entry 2 is the terminal,
    // so detaching 1 and 2 leaves one classic page attached.
    pages << rig->window->findChild<TerminalTaskWidget*>();
    QCOMPARE(pages.size(), 3);
    for (const QPointer<TaskPageWidget>& page : pages) {
        QVERIFY(page);
        QVERIFY(rig->window->taskManager()->findButtonFor(page));
    }
    // One classic page and the terminal page leave the window.
    emit pages.at(1)->detachClicked();
    emit pages.at(2)->detachClicked();
    QTRY_VERIFY(!pages.at(1)->isAttached() && pages.at(1)->isWindow());
    QTRY_VERIFY(!pages.at(2)->isAttached() && pages.at(2)->isWindow());

    QList<QPointer<QObject>> sessions;
    for (ApplicationConnection* session : rig->window->sessions())
        sessions << session;
    rig.reset();
    // The sessions must be gone as soon as reset() returns, while the pages may be deleted later
    // by the event loop and are polled for.
    for (const QPointer<QObject>& session : sessions)
        QVERIFY(!session);
    for (const QPointer<TaskPageWidget>& page : pages)
        QTRY_VERIFY(!page);
}

void TestMainWindowLifetime::aDetachedWebPageGoesBeforeTheWebProfile()
{
    vupeer::PeerHttpServer web;
    web.serveWebPages();
    QVERIFY(web.listen());
    auto rig = std::make_unique<SessionRig>();
    rig->window->show();
    QList<QPointer<BrowserWidget>> pages;
    for (int i = 0; i < 2; ++i) {
        BrowserWidget* page = nullptr;
        // Called by name through the meta-object system, so a renamed method or changed argument
        // type still compiles and shows only as a null page.
        QMetaObject::invokeMethod(rig->window.get(), "launchInternalBrowser", Q_RETURN_ARG(BrowserWidget*, page),
                                  Q_ARG(QString, QString()));
        QVERIFY(page);
        auto* view = page->findChild<QWebEngineView*>();
        // The spy is attached before the address is set, so the end of the load can't be missed.
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        page->setUrl(web.url("/page"));
        QVERIFY(loaded.wait(30000));
        pages << page;
    }
    QWebEngineProfile* profile = rig->window->webProfile();
    QVERIFY(profile);
    // The second page leaves the window; the first stays on the task bar.
    emit pages.at(1)->detachClicked();
    QTRY_VERIFY(!pages.at(1)->isAttached() && pages.at(1)->isWindow());

    // What uses the profile is each page's web page.
    QStringList gone;
    // Each handler adds its name as its object dies, so the list holds the order of destruction.
    // The list is declared outside the rig and therefore still exists while reset() runs.
    QObject::connect(pages.at(0)->findChild<QWebEngineView*>()->page(), &QObject::destroyed,
                     [&gone] { gone << QStringLiteral("attached page"); });
    QObject::connect(pages.at(1)->findChild<QWebEngineView*>()->page(), &QObject::destroyed,
                     [&gone] { gone << QStringLiteral("detached page"); });
    QObject::connect(profile, &QObject::destroyed, [&gone] { gone << QStringLiteral("profile"); });
    LogCapture log;
    rig.reset();
    // No event loop runs between reset() and this check, so both web pages and the profile must be
    // deleted directly, not by a deferred delete. The two pages may go in either order, but the
    // profile must be last.
    QCOMPARE(gone.size(), 3);
    QCOMPARE(gone.last(), QStringLiteral("profile"));
    // Qt WebEngine prints this warning when a profile is released while a page still uses it.
    QCOMPARE(log.countContaining(QStringLiteral("Release of profile requested")), 0);
}

void TestMainWindowLifetime::f12LogsTheFocusChain()
{
    SessionRig rig;
    rig.window->show();
    // The application has a focus widget only while one of its windows is active.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QStringList chain;
    // Walks from the focused widget up to its top-level window, the same order the log line uses.
    // A widget without an object name still counts, as an empty pair of quotes.
    for (QWidget* widget = focus; widget; widget = widget->parentWidget())
        chain << QStringLiteral("\"%1\"").arg(widget->objectName());
    LogCapture log;
    // The key goes to the focused child, not to the window, so F12 has to work from where the user
    // is typing.
    QTest::keyClick(focus, Qt::Key_F12);
    QCOMPARE(log.texts(QtInfoMsg), QStringList { "Focus widget: (" + chain.join(", ") + ")" });
    QVERIFY(chain.last() == "\"MainWindow\"");
}

void TestMainWindowLifetime::activationChecksTheShownPagesButton()
{
    SessionRig rig;
    openTerminal(rig, 8);
    TaskManager* bar = rig.window->taskManager();
    auto* page = rig.window->findChild<TerminalTaskWidget*>();
    QVERIFY(page);
    QCOMPARE(bar->pageStack()->currentWidget(), page);
    // Checking the home button unchecks the page's button, although the page is still the one
    // shown. That mismatch is what activation must put right.
    bar->homeButton()->setChecked(true);
    QVERIFY(!bar->findButtonFor(page)->isChecked());
    QEvent activate(QEvent::WindowActivate);
    // sendEvent() delivers at once, so the window need not be shown or really activated, and the
    // result can be checked directly.
    QApplication::sendEvent(rig.window.get(), &activate);
    QVERIFY(bar->findButtonFor(page)->isChecked());
}

void TestMainWindowLifetime::channelEndedBeforeItsHandshakeIsDeleted()
{
    SessionRig rig;
    // No handshake follows, so the channel stays without a session or page that could own or
    // delete it.
    rig.window->hubChannelState(9, true);
    QPointer<ChannelTranceiver> channel = rig.window->hubChannel(9);
    QVERIFY(channel);
    rig.window->hubChannelState(9, false);
    // The window forgets the channel immediately, but the object itself may be deleted later
    // through the event loop, hence the polling check.
    QVERIFY(!rig.window->hubChannel(9));
    QTRY_VERIFY(!channel);
}

VU_TEST_MAIN(TestMainWindowLifetime)
#include "tst_mainwindowlifetime.moc"
