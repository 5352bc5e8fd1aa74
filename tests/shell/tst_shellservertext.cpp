/*
 * Runs one test per row, where a row pairs a place in the client with a piece of markup that a
 * scripted server sends there. A table maps each place name to a function that scripts the
 * servers, logs in, brings the widget up and returns what was seen. The data function takes its
 * row names from the keys of that table, and the test looks the function up again by the same
 * name. Default release and menu are set before a row starts, so a place replaces just the part it
 * examines.
 */
#include "connection/ReleaseChooser.h"
#include "base/ElidedLabel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"

#include "HomePageRig.h"
#include "peer/PeerMenuTree.h"
#include "support/HostileMarkup.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

using namespace vutest;

namespace {

using Seen = SeenText;

// Message string fields take std::string bytes. Characters outside Latin-1 are lost in this
// conversion, so text meant to come back unchanged must fit in Latin-1.
std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

Menu::SchedProcData_SchedProc scheduled(const QString& title, const QString& time, const QString& command)
{
    Menu::SchedProcData_SchedProc proc;
    proc.set_proc_number(3);
    proc.set_title(latin1(title));
    proc.set_datetime(latin1(time));
    proc.set_exec_line(latin1(command));
    return proc;
}

// Hidden boxes are skipped, and null means none is visible, so the result serves both as a polling
// condition and as a check in cleanup.
QMessageBox* shownBox()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top))
            if (box->isVisible())
                return box;
    return nullptr;
}

} // namespace

// The places of the log-in road, the home page and the task bar that show server text,
// reached through a real log-in against the scripted hub and menu server.
class TestShellServerText : public HomePageRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init()
    {
        initRig();
        // A single release is the default; the release chooser place swaps in two.
        m_menu->setReleases({ { "ONLY", "The only release" } });
        m_menu->setMenu(PeerMenuTree::build(QStringLiteral("Campus"),
                                            entries(QStringLiteral("Students"), QStringLiteral("Grades"))));
    }
    void cleanup()
    {
        // The flyout and a message box can still be open when a row ends, as after the status
        // message place. A box left behind would be found by shownBox() in the next row and read
        // in place of the new one.
        ScheduledProcessFlyout::hideList();
        if (QMessageBox* box = shownBox())
            delete box;
        cleanupRig();
    }

    void serverWordsShowAsText_data();
    void serverWordsShowAsText();

private:
    static QList<PeerMenuEntry> entries(const QString& menu, const QString& program)
    {
        // Only the titles vary. The paths stay fixed, so the tree can be searched and clicked by
        // path whatever text is under test.
        return { { 1, menu, "STU" }, { 2, program, "STU/GRADES.opt" } };
    }
    using Place = std::function<Seen(TestShellServerText*, const QString&)>;
    static QMap<QString, Place> places();
    Seen atHomePage(const std::function<Seen(MainWindow*)>& look);
};

// A log-in that yields no window gives an empty Seen, and lookThere is not called.
Seen TestShellServerText::atHomePage(const std::function<Seen(MainWindow*)>& lookThere)
{
    MainWindow* window = logInToHomePage();
    return window ? lookThere(window) : Seen();
}

