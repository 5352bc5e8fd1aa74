/*
 * Logs a scripted user in to the main window, works the home page with mouse clicks, and compares
 * what the page shows with what the settings and the menu server recorded. Before each test init()
 * gives the server one release and the campus menu; the test then calls logInToHomePage() and
 * finds widgets below m_page or the task manager by object name, so those names are part of what
 * is tested. Replies arrive through the event loop, so the first check after a click usually polls
 * and the checks behind it read at once. The last test runs two clients in turn against the same
 * server, whose files carry the user's lists across.
 */
#include "CampusMenu.h"
#include "HomePageRig.h"
#include "settings/SettingsManager.h"
#include "base/ElidedLabel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QGridLayout>

namespace {
// Picks the removal requests out of the messages the menu server recorded; what it matches is read
// through removeschedprocrequest().
constexpr int RemoveSchedProcField = 2005;

// The date and time are the same for each entry, so a test can tell entries apart only by number,
// title or command.
Menu::SchedProcData_SchedProc scheduled(int number, const char* title, const char* command)
{
    Menu::SchedProcData_SchedProc proc;
    proc.set_proc_number(number);
    proc.set_title(title);
    proc.set_datetime("12/14/26 02:00");
    proc.set_exec_line(command);
    return proc;
}
} // namespace

// The home page in the main window after a log-in against the scripted hub and menu server.
class TestMainWindowHomePage : public HomePageRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init()
    {
        initRig();
        // Release and menu are in place before the test body starts, so the log-in finds them.
        // Data for a single test, such as scheduled processes, must likewise be set before the
        // step that asks for it.
        m_menu->setReleases({ { "ONLY", "The only release" } });
        m_menu->setMenu(campus::data());
    }
    void cleanup()
    {
        // The list is reached through static functions, not through the rig. A failed check leaves
        // a test early, perhaps with the list still open, so it is put away here before the rig
        // goes.
        ScheduledProcessFlyout::hideList();
        cleanupRig();
    }

    void treeClickLaunchesOnTheServer();
    void scheduledProcessesListedAndRemoved();
    void favouritesAndRecentsFollowTheUserToANewClient();

private:
    QStringList tableTitles(const char* frameName) const;
};

// The program titles of a home-page table, top to bottom.
QStringList TestMainWindowHomePage::tableTitles(const char* frameName) const
{
    QStringList titles;
    auto* frame = m_page->findChild<QWidget*>(QLatin1String(frameName));
    auto* grid = frame ? qobject_cast<QGridLayout*>(frame->layout()) : nullptr;
    // A missing or hidden frame gives an empty list instead of a failure, so QTRY_COMPARE can call
    // this repeatedly until the table appears.
    if (!grid || !frame->isVisible())
        return titles;
    // Titles are read from column 2 of the even rows: with a rowCount() of 3, rows 0 and 2 are
    // read and row 1 is passed over. A position without a label adds nothing, which matters
    // because a QGridLayout does not lower its row count when items are removed.
    for (int row = 0; row < grid->rowCount(); row += 2) {
        QLayoutItem* item = grid->itemAtPosition(row, 2);
        if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
            titles << label->text();
    }
    return titles;
}

