/*
 * Runs a real Runner against a host list written for the test at hand, then checks what the log-in
 * dialog offers and what pressing its connect button stores, logs or refuses. Two stores feed it:
 * the vu_config ini file with the hosts, and the application's own QSettings with the user's
 * earlier choices. Each test fills these before it makes the Runner, then lets the event loop run
 * until the dialog or an error box appears. The Runner's quit function is replaced by a counter,
 * so a test can check for a quit and still go on. Both stores are emptied before every test and
 * every data row.
 */
#include "app/Runner.h"

#include "connection/HubConnection.h"
#include "connection/LoginDialog.h"
#include "connection/UpdateFolder.h"
#include "resources/VuResources.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTcpServer>

namespace {
using Entries = QList<QPair<QString, QVariant>>; // "group/key" or "key", value
}
// QTest::addColumn and QFETCH need a registered meta type. The macro has to stand outside the
// unnamed namespace, and the alias hides the comma in the pair type, which the preprocessor would
// otherwise take as an argument separator.
Q_DECLARE_METATYPE(Entries)

// The host list file, the remembered user name, host and default releases, as the
// start-up controller puts them into the log-in dialog and takes them out again.
class TestHostList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostsAndPreselection_data();
    void hostsAndPreselection();
    void portIsKeptInSixteenBits_data();
    void portIsKeptInSixteenBits();
    void noUsableHostListEndsTheProcess();
    void hostWithoutPortIsRefusedAtLogIn();
    void invalidConfigurationLogsTheWrongValue_data();
    void invalidConfigurationLogsTheWrongValue();
    void rememberedNameAndDefaultReleaseAreShown();
    void logInStoresTheChoicesAndConnects();
    void untickingRememberForgetsTheName();

private:
    void writeHostList(const Entries& entries);
    bool startRunner();
    // A loopback port on which nothing listens: connecting there fails at once.
    static quint16 closedPort();

    // Owned by the fixture: a test creates it, directly or through startRunner(), and cleanup()
    // deletes it. A test may create only one, since a second would overwrite the pointer.
    Runner* m_runner = nullptr;
    // How often the Runner asked to quit during the current test or data row.
    int m_quits = 0;
};

void TestHostList::initTestCase()
{
    vuInitResources();
}

// QTest calls this before each test and also before each data row, so no row sees the hosts or the
// remembered choices of the row before.
void TestHostList::init()
{
    m_quits = 0;
    QSettings().clear();
    writeHostList({});
}

// Also runs after a failed check has left the test function early, which is why the Runner is
// deleted here and not at the end of each test. Resetting the pointer makes the next delete
// harmless when a test stops before creating a Runner.
void TestHostList::cleanup()
{
    delete m_runner;
    m_runner = nullptr;
}

// Replaces the whole file. A key such as "north/port" lands in the ini group "north", while a key
// without a slash lands at the top level. The QSettings object is destroyed on return, which
// writes out pending changes before a Runner is made.
void TestHostList::writeHostList(const Entries& entries)
{
    QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
    config.clear();
    for (const auto& entry : entries)
        config.setValue(entry.first, entry.second);
}

// Returns whether the dialog became visible within five seconds. The quit function is set before
// the arguments, so a quit during start-up is counted too. Tests that expect no dialog, or that
// pass further arguments, set up their Runner themselves.
bool TestHostList::startRunner()
{
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments({ "vuclient" });
    return QTest::qWaitFor([this] { return m_runner->loginDialog() && m_runner->loginDialog()->isVisible(); }, 5000);
}

