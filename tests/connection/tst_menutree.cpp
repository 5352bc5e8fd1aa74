/*
 * Checks how MainConnection turns server messages into a MenuItem tree, printer and process lists,
 * page launches and a history file name, and what it sends back. Tests that need a session build a
 * MenuRig, log in through receiveMenu and then compare what the rig's server received with what
 * the connection holds or emits. The others serialize an envelope and pass it straight to
 * processMessage, so no server or login is involved. Menu trees are handed over as raw pointers
 * that the receiver must delete. BusyMouse, SettingsManager and the desktop's URL handlers are
 * shared by the whole process, so tests reset or set them around their own work.
 */
#include "MenuRig.h"

#include "base/BusyMouse.h"
#include "connection/MenuItem.h"
#include "connection/ProtocolUtil.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds one menu entry. The long description is derived from the short one, so a test can tell
// the two apart: "Invoices" gets "About Invoices".
Menu::MenuData node(const char* shortDesc, const char* path, const char* password = "")
{
    Menu::MenuData data;
    data.set_shortdesc(shortDesc);
    data.set_longdesc(std::string("About ") + shortDesc);
    data.set_menupath(path);
    // With the default "" the setter is not called, so the password field stays absent from the
    // message instead of being present and empty.
    if (*password)
        data.set_password(password);
    return data;
}

// Root "Main" (no path) > "Accounts Receivable Menu" (AR/LIST, locked) > "Aging" (no
// path) > "Aging Detail" (AR/AGING.opt); and a second top-level program.
Menu::MenuData threeLevelMenu()
{
    // Assigning through add_menudata() copies the message, so the tree is built from the inside
    // out: "Aging" must have its child before it is copied into the receivable menu, and that menu
    // must be complete before it is copied into the root. A child added to the local variable
    // later would not reach the tree.
    Menu::MenuData root = node("Main", "");
    Menu::MenuData ar = node("Accounts Receivable Menu", "AR/LIST", "saltsalt0123");
    Menu::MenuData aging = node("Aging ::", "");
    *aging.add_menudata() = node("Aging Detail", "AR/AGING.opt");
    *ar.add_menudata() = aging;
    *ar.add_menudata() = node("Invoices", "AR/INV.opt");
    *root.add_menudata() = ar;
    *root.add_menudata() = node("Payroll menu:", "PR/RUN.opt");
    return root;
}

// Stands in for the desktop: registered as the handler of a URL scheme, it records each address
// handed over, so no outside program is started.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the name "open" given at registration, so a rename here
    // must be repeated in those string arguments.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
// _data fills the table for the slot of the same name without that ending, which then runs once
// per row.
class TestMenuTree : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The busy state lives in a singleton, so
    // one left over from a failed test would otherwise upset the isBusy checks of the next.
    void init() { BusyMouse::instance()->p_reset(); }

    void menuItemLinks();
    void titles_data();
    void titles();
    void threeLevelMenu();
    void clientPortFile_data();
    void clientPortFile();
    void emptyMenuStillDelivered();
    void printers();
    void scheduledProcessCount();
    void scheduledProcessList();
    void scheduledProcessPoll();
    void launching();
    void launchAddresses_data();
    void launchAddresses();
    void externalLocalAddressesAreRefused_data();
    void externalLocalAddressesAreRefused();
    void invalidLaunchAddress();
    void sessionGoesWhileTheInvalidAddressBoxIsOpen();
    void internalAddressWithoutABrowser();
    void historyFile();

private:
    // Logs in and returns the first menu tree, which the caller owns, or null when the login fails
    // or no menu comes in time.
    MenuItem* receiveMenu(MenuRig& rig);
};

