#include "HomePageRig.h"
#include "classic/ClassicApplicationWidget.h"
#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "settings/UiHelpers.h"
#include "shell/PasswordFlyout.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {
const QString ClassicDemoPath = QStringLiteral("demos/student.opt");
} // namespace

// The standalone scripted server's menu, demo and processes, tried as a person would: log
// in, open the menus, launch the demo, type the printed access codes, launch.
class TestStandaloneDemo : public HomePageRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init()
    {
        initRig();
        m_menu->setReleases({ { "PROD", "Production" } });
        // The standalone server's classic demo behind its menu entry.
        m_launcher = new PeerDemoLauncher(m_hub, m_menu);
        m_launcher->addDemo(ClassicDemoPath, QStringLiteral("Student Records"),
                            [](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                                auto* app = new PeerClassicApp(hub, channelId, parent);
                                PeerClassicDemo::start(app);
                                return app;
                            });
        PeerDemoMenu::setUp(*m_menu, m_launcher->menu());
    }
    void cleanup()
    {
        PasswordFlyout::hideFlyout();
        ScheduledProcessFlyout::hideList();
        cleanupRig();
        delete m_launcher;
        m_launcher = nullptr;
    }

    void demoProgramAndLockedProgramReachTheServer();

private:
    PeerDemoLauncher* m_launcher = nullptr;
};

void TestStandaloneDemo::demoProgramAndLockedProgramReachTheServer()
{
    MainWindow* window = logInToHomePage();
    QVERIFY(window);
    QTRY_COMPARE(m_page->findChild<QLabel*>("navLabel")->text(), QStringLiteral("Campus"));

    // The demo program: its page comes up on the task bar.
    QSignalSpy launched(m_launcher, &PeerDemoLauncher::launched);
    clickInTree("demos");
    clickInTree(ClassicDemoPath);
    QTRY_COMPARE(launchedPaths(), QStringList { ClassicDemoPath });
    QTRY_COMPARE(launched.size(), 1);
    QTRY_COMPARE(window->findChildren<ClassicApplicationWidget*>().size(), 1);
    ClassicApplicationWidget* page = window->findChildren<ClassicApplicationWidget*>().first();
    QTRY_VERIFY(page->getField(1, "number"));
    QCOMPARE(page->acronym(), makeButtonAcro(QStringLiteral("Student Records")));
    QTRY_VERIFY(page->isVisible());
    QTest::mouseClick(window->taskManager()->homeButton(), Qt::LeftButton);
    QTRY_VERIFY(m_page->isVisible());

    // The program under both locked menus, opened with the codes the server prints.
    clickInTree("FIN");
    clickInTree("FIN/PAY");
    clickInTree("FIN/PAY/RUN.opt");
    for (const QString& line : PeerDemoMenu::accessCodeLines()) {
        QTRY_VERIFY(PasswordFlyout::current());
        auto* field = PasswordFlyout::current()->findChild<QLineEdit*>();
        QTest::keyClicks(field, line.section(QStringLiteral(": "), 1));
        QTest::keyClick(field, Qt::Key_Return);
    }
    QTRY_COMPARE(launchedPaths(), QStringList({ ClassicDemoPath, "FIN/PAY/RUN.opt" }));
    QVERIFY(!PasswordFlyout::current());

    // The ".OPT" entry is shown but launches nothing.
    clickInTree("FAC");
    clickInTree("FAC/GBSETUP.OPT");
    QCOMPARE(launchedPaths().size(), 2);

    // Three scheduled processes, one removed.
    QTest::mouseClick(window->taskManager()->schedProcButton(), Qt::LeftButton);
    QTRY_VERIFY(ScheduledProcessFlyout::current());
    QCOMPARE(ScheduledProcessFlyout::current()->findChildren<QPushButton*>("removeButton").size(), 3);
    QTest::mouseClick(ScheduledProcessFlyout::current()->findChildren<QPushButton*>("removeButton").at(0),
                      Qt::LeftButton);
    QTRY_COMPARE(m_menu->schedProcs().size(), 2);
    QCOMPARE(m_menu->schedProcs().first().proc_number(), 102);
    QVERIFY(m_menu->violations().isEmpty());
}

VU_TEST_MAIN(TestStandaloneDemo)
#include "tst_standalonedemo.moc"
