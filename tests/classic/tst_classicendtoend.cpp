#include "app/RunnerRig.h"

#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "shell/MenuItemModel.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeView>

#include <memory>

namespace {

const QString DemoPath = QStringLiteral("demos/student.opt");

// Screen 1 with an input field "name", shown with a value and focused in field mode.
Pb::UIEnvelope screenEnvelope(quint32 pid)
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(pid);
    envelope.set_window_id(7);
    envelope.mutable_load_screen()->set_screen(
        QByteArray("<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">"
                   "<property name=\"extents\"><rect><x>0</x><y>0</y><width>80</width><height>2</height></rect>"
                   "</property><widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" "
                   "name=\"g\"><item row=\"0\" column=\"10\" colspan=\"12\"><widget class=\"VuFieldWidget\" "
                   "name=\"name\"/></item></layout></widget></widget></ui>")
            .toStdString());
    envelope.mutable_load_screen()->set_screen_id(1);
    Pb::PutField* put = envelope.mutable_put_field();
    put->mutable_field_id()->set_screen_id(1);
    put->mutable_field_id()->set_field_name("name");
    put->set_attribute_mask(0);
    put->set_data("Grace");
    envelope.mutable_activate_field()->mutable_field_id()->set_screen_id(1);
    envelope.mutable_activate_field()->mutable_field_id()->set_field_name("name");
    envelope.mutable_keyboard_mode()->set_mode(1);
    return envelope;
}

} // namespace

class TestClassicEndToEnd : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    void cleanup()
    {
        delete m_launcher;
        m_launcher = nullptr;
        cleanupRig();
    }

    void sessionOverEitherTransport_data();
    void sessionOverEitherTransport();
    void twoScriptsRunAtOnce();
    void hubLossEndsEverySession();
    void demoRunsAgainstTheClient_data();
    void demoRunsAgainstTheClient();
    void popupLeavesTheScreenAsTheServerSaysIt();
    void demoByKeyboardAlone();
    void pageHiddenWhileComingBackStaysAway();

private:
    void logInWith(const QStringList& extraArguments = {});
    // Logs in with the demo opened after the log-in; its page once the first screen is up.
    ClassicApplicationWidget* openDemo();
    // Logs in, then an application on the channel greets the client and shows its screen;
    // null when no page comes up for it.
    std::unique_ptr<PeerClassicApp> showScreen(quint16 channel, quint32 pid);
    // Presses a key where the keyboard focus is, as a user's key press arrives.
    bool type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QList<ClassicApplicationWidget*> pages() const
    {
        return m_runner->mainWindow()->findChildren<ClassicApplicationWidget*>();
    }

    PeerDemoLauncher* m_launcher = nullptr;
    quint16 m_debugPort = 0;
};

void TestClassicEndToEnd::logInWith(const QStringList& extraArguments)
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments(QStringList { "vuclient" } + extraArguments);
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
    logIn();
    QVERIFY(waitForMainWindow());
}

ClassicApplicationWidget* TestClassicEndToEnd::openDemo()
{
    m_launcher = new PeerDemoLauncher(m_hub, m_menu);
    PeerDemoMenu::addDemos(*m_launcher);
    m_launcher->setOpenAfterLogin(PeerDemoMenu::ClassicDemoPath);
    logInWith();
    // The demo sends its fields one envelope each after the screen, and the status line
    // last: the page is whole once the status line speaks.
    const bool whole = QTest::qWaitFor(
        [this] {
            if (pages().size() != 1 || !pages().first()->getField(1, "number"))
                return false;
            const auto* status = pages().first()->findChild<QLabel*>("statusLabel");
            return status && !status->text().isEmpty();
        },
        10000);
    return whole ? pages().first() : nullptr;
}

std::unique_ptr<PeerClassicApp> TestClassicEndToEnd::showScreen(quint16 channel, quint32 pid)
{
    logInWith();
    // The channel opens on the hub at once: after the log-in.
    std::unique_ptr<PeerClassicApp> app(new PeerClassicApp(m_hub, channel));
    app->sendHandshake();
    app->sendEnvelope(screenEnvelope(pid));
    if (!QTest::qWaitFor([this] { return pages().size() == 1; }, 10000))
        return nullptr;
    return app;
}

bool TestClassicEndToEnd::type(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    return true;
}