void TestMenuTree::menuItemLinks()
{
    auto* root = new MenuItem(nullptr);
    auto* child = new MenuItem(root);
    // The parent given to the constructor only sets the upward link. The parent knows the child,
    // and deletes it with itself, only after appendChild.
    root->appendChild(child);
    auto* grandChild = new MenuItem(child);
    child->appendChild(grandChild);
    // The depth comes from the upward link but the row from the parent's child list, so this item
    // has a row of -1. It can live on the stack because no child list holds it; once appended, it
    // would also be deleted by delete root.
    MenuItem stray(child); // made below child but never appended
    QCOMPARE(root->depth(), 0);
    QCOMPARE(child->depth(), 1);
    QCOMPARE(grandChild->depth(), 2);
    // An item without a parent has no list to be found in and reports row 0, unlike the stray
    // item, which has a parent that does not list it.
    QCOMPARE(root->row(), 0);
    QCOMPARE(child->row(), 0);
    QCOMPARE(stray.row(), -1);
    QCOMPARE(root->child(0), child);
    // An index past the end or below zero gives a null pointer, so callers can probe for a child
    // without checking the count first.
    QCOMPARE(root->child(1), nullptr);
    QCOMPARE(root->child(-1), nullptr);
    QCOMPARE(grandChild->parentItem(), child);
    QCOMPARE(root->columnCount(), 2);
    QVERIFY(!root->unlocked);
    delete root; // takes the subtree with it (checked by the sanitizers)
}

void TestMenuTree::titles_data()
{
    QTest::addColumn<QString>("shortDesc");
    QTest::addColumn<QString>("title");
    // The endings are matched without regard to case, and the blank left in front of the cut goes
    // too: "Academic Main Menu" loses "Main Menu", leaving "Academic " and then "Academic".
    QTest::newRow("'main menu' is cut and the rest trimmed") << "Academic Main Menu"
                                                             << "Academic";
    QTest::newRow("'master menu' alone leaves nothing") << "MASTER MENU"
                                                        << "";
    // At most one kind of cut is made. The text ends in a colon, so only the colon goes, and the
    // "menu" that is then at the end is not looked at again.
    QTest::newRow("a colon after 'menu' keeps the word") << "Payroll menu:"
                                                         << "Payroll menu";
    QTest::newRow("'menu' is cut") << "Student Menu"
                                   << "Student";
    QTest::newRow("several colons go") << "Reports::"
                                       << "Reports";
    QTest::newRow("colons with blanks between go") << "Reports : :"
                                                   << "Reports";
    // The ending need not be a word of its own: "Submenu" ends in "menu" and becomes "Sub".
    QTest::newRow("every word ending counts") << "Submenu"
                                              << "Sub";
    // The longer ending "Main Menu" has to be tried before "Menu". What is left, "Menu", matches
    // an ending again but is not cut a second time.
    QTest::newRow("only the first ending that matches is cut") << "Menu Main Menu"
                                                               << "Menu";
    // The text is not trimmed before the endings are compared, so the last blank prevents a match
    // and is itself kept.
    QTest::newRow("a blank after 'menu' keeps it") << "Tools menu "
                                                   << "Tools menu ";
    QTest::newRow("a plain title stays") << "Inventory"
                                         << "Inventory";
    // Trimming both ends is part of a cut: the two colons go, then the blanks in front and the
    // blank and tab behind, leaving "Lead".
    QTest::newRow("leading blanks go once a colon went") << "  Lead \t::"
                                                         << "Lead";
    QTest::newRow("a lone colon leaves nothing") << ":"
                                                 << "";
    // The last character is a blank, not a colon, so nothing is cut and therefore nothing is
    // trimmed at either end.
    QTest::newRow("a blank after the last colon keeps them") << " Tools: "
                                                             << " Tools: ";
    QTest::newRow("colons inside stay") << "A:B ::"
                                        << "A:B";
}

void TestMenuTree::titles()
{
    QFETCH(QString, shortDesc);
    QFETCH(QString, title);
    QCOMPARE(MainConnection::menuTitle(shortDesc), title);
}

MenuItem* TestMenuTree::receiveMenu(MenuRig& rig)
{
    MenuItem* root = nullptr;
    // The context object of the connection below. The lambda writes to a local variable, so it
    // must be disconnected when this function returns; the destruction of taker does that, and a
    // later menu cannot write to a dead stack slot.
    QObject taker;
    connect(&rig.connection, &MainConnection::menuReceived, &taker, [&root](MenuItem* item) {
        // A second menu may arrive while the wait is still running. The newer tree replaces the
        // earlier one, which nobody else would free.
        delete root;
        root = item;
    });
    // The signal is connected before the login, since a menu delivered while logIn still runs
    // would be missed otherwise.
    if (!rig.logIn())
        return nullptr;
    // The caller checks that a tree came.
    static_cast<void>(QTest::qWaitFor([&root] { return root != nullptr; }, 5000));
    return root;
}