// Being static, this has no test object at hand, so each function receives it as its first
// argument. That lets the data function read the keys without running a log-in.
QMap<QString, TestShellServerText::Place> TestShellServerText::places()
{
    QMap<QString, Place> all;
    all.insert(QStringLiteral("log-in error line"), [](TestShellServerText* t, const QString& text) {
        PeerMenuServer::AuthAnswer refused;
        refused.status = Menu::AuthStatus_Status_FAILED;
        refused.pamErrorNumber = 7;
        refused.pamErrorMessage = text;
        t->m_menu->setAuthAnswers({ refused });
        t->startRunner();
        t->logIn();
        // The refused log-in leads to no home page, so this place waits on the dialog's error text
        // instead of using atHomePage().
        if (!QTest::qWaitFor([t] { return !t->errorText().isEmpty(); }, 10000))
            return Seen();
        return lookAt(t->m_runner->loginDialog()->findChild<QLabel*>("errorLabelLogin"));
    });
    all.insert(QStringLiteral("release chooser"), [](TestShellServerText* t, const QString& text) {
        t->m_menu->setReleases({ { "A", text }, { "B", "Other" } });
        Seen seen;
        // The answerer is set up before the log-in starts, and the dialog is read inside the
        // callback, before Cancel is pressed. The callback writes to seen by reference, so seen is
        // declared first and outlives the answerer.
        ModalAnswerer answer([&seen](QWidget* modal) {
            QStringList titles;
            for (QRadioButton* button : modal->findChildren<QRadioButton*>())
                titles << button->text();
            // The button titles are joined by line breaks: text "x" gives "x", then "Other" on the
            // next line.
            seen = lookAt(modal, titles.join(QLatin1Char('\n')));
            ModalAnswerer::pressButton(modal, QStringLiteral("cancelButton"));
        });
        t->startRunner();
        t->logIn();
        if (!QTest::qWaitFor([&answer] { return answer.answered(); }, 10000))
            return Seen();
        return seen;
    });
    all.insert(QStringLiteral("release name"), [](TestShellServerText* t, const QString& text) {
        t->m_menu->setReleases({ { "ONLY", text } });
        return t->atHomePage(
            [](MainWindow* window) { return lookAt(window->homePage()->findChild<ElidedLabel*>("releaseLabel")); });
    });
    all.insert(QStringLiteral("menu title"), [](TestShellServerText* t, const QString& text) {
        t->m_menu->setMenu(PeerMenuTree::build(text, entries(QStringLiteral("Students"), QStringLiteral("Grades"))));
        return t->atHomePage([text](MainWindow* window) {
            // "LOADING..." stands there until the menu has come.
            auto* label = window->homePage()->findChild<QLabel*>("navLabel");
            if (!QTest::qWaitFor([label, text] { return shownText(label).contains(text); }, 10000))
                return Seen();
            return lookAt(label);
        });
    });
    // Opens the program from the menu tree, then reads the named label on the page, or its tool
    // tip when tip is true.
    const auto recent = [](TestShellServerText* t, const char* name, bool tip) {
        return t->atHomePage([t, name, tip](MainWindow* window) {
            MenuItemModel* model = window->menuModel();
            if (!QTest::qWaitFor(
                    [model] {
                        // The program sits below the folder "STU", so a match without the
                        // recursive flag would look at top-level rows and miss it.
                        return !model
                                    ->match(QModelIndex(), MenuItemModel::PathRole, QStringLiteral("STU/GRADES.opt"), 1,
                                            Qt::MatchExactly | Qt::MatchRecursive)
                                    .isEmpty();
                    },
                    10000))
                return Seen();
            t->clickInTree(QStringLiteral("STU"));
            t->clickInTree(QStringLiteral("STU/GRADES.opt"));
            QLabel* label = nullptr;
            // The assignment inside the condition is deliberate: it polls until the label exists
            // and keeps the pointer for use below.
            if (!QTest::qWaitFor([&] { return (label = t->m_page->findChild<QLabel*>(QLatin1String(name))); }, 10000))
                return Seen();
            if (!tip)
                return lookAt(label);
            return lookAt(label, showToolTip(label, label->toolTip()));
        });
    };
    // The helper is captured by value because the stored function runs after places() has returned
    // and its locals are gone.
    all.insert(QStringLiteral("recent program title"), [recent](TestShellServerText* t, const QString& text) {
        t->m_menu->setMenu(PeerMenuTree::build(QStringLiteral("Campus"), entries(QStringLiteral("Students"), text)));
        return recent(t, "recentTitle", false);
    });
    // The text goes into the folder's title here, not the program's, since the path label is what
    // is read.
    all.insert(QStringLiteral("recent program path"), [recent](TestShellServerText* t, const QString& text) {
        t->m_menu->setMenu(PeerMenuTree::build(QStringLiteral("Campus"), entries(text, QStringLiteral("Grades"))));
        return recent(t, "recentPath", false);
    });
    all.insert(QStringLiteral("recent program path tool tip"), [recent](TestShellServerText* t, const QString& text) {
        t->m_menu->setMenu(PeerMenuTree::build(QStringLiteral("Campus"), entries(text, QStringLiteral("Grades"))));
        return recent(t, "recentPath", true);
    });
    const auto flyout
        = [](TestShellServerText* t, const Menu::SchedProcData_SchedProc& proc, const char* name, bool tip) {
              t->m_menu->setSchedProcs({ proc });
              return t->atHomePage([name, tip](MainWindow* window) {
                  QTest::mouseClick(window->taskManager()->schedProcButton(), Qt::LeftButton);
                  if (!QTest::qWaitFor([] { return ScheduledProcessFlyout::current(); }, 10000))
                      return Seen();
                  auto* shown = ScheduledProcessFlyout::current()->findChild<QWidget*>(QLatin1String(name));
                  // A widget that was not found goes to lookAt() as null, before shown->toolTip()
                  // could dereference it.
                  if (!shown || !tip)
                      return lookAt(shown);
                  return lookAt(shown, showToolTip(shown, shown->toolTip()));
              });
          };
    all.insert(QStringLiteral("scheduled process title"), [flyout](TestShellServerText* t, const QString& text) {
        return flyout(t, scheduled(text, "12/14/26 02:00", "FEES"), "procTitle", false);
    });
    all.insert(QStringLiteral("scheduled process time"), [flyout](TestShellServerText* t, const QString& text) {
        return flyout(t, scheduled("Fees", text, "FEES"), "procTime", false);
    });
    // The command is looked for in the tool tips of two widgets, so the same process data serves
    // this place and the next.
    all.insert(QStringLiteral("scheduled process command on the title"),
               [flyout](TestShellServerText* t, const QString& text) {
                   return flyout(t, scheduled("Fees", "12/14/26 02:00", text), "procTitle", true);
               });
    all.insert(QStringLiteral("scheduled process command on the icon"),
               [flyout](TestShellServerText* t, const QString& text) {
                   return flyout(t, scheduled("Fees", "12/14/26 02:00", text), "scheduledTaskIcon", true);
               });
    all.insert(QStringLiteral("password change reason"), [](TestShellServerText* t, const QString& text) {
        t->m_hub->setPasswordChangeAnswer(false, text);
        return t->atHomePage([](MainWindow* window) {
            // The request is handed over as a function, so lookAtModal() is already in charge when
            // the box opens. The method is invoked by name, so a rename or changed argument types
            // would show up at run time, not when compiling.
            return lookAtModal(
                [window] {
                    QMetaObject::invokeMethod(window, "passwordChangeRequested", Q_ARG(QString, "secret"),
                                              Q_ARG(QString, "newer"));
                },
                QStringLiteral("OK"));
        });
    });
    all.insert(QStringLiteral("status message"), [](TestShellServerText* t, const QString& text) {
        return t->atHomePage([t, text](MainWindow*) {
            // Sent once the home page is up, unlike the texts scripted before log-in. The box is
            // left open for cleanup() to delete.
            t->m_menu->sendStatusMessage(Menu::StatusMessage_Type_WARNING, text);
            QMessageBox* box = nullptr;
            if (!QTest::qWaitFor([&box] { return (box = shownBox()); }, 10000))
                return Seen();
            return lookAt(box);
        });
    });
    return all;
}

void TestShellServerText::serverWordsShowAsText_data()
{
    addServerTextRows(places().keys());
}

void TestShellServerText::serverWordsShowAsText()
{
    QFETCH(QString, place);
    QFETCH(QString, markup);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    const QString text = hostile.text(markup);

    // An empty string means no problem was found. The same HostileMarkup object makes the text and
    // judges the result, so it must live through the whole row.
    const QString problem = problemSeeing(places().value(place)(this, text), text, hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(m_menu->violations(), QStringList());
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
VU_TEST_MAIN(TestShellServerText)
#include "tst_shellservertext.moc"