void TestClassicEndToEnd::sessionOverEitherTransport_data()
{
    QTest::addColumn<bool>("debugPort");
    QTest::addColumn<bool>("menuOption");
    QTest::addColumn<int>("ending");
    QTest::newRow("debug port, the peer closes") << true << false << 0;
    QTest::newRow("debug port, solo page, the peer closes") << true << true << 0;
    QTest::newRow("hub channel, the hub closes the channel") << false << false << 0;
    QTest::newRow("hub channel, solo page, the client quits") << false << true << 1;
    QTest::newRow("debug port, the client quits") << true << false << 1;
}

void TestClassicEndToEnd::sessionOverEitherTransport()
{
    QFETCH(bool, debugPort);
    QFETCH(bool, menuOption);
    QFETCH(int, ending);

    QStringList arguments;
    if (debugPort) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_debugPort = probe.serverPort();
        probe.close();
        arguments << "--debugport" << QString::number(m_debugPort);
    }
    logInWith(arguments);

    PeerDebugApp* debugApp = nullptr;
    std::unique_ptr<PeerClassicApp> app;
    if (debugPort) {
        debugApp = new PeerDebugApp(this);
        QVERIFY(debugApp->connectTo(m_debugPort));
        app.reset(new PeerClassicApp(debugApp));
    } else {
        app.reset(new PeerClassicApp(m_hub, 3));
    }
    QSignalSpy messages(app.get(), &PeerChannelApp::messageReceived);
    app->sendHandshake(menuOption);
    QVERIFY(messages.wait(5000));
    QCOMPARE(app->receivedMessages().first(), QByteArray::fromHex("08001000CA3E0B0A09") + "1.9.0-285");

    app->runScript({ { { PeerClassicApp::bytes(screenEnvelope(2024)) },
                       PeerClassicApp::generic(Pb::GenericResponse::VUGUI_KEY, 'X') } });
    QTRY_COMPARE(pages().size(), 1);
    QPointer<ClassicApplicationWidget> page = pages().first();
    QCOMPARE(page->isSoloApp(), menuOption);
    QTRY_VERIFY(page->getField(1, "name"));
    QCOMPARE(page->getField(1, "name")->data(), QStringLiteral("Grace"));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QVERIFY(page->processKeyPress(page, &key));
    QTRY_VERIFY(!app->scriptRunning());
    const Pb::UIEnvelope response = app->received().last();
    QCOMPARE(response.pid(), 2024u);
    QCOMPARE(response.window_id(), 0u);
    QCOMPARE(response.generic_response().key_code(), int('X'));

    if (ending == 0) {
        app->close();
        QTRY_VERIFY(!page);
        QTRY_VERIFY(m_runner->mainWindow()->sessions().isEmpty());
    } else {
        QPointer<MainWindow> window = m_runner->mainWindow();
        delete m_runner;
        m_runner = nullptr;
        QVERIFY(!window);
        QVERIFY(!page);
    }
    delete debugApp;
}

void TestClassicEndToEnd::twoScriptsRunAtOnce()
{
    logInWith();
    PeerClassicApp first(m_hub, 11);
    PeerClassicApp second(m_hub, 12);
    first.sendHandshake();
    second.sendHandshake();
    const auto step = [](quint32 pid, int key) {
        return QList<PeerClassicApp::Step> { { { PeerClassicApp::bytes(screenEnvelope(pid)) },
                                               PeerClassicApp::generic(Pb::GenericResponse::VUGUI_KEY, key) } };
    };
    first.runScript(step(1, 'A'));
    second.runScript(step(2, 'B'));
    QTRY_COMPARE(pages().size(), 2);
    QTRY_VERIFY(pages().at(0)->getField(1, "name") && pages().at(1)->getField(1, "name"));
    for (ClassicApplicationWidget* page : pages()) {
        ApplicationConnection* owner = nullptr;
        for (ApplicationConnection* session : m_runner->mainWindow()->sessions()) {
            if (session->getAppWidget(0) == page)
                owner = session;
        }
        QVERIFY(owner);
        QKeyEvent key(QEvent::KeyPress, owner->processId() == 1 ? Qt::Key_A : Qt::Key_B, Qt::NoModifier);
        page->processKeyPress(page, &key);
    }
    QTRY_VERIFY(!first.scriptRunning() && !second.scriptRunning());
    QCOMPARE(first.received().last().pid(), 1u);
    QCOMPARE(second.received().last().pid(), 2u);
    QVERIFY(first.staysSilent(100));
}