void TestMenuTree::threeLevelMenu()
{
    MenuRig rig;
    // The leading :: is needed: inside this member function the plain name means the test method
    // itself, not the builder in the namespace above.
    rig.server.setMenu(::threeLevelMenu());
    // Capturing starts before the login, because the dropped answer checked at the end of this
    // test may be logged at any time after the menu came.
    vutest::LogCapture log;
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    QVERIFY(root);
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));

    QCOMPARE(root->title, QStringLiteral("Main"));
    // The root has no path, so its title takes that place in the key.
    QCOMPARE(root->launchKey(), QStringLiteral("Main"));
    QCOMPARE(root->depth(), 0);
    QCOMPARE(root->parentItem(), nullptr);
    QCOMPARE(root->childCount(), 2);

    MenuItem* ar = root->child(0);
    QCOMPARE(ar->title, QStringLiteral("Accounts Receivable"));
    QCOMPARE(ar->path, QStringLiteral("AR/LIST"));
    QCOMPARE(ar->launchKey(), QStringLiteral("Main|AR/LIST"));
    // Only the title is shortened. The long description keeps the word "Menu" that was cut from
    // the title.
    QCOMPARE(ar->longDesc, QStringLiteral("About Accounts Receivable Menu"));
    QCOMPARE(ar->passwordHash, QStringLiteral("saltsalt0123"));
    QVERIFY(!ar->unlocked);
    QCOMPARE(ar->depth(), 1);
    QCOMPARE(ar->parentItem(), root.data());

    MenuItem* aging = ar->child(0);
    QCOMPARE(aging->title, QStringLiteral("Aging"));
    QCOMPARE(aging->path, QString());
    QCOMPARE(aging->launchKey(), QStringLiteral("Main|AR/LIST|Aging"));
    QCOMPARE(aging->passwordHash, QString());
    QCOMPARE(aging->depth(), 2);
    QCOMPARE(aging->row(), 0);

    MenuItem* detail = aging->child(0);
    QCOMPARE(detail->title, QStringLiteral("Aging Detail"));
    // A key joins one part per level with "|", from the root down, using the path where there is
    // one and the title otherwise. Here that gives "Main" (title), "AR/LIST" (path), "Aging"
    // (title), "AR/AGING.opt" (path). The title used is the cut one, "Aging" and not "Aging ::".
    QCOMPARE(detail->launchKey(), QStringLiteral("Main|AR/LIST|Aging|AR/AGING.opt"));
    QCOMPARE(detail->depth(), 3);
    QCOMPARE(detail->parentItem(), aging);
    QCOMPARE(detail->childCount(), 0);

    QCOMPARE(ar->child(1)->title, QStringLiteral("Invoices"));
    QCOMPARE(ar->child(1)->row(), 1);
    QCOMPARE(root->child(1)->title, QStringLiteral("Payroll menu"));
    QCOMPARE(root->child(1)->launchKey(), QStringLiteral("Main|PR/RUN.opt"));

    // The client port goes to the server once, and the server's answer (which has no
    // request of its own) is dropped.
    QVERIFY(rig.waitForReceived(7));
    // The server's answer travels back on its own time, so the log is polled instead of being
    // checked once.
    QTRY_VERIFY(log.contains(
        QtWarningMsg, QStringLiteral("MainConnection::mh_fileoperationresponse() - unknown request ID. dropping")));
    QCOMPARE(rig.server.countReceived(5), 1);
    QVERIFY(rig.server.violations().isEmpty());
}

void TestMenuTree::clientPortFile_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("port 5123 is written as four digits") << 5123 << QByteArray("5123");
    QTest::newRow("no port announced is written as 0") << 0 << QByteArray("0");
    QTest::newRow("the highest port") << 65535 << QByteArray("65535");
}