void TestMainWindowHomePage::treeClickLaunchesOnTheServer()
{
    MainWindow* window = logInToHomePage();
    QVERIFY(window);
    QCOMPARE(window->taskManager()->findChild<HomePageWidget*>(), m_page);
    // Waiting for the menu's name also covers the log-in data, so the checks after it need no wait
    // of their own.
    QTRY_COMPARE(m_page->findChild<QLabel*>("navLabel")->text(), QStringLiteral("Campus"));
    QCOMPARE(m_page->findChild<ElidedLabel*>("releaseLabel")->text(), QStringLiteral("The only release"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quenmark VU - The only release"));
    QCOMPARE(m_page->findChild<QPushButton*>("userMenuButton")->text(), QStringLiteral("alice   "));
    // The release key is host, port and release joined by colons. The port is asked from the
    // running hub, so it can't be a fixed text.
    QCOMPARE(SettingsManager::instance()->releaseKey(), QStringLiteral("127.0.0.1:%1:ONLY").arg(m_hub->port()));
    QVERIFY(m_page->findChild<QWidget*>("welcomeLabel"));

    auto* tree = m_page->findChild<QTreeView*>("navTree");
    // Each menu must be opened before the entry below it can be clicked. STU is the first
    // top-level row, hence index(0, 0).
    clickInTree("STU");
    QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
    clickInTree("STU/REC");
    // Drops what the log-in and the menu clicks left, so the recorded messages start with the
    // launch.
    m_menu->clearReceived();
    clickInTree("STU/REC/TRANS.opt");
    QTRY_COMPARE(launchedPaths(), QStringList { "STU/REC/TRANS.opt" });

    QTRY_VERIFY(!m_page->findChild<QWidget*>("welcomeLabel"));
    auto* title = m_page->findChild<QLabel*>("recentTitle");
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Transcripts"));
    // The page shows the titles of the enclosing menus, not their keys: STU/REC becomes "Students
    // > Records". The settings below keep the key form of the path instead.
    QCOMPARE(m_page->findChild<ElidedLabel*>("recentPath")->text(), QStringLiteral("Students > Records"));
    QCOMPARE(m_page->findChild<QLabel*>("recentDate")->text(), QDate::currentDate().toString("MMMM d, yyyy"));
    QCOMPARE(SettingsManager::instance()->recentLaunches().first().path, campus::key("STU/REC/TRANS.opt"));

    // A menu click closes the menu again and launches nothing.
    clickInTree("STU");
    QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
    // Nothing was cleared since the launch, so the one path is still that of TRANS.opt.
    QCOMPARE(launchedPaths().size(), 1);
    QVERIFY(m_menu->violations().isEmpty());

    // A host entry with a label puts it before the release title.
    m_runner->mainConnection()->hostInfo()->releaseTitle = QStringLiteral("Campus");
    MainWindow labelled(m_runner->mainConnection(), nullptr);
    QCOMPARE(labelled.homePage()->findChild<ElidedLabel*>("releaseLabel")->text(),
             QStringLiteral("Campus: The only release"));
    QCOMPARE(labelled.windowTitle(), QStringLiteral("Quenmark VU - Campus: The only release"));
}

void TestMainWindowHomePage::scheduledProcessesListedAndRemoved()
{
    // Neither the numbers nor the titles are sorted, so the check on the titles shows that the
    // list keeps the server's order.
    m_menu->setSchedProcs({ scheduled(31, "Nightly fees", "FEES -n"), scheduled(7, "Grade export", "GRX"),
                            scheduled(19, "Roll over", "ROLL --year") });
    MainWindow* window = logInToHomePage();
    QVERIFY(window);
    QPushButton* button = window->taskManager()->schedProcButton();

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(ScheduledProcessFlyout::current());
    // A QPointer turns null when the flyout is deleted, which is how the steps below see that a
    // list has gone.
    QPointer<ScheduledProcessFlyout> flyout = ScheduledProcessFlyout::current();
    QCOMPARE(flyout->objectName(), QStringLiteral("scheduledProcesses"));
    QVERIFY(flyout->isVisible());
    QCOMPARE(flyout->findChild<QLabel*>("headerText")->text(), QStringLiteral("Scheduled Tasks"));
    QVERIFY(flyout->findChild<QFrame*>("headerLine"));
    // Dividers stand between entries only: three entries, two lines.
    QCOMPARE(flyout->findChildren<QFrame*>("dividerLineH").size(), 2);
    QStringList titles;
    for (QLabel* label : flyout->findChildren<QLabel*>("procTitle"))
        titles << label->text();
    QCOMPARE(titles, QStringList({ "Nightly fees", "Grade export", "Roll over" }));
    QCOMPARE(flyout->findChildren<QPushButton*>("scheduledTaskIcon").at(2)->toolTip(), QStringLiteral("ROLL --year"));

    // A second list replaces the first.
    QTest::mouseClick(button, Qt::LeftButton);
    // current() may be null between the two lists, so being different from the old one is not
    // enough. The old list's deletion is waited for separately.
    QTRY_VERIFY(ScheduledProcessFlyout::current() && ScheduledProcessFlyout::current() != flyout);
    QTRY_VERIFY(!flyout);
    flyout = ScheduledProcessFlyout::current();

    m_menu->clearReceived();
    // Button 1 belongs to the second entry, "Grade export". The request must carry its process
    // number 7, not its position in the list.
    QTest::mouseClick(flyout->findChildren<QPushButton*>("removeButton").at(1), Qt::LeftButton);
    QTRY_COMPARE(m_menu->countReceived(RemoveSchedProcField), 1);
    QCOMPARE(m_menu->receivedWith(RemoveSchedProcField).first().removeschedprocrequest().proc_number(), 7);
    QTRY_VERIFY(!flyout);
    QCOMPARE(m_menu->schedProcs().size(), 2);

    // An empty list says so.
    m_menu->setSchedProcs({});
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(ScheduledProcessFlyout::current());
    flyout = ScheduledProcessFlyout::current();
    const QList<QLabel*> labels = flyout->findChildren<QLabel*>();
    // The message is the only label, so an empty list has no "Scheduled Tasks" header either.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("No Scheduled Processes"));
    QVERIFY(m_menu->violations().isEmpty());
}

void TestMainWindowHomePage::favouritesAndRecentsFollowTheUserToANewClient()
{
    MainWindow* window = logInToHomePage();
    QVERIFY(window);
    QTRY_COMPARE(m_page->findChild<QLabel*>("navLabel")->text(), QStringLiteral("Campus"));

    // One program launched and pinned from the recent table, two more launched.
    clickInTree("STU");
    clickInTree("STU/REC");
    clickInTree("STU/REC/TRANS.opt");
    // The row has to exist before its pin button can be looked up and clicked.
    QTRY_COMPARE(tableTitles("recentFrame"), QStringList { "Transcripts" });
    QTest::mouseClick(m_page->findChild<QWidget*>("recentFrame")->findChild<QPushButton*>("recentUnpinnedButton"),
                      Qt::LeftButton);
    QTRY_COMPARE(tableTitles("pinnedFrame"), QStringList { "Transcripts" });
    clickInTree("STU/GRADES.opt");
    clickInTree("FAC");
    clickInTree("FAC/CAL.opt");
    QTRY_COMPARE(launchedPaths(), QStringList({ "STU/REC/TRANS.opt", "STU/GRADES.opt", "FAC/CAL.opt" }));
    // Newest first. Three programs were launched, but pinning moved "Transcripts" to the other
    // table, so two remain here.
    const QStringList recents { "Calendar", "Grades" };
    QTRY_COMPARE(tableTitles("recentFrame"), recents);

    // Everything has reached the settings file before the client quits. A launch made while
    // a synchronisation runs goes with the next poll, 9 to 11 seconds later.
    SettingsManager* settings = SettingsManager::instance();
    // Both conditions are needed: an idle synchronisation can still have unsent recents waiting
    // for the next poll. The limit of 20 seconds leaves room for the longest wait of 11 seconds
    // and the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(settings->syncState() == SettingsManager::Idle && !settings->isRecentsDirty(), 20000);
    const QStringList stored = m_menu->files().keys().filter(QStringLiteral("/.vudesktop_"));
    QVERIFY(!stored.isEmpty());
    // The newest version; an older one is deleted only by the next cycle.
    const QByteArray file = m_menu->fileContents(stored.last());
    for (const char* path : { "STU/REC/TRANS.opt", "STU/GRADES.opt", "FAC/CAL.opt" })
        QVERIFY2(file.contains(campus::key(path).toUtf8()), path);

    window->close();
    QCOMPARE(m_quits, 1);
    delete m_runner;
    // Cleared at once, so that later code testing or deleting m_runner does not meet a dangling
    // pointer.
    m_runner = nullptr;

    // A new client on another machine: nothing local but the host list, and the user
    // picks the same host.
    delete SettingsManager::m_instance;
    QSettings().clear();
    QSettings().setValue("lastHostGroup", "campus");
    // With the first client's messages dropped, the count of 0 launches below shows that the
    // second client got its recents without launching anything.
    m_menu->clearReceived();
    window = logInToHomePage();
    QVERIFY(window);
    QTRY_COMPARE(tableTitles("recentFrame"), recents);
    QCOMPARE(tableTitles("pinnedFrame"), QStringList { "Transcripts" });
    QVERIFY(!m_page->findChild<QWidget*>("welcomeLabel"));
    QCOMPARE(m_menu->countReceived(LaunchItemField), 0);
    QVERIFY(m_menu->violations().isEmpty());
}

VU_TEST_MAIN(TestMainWindowHomePage)
#include "tst_mainwindowhomepage.moc"