void TestClassicEndToEnd::hubLossEndsEverySession()
{
    const std::unique_ptr<PeerClassicApp> app = showScreen(21, 5);
    QVERIFY(app);
    QPointer<ClassicApplicationWidget> page = pages().first();
    m_hub->dropConnection();
    QTRY_VERIFY(!page);
    QTRY_VERIFY(m_runner->mainWindow()->sessions().isEmpty());
    // Said with the log-in dialog the lost link brought back.
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->findChild<QMessageBox*>());
    auto* box = m_runner->loginDialog()->findChild<QMessageBox*>();
    QCOMPARE(box->text(), QStringLiteral("Connection Error"));
    QCOMPARE(box->informativeText(), QStringLiteral("VU applications were closed due to lost connection."));
    box->close();
}

void TestClassicEndToEnd::demoRunsAgainstTheClient_data()
{
    QTest::addColumn<bool>("byOption");
    QTest::newRow("launched by its menu path") << false;
    QTest::newRow("opened after log-in by the option") << true;
}

void TestClassicEndToEnd::demoRunsAgainstTheClient()
{
    QFETCH(bool, byOption);
    m_launcher = new PeerDemoLauncher(m_hub, m_menu);
    m_launcher->addDemo(DemoPath, QStringLiteral("Student Records"),
                        [](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                            auto* app = new PeerClassicApp(hub, channelId, parent);
                            PeerClassicDemo::start(app);
                            return app;
                        });
    if (byOption)
        m_launcher->setOpenAfterLogin(DemoPath);
    QSignalSpy launched(m_launcher, &PeerDemoLauncher::launched);
    logInWith();
    if (!byOption) {
        QTRY_VERIFY(m_runner->mainWindow()->menuModel()->rowCount() > 0);
        emit m_runner->mainWindow()->menuOptionSelected(DemoPath);
    }
    QTRY_COMPARE(launched.size(), 1);
    auto* app = qobject_cast<PeerClassicApp*>(launched.first().at(1).value<QObject*>());
    QVERIFY(app);

    QTRY_COMPARE(pages().size(), 1);
    ClassicApplicationWidget* page = pages().first();
    QTRY_VERIFY(page->getField(1, "number"));
    QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Student Records")));
    // The fields' values follow the screen in envelopes of their own: on a busy machine the
    // screen is up before they have all come.
    QTRY_COMPARE_WITH_TIMEOUT(page->getField(1, "standing")->data(), QStringLiteral("  Good standing  "), 60000);
    auto* ring = page->findChild<RingMenuWidget*>("ringMenu");
    // Clicks the ring-menu button of a key once the menu offering it has arrived.
    const auto press = [ring](int key) {
        if (!QTest::qWaitFor([&] { return qobject_cast<QAbstractButton*>(ring->shortcutTarget(QKeySequence(key))); }))
            return false;
        qobject_cast<QAbstractButton*>(ring->shortcutTarget(QKeySequence(key)))->click();
        return true;
    };

    QVERIFY(press(PeerClassicDemo::PagesKey));
    QTRY_VERIFY(page->getField(2, "average"));
    QCOMPARE(page->pageBreaks(), QList<int>({ 0, 20 }));
    QVERIFY(press(PeerClassicDemo::BackKey));
    QTRY_VERIFY(page->getField(1, "number"));
    QVERIFY(press(PeerClassicDemo::PopupKey));
    QTRY_VERIFY(page->findChild<QWidget*>("popupFrame"));
    QCOMPARE(page->screenStackDepth(), 1);
    // The popup asks for a title bar, which the title of its screen id fills.
    QTRY_COMPARE(page->findChild<QLabel*>("popupTitleLabel")->text(), QStringLiteral("Confirm the save"));
    QVERIFY(press(PeerClassicDemo::OkKey));
    QTRY_VERIFY(!page->findChild<QWidget*>("popupFrame"));
    QCOMPARE(page->screenStackDepth(), 0);
    QCOMPARE(page->getField(1, "program")->data(), QStringLiteral("MATH"));
    // Back in the fields, the program field's drop-down asks for the list of programs.
    QVERIFY(press(PeerClassicDemo::QueryKey));
    QTRY_COMPARE(page->currentField(), page->getField(1, "number"));
    auto* dropDown = page->getField(1, "program")->findChild<QPushButton*>("fieldComboBoxButton");
    QVERIFY(dropDown);
    QVERIFY(dropDown->isVisible());
    dropDown->click();
    QTRY_VERIFY(page->overlays()->tableLookup());
    QCOMPARE(page->overlays()->tableLookup()->findChild<QTreeView*>()->model()->rowCount(), 6);
}