void TestMenuTree::clientPortFile()
{
    QFETCH(int, port);
    QFETCH(QByteArray, contents);
    MenuRig rig;
    // The port has to be set before the login, because the handshake already carries it. The same
    // value is then expected in the file written after the menu.
    rig.connection.setClientPort(static_cast<quint16>(port));
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    QVERIFY(root);
    QVERIFY(rig.waitForReceived(7));
    QCOMPARE(rig.server.receivedWith(1).at(0).handshake().port(), port);
    QCOMPARE(rig.server.countReceived(5), 1);
    const Menu::File file = rig.server.receivedWith(5).at(0).file();
    QCOMPARE(file.filename(), std::string("/.clientport"));
    QCOMPARE(QByteArray::fromStdString(file.file()), contents);
    // Both the presence and the value of each flag are checked, so that a default value read from
    // an absent field cannot pass for one that was sent.
    QVERIFY(file.has_allow_hidden() && file.allow_hidden());
    QVERIFY(file.has_allow_overwrite() && file.allow_overwrite());
    // Without a request ID the server's answer cannot be matched to a request, which is why the
    // connection logs it as unknown and drops it.
    QVERIFY(!file.has_request_id());
    QCOMPARE(rig.server.fileContents(QStringLiteral("/.clientport")), contents);

    // Every later menu delivery writes it again, once.
    const int before = rig.server.received().size();
    rig.connection.requestMenuData();
    QTRY_COMPARE(rig.server.countReceived(5), 2);
    QCOMPARE(rig.server.receivedFields().mid(before), (QList<int> { 2004, 5 }));
}

void TestMenuTree::emptyMenuStillDelivered()
{
    MainConnection connection;
    // The shared settings manager is given no connection here. The one in this test has no session
    // and is gone when the function returns.
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy menus(&connection, &MainConnection::menuReceived);
    Menu::Envelope envelope;
    // Calling the mutable accessor makes the menu present with all its fields unset. Without this
    // line the envelope would hold no menu at all, which is a different case.
    envelope.mutable_menudata();
    QByteArray data;
    QVERIFY(Protocol::serialize(envelope, data));
    // The message is handled within this call, so the signal can be counted on the next line
    // without running the event loop.
    connection.processMessage(data.constData(), data.size());
    QCOMPARE(menus.count(), 1);
    // The signal carries a bare pointer and the receiver becomes its owner, so the scoped pointer
    // is what frees the tree.
    QScopedPointer<MenuItem> root(menus.at(0).at(0).value<MenuItem*>());
    QCOMPARE(root->title, QString());
    QCOMPARE(root->launchKey(), QString());
    QCOMPARE(root->childCount(), 0);
}

void TestMenuTree::printers()
{
    MenuRig rig;
    Menu::PrinterData printers;
    auto* laser = printers.add_printer();
    laser->set_name("laser1");
    // The single byte 0xE9 is "é" in Latin-1 and is not valid UTF-8 on its own, so this checks
    // that server text is decoded as Latin-1.
    laser->set_description("Office laser \xe9");
    printers.add_printer()->set_name("plot");
    printers.set_def_printer("plot");
    rig.server.setPrinters(printers);
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    // receiveMenu waits for the menu only, so the printer list may still be on its way.
    QTRY_COMPARE(rig.connection.printers().size(), 2);
    QCOMPARE(rig.connection.printers().at(0),
             (QStringList { QStringLiteral("laser1"), QStringLiteral("Office laser \u00e9") }));
    // A printer without a description still gets two entries, the second one empty, so readers can
    // rely on index 1.
    QCOMPARE(rig.connection.printers().at(1), (QStringList { QStringLiteral("plot"), QString() }));
    QCOMPARE(rig.connection.defaultPrinter(), QStringLiteral("plot"));

    // A later list without printers replaces the earlier one whole.
    Menu::Envelope envelope;
    envelope.mutable_printerdata()->set_def_printer("none");
    rig.server.sendEnvelope(envelope);
    QTRY_VERIFY(rig.connection.printers().isEmpty());
    QCOMPARE(rig.connection.defaultPrinter(), QStringLiteral("none"));
}

