#include "HomePageRig.h"
#include "base/UiHelpers.h"
#include "classic/ClassicApplicationWidget.h"
#include "dictedit/DictEditTaskWidget.h"
#include "peer/PeerChannelApp.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"
#include "shell/PasswordFlyout.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace {
const QString ClassicDemoPath = PeerDemoMenu::ClassicDemoPath;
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
        serveDemos();
    }
    void cleanup()
    {
        PasswordFlyout::hideFlyout();
        ScheduledProcessFlyout::hideList();
        cleanupRig();
        stopDemos();
    }

    void demoProgramAndLockedProgramReachTheServer();
    void dictionaryDemoEndsItsEdits();

private:
    // Launches the dictionary demo from the tree and returns its page once the dictionary
    // is on it.
    DictEditTaskWidget* openDictionaryDemo();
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

DictEditTaskWidget* TestStandaloneDemo::openDictionaryDemo()
{
    MainWindow* window = m_runner->mainWindow();
    const int before = window->findChildren<DictEditTaskWidget*>().size();
    if (!QTest::qWaitFor([this] { return m_page->isVisible(); }, 5000))
        return nullptr;
    clickInTree(PeerDemoMenu::DictionaryDemoPath);
    if (!QTest::qWaitFor([&] { return window->findChildren<DictEditTaskWidget*>().size() > before; }, 5000))
        return nullptr;
    DictEditTaskWidget* page = window->findChildren<DictEditTaskWidget*>().last();
    auto* selector = page->findChild<QComboBox*>("dataSourceName");
    if (!QTest::qWaitFor([&] { return selector->count() == 5 && page->isVisible(); }, 5000))
        return nullptr;
    return page;
}

void TestStandaloneDemo::dictionaryDemoEndsItsEdits()
{
    MainWindow* window = logInToHomePage();
    QVERIFY(window);
    QTRY_COMPARE(m_page->findChild<QLabel*>("navLabel")->text(), QStringLiteral("Campus"));
    clickInTree("demos");

    // Save: the demo stores the edit and ends it; the page goes with the channel.
    QPointer<DictEditTaskWidget> page = openDictionaryDemo();
    QVERIFY(page);
    page->findChild<QComboBox*>("dataSourceName")->setCurrentText("CollegeName");
    page->findChild<QPlainTextEdit*>("dataDefinitionEdit")->setPlainText("Quenmark College");
    page->findChild<QPlainTextEdit*>("dictDescEdit")->setPlainText("Saved once.");
    QTest::mouseClick(page->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    QTRY_VERIFY(!page);

    // A later launch shows what was saved; a cancelled edit is not kept.
    for (const char* button : { "cancelButton", "closeButton" }) {
        page = openDictionaryDemo();
        QVERIFY2(page, button);
        QCOMPARE(page->findChild<QPlainTextEdit*>("dictDescEdit")->toPlainText(), QStringLiteral("Saved once."));
        page->findChild<QComboBox*>("dataSourceName")->setCurrentText("CollegeName");
        auto* definition = page->findChild<QPlainTextEdit*>("dataDefinitionEdit");
        QCOMPARE(definition->toPlainText(), QStringLiteral("Quenmark College"));
        // The read-only source is still there.
        QVERIFY(page->findChild<QComboBox*>("dataSourceName")->findText("AuditLog") >= 0);
        definition->setPlainText("Not kept");
        QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_VERIFY2(!page, button);
    }
    QCOMPARE(m_launcher->findChildren<PeerChannelApp*>().size(), 3);
    for (PeerChannelApp* app : m_launcher->findChildren<PeerChannelApp*>())
        QVERIFY(app->isClosed());
    QTRY_VERIFY(window->findChildren<DictEditTaskWidget*>().isEmpty());
}

VU_TEST_MAIN(TestStandaloneDemo)
#include "tst_standalonedemo.moc"