// The server hides a detached page while it moves back into the main window: the page
// leaves the task bar and does not come back into the page area.
void TestClassicEndToEnd::pageHiddenWhileComingBackStaysAway()
{
    const std::unique_ptr<PeerClassicApp> app = showScreen(31, 9);
    QVERIFY(app);
    QPointer<ClassicApplicationWidget> page = pages().first();
    TaskManager* bar = m_runner->mainWindow()->taskManager();
    QVERIFY(bar->findButtonFor(page));

    emit page->detachClicked();
    QTRY_VERIFY(!page->isAttached() && page->isVisible());
    // Far from the page area, so that the way back takes its longest time.
    page->move(page->pos() + QPoint(600, 400));
    emit page->detachClicked();
    QCOMPARE(bar->findChildren<QPropertyAnimation*>().size(), 1);
    Pb::UIEnvelope hide;
    hide.mutable_hide();
    app->sendEnvelope(hide);
    QTRY_VERIFY(!bar->findButtonFor(page));

    QTRY_VERIFY(bar->findChildren<QPropertyAnimation*>().isEmpty());
    QVERIFY(page);
    QCOMPARE(bar->pageStack()->indexOf(page), -1);
    QVERIFY(!page->isVisible());
    QVERIFY(bar->homeButton()->isChecked());
}

// The demo closes its popup with one envelope that pops the screen and sets the status:
// the screen comes back as it was, and the status line says what the server said last.
void TestClassicEndToEnd::popupLeavesTheScreenAsTheServerSaysIt()
{
    QPointer<ClassicApplicationWidget> page = openDemo();
    QVERIFY(page);
    auto* ring = page->findChild<RingMenuWidget*>("ringMenu");
    auto* save = page->getField(1, "save")->findChild<QPushButton*>("fieldButton");
    QVERIFY(save);
    QCOMPARE(save->text(), QStringLiteral("Save"));
    auto* errorPanel = page->findChild<QWidget*>("errorPanel");
    auto* status = page->findChild<QLabel*>("statusLabel");
    QTRY_VERIFY(status->text().startsWith(QStringLiteral("Tab or Return moves on, [F6] lists the programs")));

    // The Save button opens the popup; OK closes it.
    save->click();
    QTRY_VERIFY(page->findChild<QWidget*>("popupFrame"));
    QTRY_VERIFY(ring->shortcutTarget(QKeySequence(PeerClassicDemo::OkKey)));
    qobject_cast<QAbstractButton*>(ring->shortcutTarget(QKeySequence(PeerClassicDemo::OkKey)))->click();
    QTRY_VERIFY(!page->findChild<QWidget*>("popupFrame"));

    QTRY_COMPARE(page->currentField(), page->getField(1, "number"));
    QTRY_COMPARE(status->text(), QStringLiteral("The record was saved by registrar."));
    QVERIFY(errorPanel->isHidden());
    QCOMPARE(page->getField(1, "save")->findChild<QPushButton*>("fieldButton")->text(), QStringLiteral("Save"));

    // The standing label is sent reversed and drawn reversed: the theme's reverse colours
    // behind its leading blanks. Read-only and never pointed at, it shows its value without a
    // line edit of its own; pointed at, it makes the line edit, which looks the same.
    VuFieldWidget* standingField = page->getField(1, "standing");
    QVERIFY(standingField->isStoodIn());
    const QImage shown = standingField->grab().toImage();
    QCOMPARE(shown.pixelColor(3, shown.height() / 2).name(), StyleManager::varValue("color_reverse_bg").toLower());
    QEvent pointedAt(QEvent::Enter);
    QCoreApplication::sendEvent(standingField, &pointedAt);
    auto* standing = standingField->findChild<QLineEdit*>("fieldLineEdit");
    QVERIFY(standing);
    const QImage drawn = standing->grab().toImage();
    QCOMPARE(drawn.pixelColor(3, drawn.height() / 2).name(), StyleManager::varValue("color_reverse_bg").toLower());
    QCOMPARE(standing->palette().color(QPalette::Text).name(), StyleManager::varValue("color_reverse_text").toLower());
    QCOMPARE(standingField->grab().toImage(), shown);
}

