/*
 * Builds the menu of the scripted server and ties each demo entry to the code that runs it.
 * entries() is a flat list in which a level number gives the nesting; setUp() has
 * PeerMenuTree::build turn it into a tree and places the launcher's entries before it. The access
 * codes are shared constants, so the codes accessCodeLines() prints are the ones entries() locks
 * its menus with. addDemos() pairs each demo path with a factory that creates the application on a
 * given hub and channel, starts it and returns it.
 */
#include "peer/PeerDemoMenu.h"

#include "peer/PeerClassicApp.h"
#include "peer/PeerClassicDemo.h"
#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDictEditApp.h"
#include "peer/PeerDictEditDemo.h"
#include "peer/PeerMenuServer.h"
#include "peer/PeerTerminalApp.h"
#include "peer/PeerTerminalShell.h"

namespace {

const QString FinanceCode = QStringLiteral("ledger");
const QString PayrollCode = QStringLiteral("payday");

// The date and the command line are stored as the text given; nothing here parses them or runs the
// command.
Menu::SchedProcData_SchedProc scheduled(int number, const char* title, const char* when, const char* command)
{
    Menu::SchedProcData_SchedProc proc;
    proc.set_proc_number(number);
    proc.set_title(title);
    proc.set_datetime(when);
    proc.set_exec_line(command);
    return proc;
}

} // namespace

// The order of the rows matters together with their level: Payroll Run, at level 3, stands right
// after Payroll Menu, at level 2. SHARED/CLASSLIST.opt appears twice on purpose of the layout, at
// level 3 and at level 2, so a path does not identify a single row. The upper-case ".OPT" of the
// last row is what sets it apart from the launchable ones, so keep its case.
QList<PeerMenuEntry> PeerDemoMenu::entries()
{
    // clang-format off
    return {
        // level, title, menu path (".opt": launchable), access code
        { 1, "Student Portal (web page)",              WebDemoPath },
        { 1, "Registrar Menu",                         "STU" },
        { 2, "Registration Menu",                      "STU/REG" },
        { 3, "Add/Drop Courses",                       "STU/REG/ADDDROP.opt" },
        { 3, "Class Lists",                            "SHARED/CLASSLIST.opt" },
        { 2, "Transcripts",                            "STU/TRANSCRIPT.opt" },
        { 1, "Finance Menu",                           "FIN", FinanceCode },
        { 2, "Payroll Menu",                           "FIN/PAY", PayrollCode },
        { 3, "Payroll Run",                            "FIN/PAY/RUN.opt" },
        { 2, "Budget Report",                          "FIN/BUDGET.opt" },
        { 1, "Faculty Menu",                           "FAC" },
        { 2, "Class Lists",                            "SHARED/CLASSLIST.opt" },
        { 2, "Grade Book Setup (not launchable)",      "FAC/GBSETUP.OPT" },
    };
    // clang-format on
}

// These lines are written out by hand, not gathered from entries(): a newly locked menu needs its
// line here as well.
QStringList PeerDemoMenu::accessCodeLines()
{
    return { QStringLiteral("Finance: %1").arg(FinanceCode), QStringLiteral("Finance > Payroll: %1").arg(PayrollCode) };
}

void PeerDemoMenu::setUp(PeerMenuServer& menu, const Menu::MenuData& demos)
{
    const Menu::MenuData campus = PeerMenuTree::build(QStringLiteral("Campus Main Menu"), entries());
    Menu::MenuData root;
    root.set_shortdesc(campus.shortdesc());
    // Just the children are copied, so the title of demos is dropped and the root keeps that of
    // the campus menu. With the default, empty demos this adds nothing.
    for (const Menu::MenuData& entry : demos.menudata())
        *root.add_menudata() = entry;
    for (const Menu::MenuData& entry : campus.menudata())
        *root.add_menudata() = entry;
    menu.setMenu(root);
    menu.setSchedProcs({
        scheduled(101, "Nightly fee assessment", "12/14/26 01:00", "FEEASSESS -all -term CURRENT"),
        scheduled(102, "Grade roster export", "12/14/26 02:30", "GRADEXPORT --format csv"),
        scheduled(103, "Enrollment census", "01/05/27 06:00", "CENSUS -snapshot"),
    });
}

void PeerDemoMenu::addDemos(PeerDemoLauncher& launcher)
{
    launcher.addDemo(ClassicDemoPath, QStringLiteral("Student Records"),
                     [](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                         auto* app = new PeerClassicApp(hub, channelId, parent);
                         PeerClassicDemo::start(app);
                         return app;
                     });
    launcher.addDemo(TerminalDemoPath, QStringLiteral("Terminal demo"),
                     [](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                         auto* app = new PeerTerminalApp(hub, channelId, parent);
                         auto* shell = new PeerTerminalShell(app, app);
                         app->sendHandshake();
                         shell->start();
                         return app;
                     });
    // One dictionary kept by the server for every launch of the demo.
    const auto dictionary = std::make_shared<dictedit::BeginDictionaryEdit>(PeerDictEditDemo::dictionary());
    // The factory captures the shared pointer by value, which keeps the dictionary alive after
    // this function returns. Each launch hands the same object to its demo, and a save changes it
    // in place.
    launcher.addDemo(DictionaryDemoPath, QStringLiteral("Dictionary demo"),
                     [dictionary](PeerHub* hub, quint16 channelId, QObject* parent) -> QObject* {
                         auto* app = new PeerDictEditApp(hub, channelId, parent);
                         // Made a child of the application, so it goes when the application does.
                         // It exists before the handshake is sent, so it is already connected when
                         // the client's first envelope comes.
                         auto* demo = new PeerDictEditDemo(app, dictionary, app);
                         app->sendHandshake();
                         demo->start();
                         return app;
                     });
}