void TestMenuTree::scheduledProcessCount()
{
    MenuRig rig;
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    // The spies are created after the login, so whatever was emitted while the session started is
    // not counted.
    QSignalSpy counts(&rig.connection, &MainConnection::scheduledProcessCountChanged);
    QSignalSpy lists(&rig.connection, &MainConnection::schedProcListReceived);
    vutest::LogCapture log;

    // A count of 0 at the start changes nothing.
    rig.server.sendSchedProcCount(0);
    // An unchanged count emits no signal to wait for. The log line shows that the message was
    // handled, and only then does a signal count of 0 prove something.
    QTRY_VERIFY(log.contains(QtDebugMsg, QStringLiteral("Received SchedProcCount message.")));
    QCOMPARE(counts.count(), 0);

    rig.server.sendSchedProcCount(3);
    QTRY_COMPARE(counts.count(), 1);
    QCOMPARE(counts.at(0).at(0).toInt(), 3);
    QCOMPARE(rig.connection.schedProcCount(), 3);

    // Full data that nobody asked for only updates the count, once per change.
    Menu::SchedProcData_SchedProc proc;
    proc.set_proc_number(11);
    // The same process is listed twice on purpose for the count: entries are counted, not distinct
    // numbers, so the result is 2.
    rig.server.setSchedProcs({ proc, proc });
    rig.connection.refreshSchedProcIndicator();
    rig.connection.refreshSchedProcIndicator();
    QTRY_COMPARE(rig.server.countReceived(2006), 2);
    // The server having both requests does not mean that both answers are back. Without this
    // second wait the counts below could be compared too early.
    QTRY_COMPARE(log.countContaining(QStringLiteral("MC: Menu message received message type: \"schedprocdata\"")), 2);
    // Two signals in all: one for 0 to 3 and one for 3 to 2. The second answer also says 2, which
    // is no change.
    QCOMPARE(counts.count(), 2);
    QCOMPARE(counts.at(1).at(0).toInt(), 2);
    QCOMPARE(lists.count(), 0);
}

void TestMenuTree::scheduledProcessList()
{
    MenuRig rig;
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    QList<Menu::SchedProcData_SchedProc> procs;
    for (int i = 0; i < 2; ++i) {
        Menu::SchedProcData_SchedProc proc;
        proc.set_proc_number(40 + i);
        proc.set_title(i ? "Nightly aging" : "Payroll run");
        proc.set_datetime("12/31/2023 23:00");
        proc.set_exec_line(i ? "aging -n" : "payroll --all");
        procs.append(proc);
    }
    rig.server.setSchedProcs(procs);
    QSignalSpy lists(&rig.connection, &MainConnection::schedProcListReceived);
    QSignalSpy counts(&rig.connection, &MainConnection::scheduledProcessCountChanged);
    vutest::LogCapture log;

    // A count that arrives first leaves the list wanted.
    rig.server.setHoldFileAnswers(false);
    // This call marks the list as wanted and turns on the busy state. Both last until the full
    // list arrives, as opposed to refreshSchedProcIndicator, whose answer only updates the count.
    rig.connection.requestSchedProcData();
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("MC: Requesting scheduled process data")));
    QVERIFY(rig.connection.schedProcListWanted());
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("fetchScheduledProcesses")));
    Menu::Envelope count;
    count.mutable_schedproccount()->set_proc_count(2);
    QByteArray data;
    QVERIFY(Protocol::serialize(count, data));
    // The count is fed in directly, with no event loop run since the request, so it is handled
    // before the server's own answer can be.
    rig.connection.processMessage(data.constData(), data.size());
    QVERIFY(rig.connection.schedProcListWanted());
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("fetchScheduledProcesses")));

    QTRY_COMPARE(lists.count(), 1);
    const auto list = lists.at(0).at(0).value<MainConnection::SchedProcList>();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).procNumber, 40);
    QCOMPARE(list.at(0).title, QStringLiteral("Payroll run"));
    QCOMPARE(list.at(0).datetime, QStringLiteral("12/31/2023 23:00"));
    QCOMPARE(list.at(0).execLine, QStringLiteral("payroll --all"));
    QCOMPARE(list.at(1).procNumber, 41);
    QVERIFY(!rig.connection.schedProcListWanted());
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("fetchScheduledProcesses")));
    // The one signal came from the count message, 0 to 2. The list that followed also had two
    // entries and so changed nothing.
    QCOMPARE(counts.count(), 1);

    // Removing sends the number and nothing else.
    // The server does not answer a removal, so nothing else can follow it.
    const int before = rig.server.received().size();
    rig.connection.removeScheduledProcess(41);
    // Compared without a wait, so this relies on the rig passing the message to its server before
    // removeScheduledProcess returns.
    QCOMPARE(rig.server.received().size(), before + 1);
    QCOMPARE(rig.server.receivedWith(2005).at(0).removeschedprocrequest().proc_number(), 41);
    QCOMPARE(rig.server.schedProcs().size(), 1);
}