// A newcomer's walk through the demo with the keyboard only, from its launch to its end.
void TestClassicEndToEnd::demoByKeyboardAlone()
{
    QPointer<ClassicApplicationWidget> page = openDemo();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowActive(m_runner->mainWindow()));
    auto* ring = page->findChild<RingMenuWidget*>("ringMenu");
    auto* pageStack = page->findChild<QStackedWidget*>("pageStack");
    const auto current = [&page] { return page->currentField() ? page->currentField()->objectName() : QString(); };
    const auto focusIn = [](QWidget* widget) {
        QWidget* focus = QApplication::focusWidget();
        return widget && focus && (focus == widget || widget->isAncestorOf(focus));
    };

    // In the fields: Tab and Return move on, Shift+Tab goes back.
    QTRY_COMPARE(current(), QStringLiteral("number"));
    QTRY_VERIFY(focusIn(page->getField(1, "number")));
    QVERIFY(type(Qt::Key_Tab));
    QTRY_COMPARE(current(), QStringLiteral("name"));
    QVERIFY(focusIn(page->getField(1, "name")));
    QVERIFY(type(Qt::Key_Return));
    QTRY_COMPARE(current(), QStringLiteral("program"));
    QVERIFY(type(Qt::Key_Backtab, Qt::ShiftModifier));
    QTRY_COMPARE(current(), QStringLiteral("name"));
    QVERIFY(type(Qt::Key_Tab));
    QTRY_COMPARE(current(), QStringLiteral("program"));

    // The lookup key lists the programs; the list answers by keys too.
    QVERIFY(type(Qt::Key_F6));
    QTRY_VERIFY(page->overlays()->tableLookup());
    QTRY_VERIFY(focusIn(page->overlays()->tableLookup()));
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Return));
    QTRY_COMPARE(page->getField(1, "program")->data(), QStringLiteral("PHYS"));

    // Esc goes from the fields to the ring menu, which then takes the keys.
    QTRY_VERIFY(focusIn(page->getField(1, "program")));
    QVERIFY(type(Qt::Key_Escape));
    QTRY_COMPARE(page->keyboardMode(), ClassicApplicationWidget::RingMenuMode);
    QTRY_VERIFY(focusIn(ring));
    QVERIFY(!page->currentField());

    // Pages: the page keys move between the fields of the two pages, and turn the page.
    QVERIFY(type(Qt::Key_P));
    QTRY_COMPARE(current(), QStringLiteral("credits0"));
    QCOMPARE(pageStack->currentIndex(), 0);
    QVERIFY(type(Qt::Key_PageDown));
    QTRY_COMPARE(current(), QStringLiteral("average"));
    QTRY_COMPARE(pageStack->currentIndex(), 1);
    QVERIFY(focusIn(page->getField(2, "average")));
    QVERIFY(type(Qt::Key_PageUp));
    QTRY_COMPARE(current(), QStringLiteral("credits0"));
    QTRY_COMPARE(pageStack->currentIndex(), 0);
    // The Done key goes to the menu; Back returns to the student.
    QVERIFY(type(Qt::Key_F9));
    QTRY_COMPARE(page->keyboardMode(), ClassicApplicationWidget::RingMenuMode);
    QTRY_VERIFY(focusIn(ring));
    QVERIFY(type(Qt::Key_B));
    QTRY_VERIFY(page->getField(1, "number"));
    QTRY_VERIFY(ring->shortcutTarget(QKeySequence(PeerClassicDemo::QueryKey)));
    QTRY_VERIFY(focusIn(ring));

    // Query goes back into the fields; Return on the Save button opens the popup, where
    // Return saves and closes it.
    QVERIFY(type(Qt::Key_Q));
    QTRY_COMPARE(current(), QStringLiteral("number"));
    for (const char* next : { "name", "program", "identity", "save" }) {
        QVERIFY(type(Qt::Key_Tab));
        QTRY_COMPARE(current(), QString::fromLatin1(next));
    }
    QTRY_VERIFY(focusIn(page->getField(1, "save")));
    QVERIFY(type(Qt::Key_Return));
    QTRY_COMPARE(current(), QStringLiteral("saved_by"));
    QVERIFY(page->findChild<QWidget*>("popupFrame"));
    QTRY_VERIFY(focusIn(page->getField(3, "saved_by")));
    QVERIFY(type(Qt::Key_Return));
    QTRY_VERIFY(!page->findChild<QWidget*>("popupFrame"));
    QTRY_COMPARE(current(), QStringLiteral("number"));
    QTRY_VERIFY(focusIn(page->getField(1, "number")));

    // Esc and the menu's Exit end the program.
    QVERIFY(type(Qt::Key_Escape));
    QTRY_VERIFY(focusIn(ring));
    QVERIFY(type(Qt::Key_X));
    QTRY_VERIFY(!page);
    QTRY_VERIFY(m_runner->mainWindow()->sessions().isEmpty());
}

VU_TEST_MAIN(TestClassicEndToEnd)
#include "tst_classicendtoend.moc"
