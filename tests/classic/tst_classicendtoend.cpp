#include "connection/RunnerRig.h"

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerDemoLauncher.h"
#include "settings/UiHelpers.h"
#include "shell/MenuItemModel.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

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
        cleanupRig();
    }

    void sessionOverEitherTransport_data();
    void sessionOverEitherTransport();
    void twoScriptsRunAtOnce();
    void hubLossEndsEverySession();
    void demoRunsAgainstTheClient_data();
    void demoRunsAgainstTheClient();

private:
    void logInWith(const QStringList& extraArguments = {});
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
    logInWith();
    PeerClassicApp app(m_hub, 21);
    app.sendHandshake();
    app.sendEnvelope(screenEnvelope(5));
    QTRY_COMPARE(pages().size(), 1);
    QPointer<ClassicApplicationWidget> page = pages().first();
    m_hub->dropConnection();
    QTRY_VERIFY(!page);
    QTRY_VERIFY(m_runner->mainWindow()->sessions().isEmpty());
    QTRY_VERIFY(m_runner->mainWindow()->findChild<QMessageBox*>());
    auto* box = m_runner->mainWindow()->findChild<QMessageBox*>();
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
    QCOMPARE(page->getField(1, "standing")->data(), QStringLiteral("  Good standing  "));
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
    QTRY_COMPARE(app->scriptStep(), int(PeerClassicDemo::MainAgain));
    QVERIFY(press(PeerClassicDemo::PopupKey));
    QTRY_VERIFY(page->findChild<QWidget*>("popupFrame"));
    QCOMPARE(page->screenStackDepth(), 1);
    QVERIFY(press(PeerClassicDemo::OkKey));
    QTRY_VERIFY(!page->findChild<QWidget*>("popupFrame"));
    QCOMPARE(page->screenStackDepth(), 0);
    QCOMPARE(page->getField(1, "program")->data(), QStringLiteral("MATH"));
    auto* dropDown = page->getField(1, "program")->findChild<QPushButton*>("fieldComboBoxButton");
    QVERIFY(dropDown);
    dropDown->click();
    QTRY_COMPARE(app->scriptStep(), int(PeerClassicDemo::LookupShown));
}

VU_TEST_MAIN(TestClassicEndToEnd)
#include "tst_classicendtoend.moc"