void TestMenuTree::scheduledProcessPoll()
{
    MenuRig rig;
    QTimer* timer = rig.connection.schedProcTimer();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    // The range is one minute give or take a tenth, in milliseconds: 60000 - 6000 = 54000 is
    // allowed, 60000 + 6000 = 66000 is not.
    QVERIFY(timer->interval() >= 54000 && timer->interval() < 66000);
    QSignalSpy sent(&rig.connection, &MainConnection::messageReady);

    // Without a session the poll sends nothing.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(sent.count(), 0);

    QScopedPointer<MenuItem> root(receiveMenu(rig));
    // The messages that belong to the login must be out before the spy is cleared, or they would
    // be counted as the poll's.
    QVERIFY(rig.waitForReceived(7));
    sent.clear();
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(sent.count(), 1);
    QTRY_COMPARE(rig.server.countReceived(2006), 1);

    // Each answer starts a fresh full interval (the drawn one).
    const int interval = timer->interval();
    // The timer is stopped first so that finding it active afterwards can only mean that the
    // answer started it again.
    timer->stop();
    rig.server.sendSchedProcCount(1);
    QTRY_COMPARE(rig.connection.schedProcCount(), 1);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), interval);
    // Allows five seconds for a slow run. With an interval of 60000 more than 55000 must remain,
    // so a timer that went on from an older start long ago would fail.
    QVERIFY(timer->remainingTime() > interval - 5000);
    timer->stop();
    rig.connection.refreshSchedProcIndicator();
    // The server was given no processes, so its full data brings the count from 1 to 0. That
    // change shows the answer has been handled, and the restart is then checked for this second
    // kind of answer too.
    QTRY_COMPARE(rig.connection.schedProcCount(), 0);
    QVERIFY(timer->isActive());
    QVERIFY(timer->remainingTime() > interval - 5000);
}

void TestMenuTree::launching()
{
    MenuRig rig;
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    vutest::LogCapture log;
    rig.connection.sendLaunchItem(QStringLiteral("AR/AGING.opt"));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("MC: User trying to launch: \"AR/AGING.opt\"")));
    QTRY_COMPARE(rig.server.countReceived(2009), 1);
    QCOMPARE(rig.server.receivedWith(2009).at(0).launchitem().menupath(), std::string("AR/AGING.opt"));
}

void TestMenuTree::launchAddresses_data()
{
    QTest::addColumn<bool>("internalSet");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("expectBrowser");
    QTest::addColumn<QString>("pageTitle");
    // An absent field counts as internal, so only an explicit false sends an address to the
    // desktop. The type picks the page title, 0 for "Web Browser" and 1 for "Reporting", and has
    // no effect on external addresses.
    QTest::newRow("no internal field opens the internal browser") << false << false << 0 << true << "Web Browser";
    QTest::newRow("internal reporting page") << true << true << 1 << true << "Reporting";
    QTest::newRow("external goes to the desktop") << true << false << 0 << false << QString();
    QTest::newRow("external reporting also goes to the desktop") << true << false << 1 << false << QString();
}

void TestMenuTree::launchAddresses()
{
    QFETCH(bool, internalSet);
    QFETCH(bool, internal);
    QFETCH(int, type);
    QFETCH(bool, expectBrowser);
    QFETCH(QString, pageTitle);

    MenuRig rig;
    QScopedPointer<MenuItem> root(receiveMenu(rig));
    Menu::LaunchUrl answer;
    // The setter is skipped for the first row because even setting false would make the field
    // present and change the outcome.
    if (internalSet)
        answer.set_internal(internal);
    answer.set_type(static_cast<Menu::LaunchUrl_Type>(type));
    answer.set_url("https://reports.example.edu/view?id=7");
    answer.set_menupath("RPT/VIEW.opt");
    rig.server.setLaunchAnswer(QStringLiteral("RPT/VIEW.opt"), answer);

    UrlCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QSignalSpy browserPages(&rig.connection, &MainConnection::launchWeb);
    vutest::LogCapture log;
    rig.connection.sendLaunchItem(QStringLiteral("RPT/VIEW.opt"));
    // This log line appears for both outcomes, so it is the one thing that can be waited for
    // whether a page or the desktop is expected.
    QTRY_COMPARE(log.countContaining(QStringLiteral("\"launchurl\"")), 1);
    // Done before the checks, because a failing check returns from the function at once and would
    // leave the handler registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    if (expectBrowser) {
        QCOMPARE(browserPages.count(), 1);
        QCOMPARE(browserPages.first().at(0).toString(), QStringLiteral("RPT/VIEW.opt"));
        QCOMPARE(browserPages.first().at(1).toString(), pageTitle);
        QCOMPARE(browserPages.first().at(2).toUrl(), QUrl(QStringLiteral("https://reports.example.edu/view?id=7")));
        QVERIFY(desktop.urls.isEmpty());
    } else {
        QVERIFY(browserPages.isEmpty());
        QCOMPARE(desktop.urls, QList<QUrl> { QUrl(QStringLiteral("https://reports.example.edu/view?id=7")) });
    }
}

