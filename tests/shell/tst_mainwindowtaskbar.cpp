#include "app/RunnerRig.h"

#include "shell/CircleNumberWidget.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int SchedProcDataRequestField = 2006;

Menu::SchedProcData_SchedProc scheduled(int number, const char* title)
{
    Menu::SchedProcData_SchedProc proc;
    proc.set_proc_number(number);
    proc.set_title(title);
    return proc;
}
} // namespace

// The main window's task bar after a log-in against the scripted hub and menu server.
class TestMainWindowTaskBar : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init() { initRig(); }
    void cleanup() { cleanupRig(); }

    void taskBarFollowsTheScheduledProcesses();
};

void TestMainWindowTaskBar::taskBarFollowsTheScheduledProcesses()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_menu->setSchedProcs({ scheduled(11, "Nightly fees"), scheduled(12, "Grade export") });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    MainWindow* window = m_runner->mainWindow();

    TaskManager* bar = window->taskManager();
    QVERIFY(bar);
    QCOMPARE(window->findChild<TaskManager*>(QStringLiteral("taskManager")), bar);
    QWidget* central = window->centralWidget();
    QCOMPARE(central->objectName(), QStringLiteral("centralWidget"));
    auto* layout = qobject_cast<QHBoxLayout*>(central->layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("centralLayout"));
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->indexOf(bar), 0);
    QCOMPARE(window->minimumSize(), QSize(750, 550));
    QCOMPARE(window->iconSize(), QSize(24, 24));
    auto* manual = window->findChild<QAction*>(QStringLiteral("actionVU_Manual"));
    QVERIFY(manual);
    QCOMPARE(manual->text(), QStringLiteral("VU Manual..."));
    QCOMPARE(manual->toolTip(), QStringLiteral("VU Manual"));

    // The badge follows the count the server sends.
    QCOMPARE(bar->scheduledTaskCountWidget()->number(), 0);
    m_menu->sendSchedProcCount(7);
    QTRY_COMPARE(bar->scheduledTaskCountWidget()->number(), 7);

    // The button asks for the list; the list's length is the new count.
    m_menu->clearReceived();
    QTest::mouseClick(bar->schedProcButton(), Qt::LeftButton);
    QTRY_COMPARE(m_menu->countReceived(SchedProcDataRequestField), 1);
    QTRY_COMPARE(bar->scheduledTaskCountWidget()->number(), 2);
    QVERIFY(m_menu->violations().isEmpty());

    // A window made on a connection that knows a count starts with it on the badge.
    MainWindow second(m_runner->mainConnection(), nullptr);
    QCOMPARE(second.taskManager()->scheduledTaskCountWidget()->number(), 2);
}

VU_TEST_MAIN(TestMainWindowTaskBar)
#include "tst_mainwindowtaskbar.moc"