// Listening on port 0 lets the system pick a free port. The number is read while the probe still
// listens, and the probe's destructor closes the port again on return.
quint16 TestHostList::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void TestHostList::hostsAndPreselection_data()
{
    QTest::addColumn<Entries>("file");
    QTest::addColumn<QString>("lastHostGroup");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("preselected");
    const Entries two { { "north/host", "north.example" },
                        { "north/port", 4433 },
                        { "south/host", "south.example" },
                        { "south/port", 4434 } };
    QTest::newRow("two groups and the last host the second preselect the second")
        << two << "south" << QStringList { "north", "south" } << "south";
    QTest::newRow("two groups and no last host preselect the first")
        << two << QString() << QStringList { "north", "south" } << "north";
    QTest::newRow("two groups and a last host that is gone preselect the first")
        << two << "west" << QStringList { "north", "south" } << "north";
    // The file names no port here, and the remembered "south" is not in it: the single entry wins
    // all the same.
    QTest::newRow("one group is preselected whatever the last host")
        << Entries { { "north/host", "north.example" } } << "south" << QStringList { "north" } << "north";
    QTest::newRow("top-level keys make one entry named host")
        << Entries { { "host", "solo.example" }, { "port", 4500 } } << "north" << QStringList { "host" } << "host";
}

void TestHostList::hostsAndPreselection()
{
    QFETCH(Entries, file);
    QFETCH(QString, lastHostGroup);
    QFETCH(QStringList, names);
    QFETCH(QString, preselected);
    writeHostList(file);
    // A null name leaves the key out altogether, so the row tests a first start and not an empty
    // remembered value.
    if (!lastHostGroup.isEmpty())
        QSettings().setValue("lastHostGroup", lastHostGroup);
    QVERIFY(startRunner());

    auto* combo = m_runner->loginDialog()->findChild<QComboBox*>("hostsCombo");
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, names);
    QCOMPARE(m_runner->loginDialog()->selectedHost().name, preselected);
    // The host chooser is shown only when there is a choice: hidden for one name, visible for two.
    QCOMPARE(m_runner->loginDialog()->findChild<QWidget*>("hostWidget")->isVisible(), names.size() > 1);
    QCOMPARE(m_quits, 0);
}

void TestHostList::portIsKeptInSixteenBits_data()
{
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<int>("expected");
    QTest::newRow("a missing port is 4433") << QVariant() << 4433;
    QTest::newRow("a port in range is kept") << QVariant(4500) << 4500;
    // 70000 - 65536 = 4464. A negative port is not wrapped the same way: -1 would then become
    // 65535, but the last row expects 0.
    QTest::newRow("a port above 65535 is taken modulo 65536") << QVariant(70000) << 4464;
    QTest::newRow("a port that is not a number is 0") << QVariant("fast") << 0;
    QTest::newRow("a negative port is 0") << QVariant(-1) << 0;
}

void TestHostList::portIsKeptInSixteenBits()
{
    QFETCH(QVariant, port);
    QFETCH(int, expected);
    Entries file { { "campus/host", "campus.example" } };
    // The invalid QVariant of the first row means that the key is not written, which is how the
    // default port is reached.
    if (port.isValid())
        file.append({ "campus/port", port });
    writeHostList(file);
    QVERIFY(startRunner());
    QCOMPARE(int(m_runner->loginDialog()->selectedHost().port), expected);
}

void TestHostList::noUsableHostListEndsTheProcess()
{
    // The file is not empty, but a port alone makes no host entry.
    writeHostList({ { "port", 4433 } });
    vutest::LogCapture log;
    // Set up before the Runner exists, because the box can open as soon as start-up runs. A check
    // that fails in here leaves only the lambda, with the box still unanswered.
    vutest::ModalAnswerer answer([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->informativeText(), QStringLiteral("Please contact your system administrator"));
        vutest::ModalAnswerer::pressButton(modal, "OK");
    });
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments({ "vuclient" });
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.seenText(), QStringLiteral("Invalid Configuration"));
    QCOMPARE(log.countContaining(QtWarningMsg,
                                 "Runner::promptForCredentials() - Invalid Configuration: the host "
                                 "list file "),
             1);
    QVERIFY(log.countContaining(QtWarningMsg, "vu_config.ini names no host") == 1);
    // The quit may follow only after the box has closed, so it is waited for.
    QTRY_COMPARE(m_quits, 1);
    QVERIFY2(!m_runner->loginDialog() || !m_runner->loginDialog()->isVisible(), "the log-in dialog is never shown");
}