void TestMenuTree::externalLocalAddressesAreRefused_data()
{
    QTest::addColumn<QString>("address");
    // The rows cover an explicit file scheme, a bare path with no scheme, and a scheme that some
    // program on the machine could have registered.
    QTest::newRow("a file address") << "file:///usr/bin/xterm";
    QTest::newRow("a path without a scheme") << "/home/alice/.bashrc";
    QTest::newRow("a local program's own scheme") << "x-launcher:open?cmd=sh";
}

void TestMenuTree::externalLocalAddressesAreRefused()
{
    QFETCH(QString, address);
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy browsers(&connection, &MainConnection::launchWeb);
    UrlCatcher desktop;
    // Handlers for both schemes catch the address if it is handed over after all, and keep the
    // test from starting a real program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("x-launcher"), &desktop, "open");
    vutest::LogCapture log;
    Menu::Envelope envelope;
    envelope.mutable_launchurl()->set_url(address.toStdString());
    // Set explicitly, since without the field the address would go to the internal browser and
    // never reach the check tested here.
    envelope.mutable_launchurl()->set_internal(false);
    QByteArray data;
    QVERIFY(Protocol::serialize(envelope, data));
    connection.processMessage(data.constData(), data.size());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("x-launcher"));

    QVERIFY(desktop.urls.isEmpty());
    QCOMPARE(browsers.count(), 0);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("Desktop::openNetworkUrl() - refused to hand an address that is not on the "
                                        "network to the desktop: \"%1\"")
                             .arg(address)));
}

void TestMenuTree::invalidLaunchAddress()
{
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy browsers(&connection, &MainConnection::launchWeb);
    UrlCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "open");
    vutest::LogCapture log;

    // Must exist before the box opens: a modal box blocks in its own event loop, and no later line
    // of this test would run to close it.
    vutest::ModalAnswerer answerer(QStringLiteral("OK"));
    Menu::Envelope envelope;
    // Invalid twice over: the host contains a blank, and the port 99999 is above the highest
    // possible one, 65535.
    envelope.mutable_launchurl()->set_url("http://exa mple.com:99999/");
    envelope.mutable_launchurl()->set_internal(false);
    QByteArray data;
    QVERIFY(Protocol::serialize(envelope, data));
    connection.processMessage(data.constData(), data.size());
    // Not inside the message's handling: the box opens from the event loop afterwards.
    QVERIFY(!answerer.answered());
    QTRY_VERIFY(answerer.answered());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    QCOMPARE(answerer.seenText(), QStringLiteral("Invalid URL"));
    QCOMPARE(browsers.count(), 0);
    QVERIFY(desktop.urls.isEmpty());
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("Invalid URL: \"http://exa mple.com:99999/\"")));
    // One line holds the address and the other the parser's error text.
    QCOMPARE(log.texts(QtCriticalMsg).size(), 2);

    // An empty address is not valid either, internal or not.
    vutest::ModalAnswerer second(QStringLiteral("OK"));
    envelope.mutable_launchurl()->clear_url();
    envelope.mutable_launchurl()->set_internal(true);
    QVERIFY(Protocol::serialize(envelope, data));
    connection.processMessage(data.constData(), data.size());
    QTRY_VERIFY(second.answered());
    QCOMPARE(browsers.count(), 0);
}