void TestHostList::hostWithoutPortIsRefusedAtLogIn()
{
    // The port "none" is read as 0, which does not keep the dialog from opening: the entry is
    // refused only when the user tries to connect.
    writeHostList({ { "campus/host", "campus.example" }, { "campus/port", "none" } });
    QVERIFY(startRunner());
    LoginDialog* dialog = m_runner->loginDialog();
    dialog->setUsername("alice");
    dialog->setPassword("secret");
    vutest::ModalAnswerer answer("OK");
    QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.seenText(), QStringLiteral("Invalid Configuration"));
    // Unlike a refused connection, which brings the dialog back, an invalid configuration ends in
    // a quit.
    QCOMPARE(m_quits, 1);
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::Disconnected);
}

void TestHostList::invalidConfigurationLogsTheWrongValue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("logged");
    const QString atLogIn = QStringLiteral("Runner::loginDialogAccepted() - Invalid Configuration: ");
    QTest::newRow("a host list entry with a port that is no number") << QStringList() << "campus.example"
                                                                     << "none"
                                                                     << atLogIn
            + "the host list entry \"campus\" has the port \"none\", which is not a port number "
              "from 1 to 65535";
    QTest::newRow("a host list entry with port 0") << QStringList() << "campus.example"
                                                   << "0"
                                                   << atLogIn
            + "the host list entry \"campus\" has the port \"0\", which is not a port number from 1 "
              "to 65535";
    // The null host leaves only "campus/port" in the file. Inside a group a port alone still makes
    // an entry, whereas at the top level it makes none.
    QTest::newRow("a host list entry without a host")
        << QStringList() << QString() << "4433" << atLogIn + "the host list entry \"campus\" names no host";
    QTest::newRow("--host without --port") << QStringList { "--host", "hub.example" } << QString() << QString()
                                           << atLogIn + "--host was given without --port";
    // The command line is stricter than the file: 70000 is refused here, while the same number in
    // the file becomes 4464. The message quotes the value as typed.
    QTest::newRow("--port out of range") << QStringList { "--host", "hub.example", "--port", "70000" } << QString()
                                         << QString()
                                         << atLogIn + "the --port value \"70000\" is not a port number from 1 to 65535";
}

void TestHostList::invalidConfigurationLogsTheWrongValue()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, logged);
    Entries entries;
    // Null means that the key is left out; with both null the file stays empty and the hosts come
    // from the command line alone.
    if (!host.isNull())
        entries.append({ "campus/host", host });
    if (!port.isNull())
        entries.append({ "campus/port", port });
    writeHostList(entries);

    vutest::LogCapture log;
    m_runner = new Runner;
    m_runner->setQuitFunction([this] { ++m_quits; });
    m_runner->setArguments(QStringList { "vuclient" } + arguments);
    QTRY_VERIFY(m_runner->loginDialog() && m_runner->loginDialog()->isVisible());
    m_runner->loginDialog()->setUsername("alice");
    m_runner->loginDialog()->setPassword("secret");
    vutest::ModalAnswerer answer("OK");
    QTest::mouseClick(m_runner->loginDialog()->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.seenText(), QStringLiteral("Invalid Configuration"));
    // The capture began before the Runner was made, so this also shows that start-up itself logged
    // no such warning. The list must hold exactly this one text.
    QCOMPARE(log.texts(QtWarningMsg).filter("Invalid Configuration"), QStringList { logged });
}