void TestMenuTree::sessionGoesWhileTheInvalidAddressBoxIsOpen()
{
    // The box opens from the event loop once the whole envelope has been handled; what
    // happens in its own event loop may end the session, and nothing of it is touched then.
    auto* connection = new MainConnection;
    SettingsManager::instance()->setMainConnection(nullptr);
    QPointer<MainConnection> alive(connection);
    QSignalSpy counts(connection, &MainConnection::scheduledProcessCountChanged);
    vutest::LogCapture log;

    const QString address = QStringLiteral("http://exa mple.com:99999/");
    QString text;
    QString informative;
    QString detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool parentless = false;
    // Stays -1 if no box ever opens, which keeps that case apart from a box that opened before the
    // count was handled (0).
    int countsWhenOpened = -1;
    vutest::ModalAnswerer answerer([&](QWidget* modal) {
        countsWhenOpened = counts.count();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            informative = box->informativeText();
            detailed = box->detailedText();
            icon = box->icon();
            buttons = box->standardButtons();
            parentless = box->parentWidget() == nullptr;
        }
        // The connection goes before the button is pressed, so the code that continues after the
        // box closes runs without it. Touching a member there would be a use after free.
        delete connection;
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
    });

    Menu::Envelope envelope;
    envelope.mutable_launchurl()->set_url(address.toStdString());
    envelope.mutable_schedproccount()->set_proc_count(4); // handled after the address
    QByteArray data;
    QVERIFY(Protocol::serialize(envelope, data));
    connection->processMessage(data.constData(), data.size());

    QTRY_VERIFY(answerer.answered());
    QVERIFY(!alive);
    // The envelope holds both an address and a count. One signal at the time the box opened shows
    // that the count was not held up by the box.
    QCOMPARE(countsWhenOpened, 1);
    QCOMPARE(log.countContaining(QStringLiteral("Received SchedProcCount message.")), 1);
    QCOMPARE(text, QStringLiteral("Invalid URL"));
    QCOMPARE(informative,
             QStringLiteral("VU attempted to launch an invalid URL.\nPlease contact your system administrator."));
    // The expected text comes from QUrl itself, so the test does not depend on the wording of the
    // Qt version in use.
    const QString parserError = QUrl(address, QUrl::TolerantMode).errorString();
    QVERIFY(!parserError.isEmpty());
    QCOMPARE(detailed, parserError);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(parentless);
    // The parser's text as the log stream writes a string value: quoted and escaped.
    QString quotedError;
    // The temporary stream writes into the string and is finished at the end of the statement. It
    // leaves a blank after the value, hence the trimmed() below.
    QDebug(&quotedError) << parserError;
    QCOMPARE(log.texts(QtCriticalMsg),
             (QStringList { QStringLiteral("Invalid URL: \"%1\"").arg(address), quotedError.trimmed() }));
}

void TestMenuTree::internalAddressWithoutABrowser()
{
    // Nothing connected to show the page: logged, and nothing is touched.
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    // There is deliberately no spy on launchWeb in this test: a spy is itself a connection to the
    // signal, and the case needs a signal with none.
    vutest::LogCapture log;
    Menu::Envelope envelope;
    // The internal field is left unset, which selects the internal browser.
    envelope.mutable_launchurl()->set_url("https://portal.example.edu/");
    QByteArray data;
    QVERIFY(Protocol::serialize(envelope, data));
    connection.processMessage(data.constData(), data.size());
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("MainConnection::mh_launchurl() - no browser page")), 1);
}

void TestMenuTree::historyFile()
{
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    vutest::LogCapture log;
    // Sends an envelope through the same serialized form that arrives from a server, and returns
    // once it has been handled.
    auto feed = [&connection](const Menu::Envelope& envelope) {
        QByteArray data;
        Protocol::serialize(envelope, data);
        connection.processMessage(data.constData(), data.size());
    };
    Menu::Envelope envelope;
    envelope.mutable_historyfile()->set_name("/home/tester/.hist\xe9");
    feed(envelope);
    QCOMPARE(connection.historyFile(), QStringLiteral("/home/tester/.hist\u00e9"));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("History file: \"/home/tester/.hist\u00e9\"")));

    // Without a name the one held stays, and is logged again.
    envelope.mutable_historyfile()->clear_name();
    feed(envelope);
    QCOMPARE(connection.historyFile(), QStringLiteral("/home/tester/.hist\u00e9"));
    QCOMPARE(log.countContaining(QtInfoMsg, QStringLiteral("History file:")), 2);
}

// Supplies main(). The .moc file is included after it because classes with Q_OBJECT are defined in
// this source file, so their generated code must be compiled together with them.
VU_TEST_MAIN(TestMenuTree)
#include "tst_menutree.moc"