void TestHostList::rememberedNameAndDefaultReleaseAreShown()
{
    writeHostList({ { "north/host", "north.example" },
                    { "north/port", 4433 },
                    { "south/host", "south.example" },
                    { "south/port", 4434 } });
    QSettings settings;
    settings.setValue("username", "alice");
    // Default releases are stored by address and port, not by group name, so the key must match
    // south's "south.example:4434".
    settings.setValue("defaultReleases/south.example:4434", "PROD");
    QVERIFY(startRunner());
    LoginDialog* dialog = m_runner->loginDialog();
    QVERIFY(dialog->rememberUsername());
    QCOMPARE(dialog->username(), QStringLiteral("alice"));
    // With no last host stored, north is preselected. It has no default release, so the check box
    // stays hidden until south is chosen.
    QCOMPARE(dialog->selectedHost().releaseKey, QString());
    auto* box = dialog->findChild<QCheckBox*>("connectToDefault");
    QVERIFY(!box->isVisible());

    dialog->findChild<QComboBox*>("hostsCombo")->setCurrentText("south");
    QCOMPARE(dialog->selectedHost().releaseKey, QStringLiteral("PROD"));
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Connect to Default Release\n\"PROD\""));
}

void TestHostList::logInStoresTheChoicesAndConnects()
{
    const quint16 port = closedPort();
    writeHostList({ { "north/host", "127.0.0.1" }, { "north/port", port }, { "south/host", "south.example" } });
    // Leaves something in the update folder, so that its absence after the click shows that
    // logging in removed it.
    QDir().mkpath(UpdateFolder::path() + "/left-over");
    QVERIFY(startRunner());
    LoginDialog* dialog = m_runner->loginDialog();
    dialog->setUsername("bob");
    dialog->setPassword("pw");
    dialog->setRememberUsername(true);

    vutest::LogCapture log;
    QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    // The checks from here to the "Connecting..." label must not wait: running the event loop
    // could deliver the refusal and unlock the fields before they are seen locked.
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Connecting to host: \"127.0.0.1\" : %1").arg(port)));
    QSettings settings;
    QCOMPARE(settings.value("username").toString(), QStringLiteral("bob"));
    QCOMPARE(settings.value("lastHostGroup").toString(), QStringLiteral("north"));
    QCOMPARE(m_runner->hostInfo().port, port);
    // Compares addresses, not contents: the hub connection points at the Runner's own host record
    // instead of holding a copy.
    QCOMPARE(m_runner->hubConnection()->m_hostInfo, &m_runner->hostInfo());
    QCOMPARE(m_runner->mainConnection()->username(), QStringLiteral("bob"));
    QCOMPARE(m_runner->mainConnection()->password(), QStringLiteral("pw"));
    QVERIFY(!QDir(UpdateFolder::path()).exists());

    // While connecting the fields are locked and the progress is shown.
    QVERIFY(!dialog->findChild<QWidget*>("connectButton")->isEnabled());
    QCOMPARE(dialog->findChild<QLabel*>("statusLabelLogin")->text(), QStringLiteral("Connecting..."));

    // Nothing listens there: the refusal brings the dialog back for another try.
    QTRY_VERIFY(dialog->findChild<QWidget*>("connectButton")->isEnabled());
    // The same dialog object is used again, not a new one.
    QCOMPARE(m_runner->loginDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_quits, 0);
}

void TestHostList::untickingRememberForgetsTheName()
{
    writeHostList({ { "campus/host", "127.0.0.1" }, { "campus/port", closedPort() } });
    QSettings().setValue("username", "carol");
    QVERIFY(startRunner());
    LoginDialog* dialog = m_runner->loginDialog();
    QCOMPARE(dialog->username(), QStringLiteral("carol"));
    dialog->setRememberUsername(false);
    dialog->setPassword("pw");
    QTest::mouseClick(dialog->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    // Checked right after the click, without waiting for the connection: the name is forgotten on
    // log-in, whatever the host answers. The key itself must be gone, not just empty.
    QVERIFY(!QSettings().contains("username"));
}

VU_TEST_MAIN(TestHostList)
#include "tst_hostlist.moc"
