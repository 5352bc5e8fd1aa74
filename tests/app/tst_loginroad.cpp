/*
 * Takes the client from its log-in dialog to the main window against a scripted hub and menu
 * server, and checks what the user is shown, what the two peers receive and what stays in
 * QSettings. A test typically scripts m_hub and m_menu, calls startRunner(), arms a ModalAnswerer
 * for the dialog it expects and then calls logIn(). That order matters: a modal dialog holds the
 * test up until it is answered, so its answerer has to exist beforehand. What a callback sees is
 * copied into locals and compared once the modal is gone.
 */
#include "RunnerRig.h"

#include "base/StyleManager.h"
#include "connection/HubConnection.h"
#include "connection/ReleaseChooser.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSslSocket>
#include <QStackedWidget>
#include <QTcpServer>

#include <memory>

namespace {

using Releases = QList<QPair<QString, QString>>;
// Two entries, so that the client has something to ask. Their order counts: the chooser preselects
// the first, PROD, when no default is stored, so tests that click the second button can tell a
// real choice, TEST, from an untouched one.
const Releases twoReleases { { "PROD", "Production" }, { "TEST", "Test system" } };

// Builds one scripted answer for setAuthAnswers(). Number and message matter to a refusal, where 7
// and "Authentication failure" reach the dialog as "Error 7: Authentication failure"; the other
// statuses here leave them at their defaults.
PeerMenuServer::AuthAnswer auth(Menu::AuthStatus_Status status, int number = 0, const QString& message = QString())
{
    PeerMenuServer::AuthAnswer answer;
    answer.status = status;
    answer.pamErrorNumber = number;
    answer.pamErrorMessage = message;
    return answer;
}

// What a modal answerer saw, to be checked once the modal is gone.
struct Seen
{
    QString className;
    QStringList options;
    QString preselected;
    // Both flags start out true, the value the tests reject, so a callback that never got as far
    // as setting them makes the check fail instead of passing unnoticed.
    bool mainWindowYet = true;
    bool storedDefaultYet = true;
};

// Radio buttons and check boxes answer clicks on their mark and label only, not on the
// whole width the layout gives them.
void clickBox(QAbstractButton* box)
{
    // Without a position mouseClick() aims at the middle of the widget, which can lie beyond the
    // end of a short label; 4 pixels from the left edge at half height lands on the mark.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// The answer to the modal that follows the one being answered: made ready before the
// answer is given, since the next modal may open before control returns to the test.
std::unique_ptr<vutest::ModalAnswerer> answerNext(const QString& button)
{
    // Ownership goes to the caller, who has to keep the answerer in a variable outside the
    // callback: one that died with the callback would be gone before the next modal opened.
    return std::make_unique<vutest::ModalAnswerer>(button);
}
} // namespace

// The log-in road end to end (see RunnerRig).
class TestLoginRoad : public RunnerRig
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: the first and last pair run once for the whole class,
    // init() and cleanup() around each test function and again around each of its data rows. A
    // slot ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void chooserStoresTheDefaultAndTheNextRunSkipsIt();
    void untickedDefaultIsForgottenAndOfferedAgain();
    void oneReleaseIsTakenWithoutAskingAndNeverStored();
    void refusedCredentialsShowTheServerTextAndAskAgain();
    void expiredPasswordIsChangedAndTheLogInGoesOn_data();
    void expiredPasswordIsChangedAndTheLogInGoesOn();
    void refusedOrCancelledPasswordChangeAsksAgain_data();
    void refusedOrCancelledPasswordChangeAsksAgain();
    void noReleaseEndsTheProcess();
    void cancelledChoiceAsksAgain();
    void losingTheHubWhileTheUserIsAskedBringsBackTheLogIn_data();
    void losingTheHubWhileTheUserIsAskedBringsBackTheLogIn();
    void mainWindowKeepsItsPasswordResultsAfterAnExpiredPassword();
    void lostMenuConnectionDisablesTheMainWindowUntilConnected();
    void statusMessages_data();
    void statusMessages();
    void closingTheLogInDialogEndsTheProcess();
    void closureReportLeavesTheRefusalShown_data();
    void closureReportLeavesTheRefusalShown();
    void fatalStatusBringsBackTheLogIn_data();
    void fatalStatusBringsBackTheLogIn();
    void unansweredStepEndsWithinTheLimit_data();
    void unansweredStepEndsWithinTheLimit();
    void releaseIsChosenAfreshForAnotherUserOrHost_data();
    void releaseIsChosenAfreshForAnotherUserOrHost();

private:
    // Waits until the client has handled the hub's confirmation that the menu connection
    // it gave up is closed.
    bool closureReportHandled(const vutest::LogCapture& log) const
    {
        // The two texts are counted separately over everything captured so far, so they need not
        // stand in one log line, but the capture has to begin before the log-in or the lines may
        // be missed. Gives false after 10 s without both.
        return QTest::qWaitFor(
            [&log] {
                return log.countContaining(QtDebugMsg, "HubConnection::mh_menu_connection_status() - rcvd:") > 0
                    && log.countContaining(QtDebugMsg, "Menu connection closed.") > 0;
            },
            10000);
    }
    void closeStatusBoxes() const
    {
        // Status boxes are not modal, so no answerer takes them away and they would stay on the
        // screen. close() only schedules the deletion that WA_DeleteOnClose asks for, so the
        // pointers in the list stay valid throughout the loop.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->text() == QLatin1String("VU Status Message"))
                box->close();
        }
    }
};

void TestLoginRoad::initTestCase()
{
    initRigCase();
}

void TestLoginRoad::cleanupTestCase()
{
    cleanupRigCase();
}

void TestLoginRoad::init()
{
    // The rig comes first, since it provides the menu server that gets the two releases. A test
    // that wants no chooser replaces the list with a single release afterwards; setReleases() in
    // the test body overrides what is set here.
    initRig();
    if (m_menu)
        m_menu->setReleases(twoReleases);
}

void TestLoginRoad::cleanup()
{
    cleanupRig();
}

// Two runs of the client over the same settings: the first picks the second release and ticks the
// default box, the second has to find user name and release again and reach the main window
// without a question.
void TestLoginRoad::chooserStoresTheDefaultAndTheNextRunSkipsIt()
{
    startRunner();
    // Set before the log-in so that the user name is stored with it; the second run below expects
    // to find "alice" already filled in.
    m_runner->loginDialog()->setRememberUsername(true);

    Seen seen;
    vutest::ModalAnswerer chooser([&](QWidget* modal) {
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.mainWindowYet = m_runner->mainWindow() != nullptr;
        const auto radios = modal->findChild<QFrame*>("releaseFrame")->findChildren<QRadioButton*>();
        for (QRadioButton* radio : radios)
            seen.options << radio->text();
        // With any other number of buttons, at(1) could be out of range, so nothing is clicked and
        // the comparison of the options is left to tell what was there.
        if (radios.size() != 2)
            return;
        // Index 1 is TEST, not the preselected PROD, so the TEST expected below can only come from
        // this click.
        clickBox(radios.at(1));
        clickBox(modal->findChild<QCheckBox*>("makeDefaultCB"));
        vutest::ModalAnswerer::pressButton(modal, "Select");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(chooser.answered(), 10000);
    QCOMPARE(seen.className, QStringLiteral("ReleaseChooser"));
    QCOMPARE(seen.options, (QStringList { "Production", "Test system" }));
    QVERIFY2(!seen.mainWindowYet, "the main window waits for the release");

    QVERIFY(waitForMainWindow());
    QVERIFY2(!m_runner->loginDialog(), "the log-in dialog goes when the main window comes");
    QCOMPARE(m_runner->mainConnection()->state(), MainConnection::Connected);
    // The main window can be up before the menu server has read the release message, so this is
    // waited for, while the checks on the client's own state are immediate.
    QTRY_COMPARE(setReleaseKeys(), QStringList { "TEST" });
    QCOMPARE(m_runner->hostInfo().releaseKey, QStringLiteral("TEST"));
    QCOMPARE(QSettings().value(hostKey()).toString(), QStringLiteral("TEST"));
    QCOMPARE(QSettings().value("username").toString(), QStringLiteral("alice"));
    QVERIFY(m_menu->violations().isEmpty());

    // The next run logs in with the stored default and asks nothing.
    delete m_runner;
    m_runner = nullptr;
    // Only the client is replaced; the hub, the menu server and the settings carry over. Without
    // clearing, the first run's TEST would still be in the list and the check for exactly one TEST
    // below would fail.
    m_menu->clearReceived();
    startRunner();
    LoginDialog* dialog = m_runner->loginDialog();
    QCOMPARE(dialog->username(), QStringLiteral("alice"));
    auto* box = dialog->findChild<QCheckBox*>("connectToDefault");
    QVERIFY(box->isVisible());
    QVERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Connect to Default Release\n\"TEST\""));

    // Stands guard: should a modal open after all, it is cancelled instead of blocking the test,
    // and answered() gives it away together with the class it saw.
    vutest::ModalAnswerer sentinel("Cancel");
    logIn();
    QVERIFY(waitForMainWindow());
    QVERIFY2(!sentinel.answered(), qPrintable("nothing is asked, yet saw " + sentinel.seenClass()));
    QTRY_COMPARE(setReleaseKeys(), QStringList { "TEST" });
    QCOMPARE(QSettings().value(hostKey()).toString(), QStringLiteral("TEST"));
}

void TestLoginRoad::untickedDefaultIsForgottenAndOfferedAgain()
{
    // Stored before the client starts, as an earlier run would have left it, so that the dialog
    // has a default to untick.
    QSettings().setValue(hostKey(), "TEST");
    startRunner();
    m_runner->loginDialog()->findChild<QCheckBox*>("connectToDefault")->setChecked(false);

    Seen seen;
    vutest::ModalAnswerer chooser([&](QWidget* modal) {
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        // Any other dialog casts to null and leaves the key empty, so the comparison below fails
        // with a clear value instead of the callback crashing.
        if (auto* releases = qobject_cast<ReleaseChooser*>(modal))
            seen.preselected = releases->getSelectedRelease().key;
        // Read while the chooser is still open: the setting is already gone by then, yet TEST is
        // still preselected. The client therefore has to hold on to the old key past its removal,
        // and as TEST is the second entry it can't be a mere first-in-list preselection.
        seen.storedDefaultYet = QSettings().contains(hostKey());
        vutest::ModalAnswerer::pressButton(modal, "Select");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(chooser.answered(), 10000);
    QCOMPARE(seen.className, QStringLiteral("ReleaseChooser"));
    QCOMPARE(seen.preselected, QStringLiteral("TEST"));
    QVERIFY2(!seen.storedDefaultYet, "an unticked default is forgotten");
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE(setReleaseKeys(), QStringList { "TEST" });
    // The chooser was confirmed without its default box being ticked, so choosing TEST again must
    // not bring the setting back.
    QVERIFY2(!QSettings().contains(hostKey()), "stored again only when asked");
}

void TestLoginRoad::oneReleaseIsTakenWithoutAskingAndNeverStored()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    // A default that the server's list no longer holds. The client must take ONLY instead, drop
    // the stale key and not store ONLY in its place, which is why the test ends with no key at
    // all.
    QSettings().setValue(hostKey(), "GONE");
    startRunner();
    vutest::LogCapture log;
    vutest::ModalAnswerer sentinel("Cancel");
    logIn();
    QVERIFY(waitForMainWindow());
    QVERIFY(!sentinel.answered());
    QTRY_COMPARE(setReleaseKeys(), QStringList { "ONLY" });
    QVERIFY(!QSettings().contains(hostKey()));
    QVERIFY(log.contains(QtInfoMsg, "Release list received..."));
    QVERIFY(log.contains(QtInfoMsg, "   \"ONLY\" : \"The only release\""));
    QVERIFY(log.contains(QtInfoMsg, "Connecting to release \"The only release\""));
}

void TestLoginRoad::refusedCredentialsShowTheServerTextAndAskAgain()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    // The answers are used in order: the first log-in is refused, the second accepted, both by the
    // same running client.
    m_menu->setAuthAnswers(
        { auth(Menu::AuthStatus_Status_FAILED, 7, "Authentication failure"), auth(Menu::AuthStatus_Status_SUCCESS) });
    startRunner();
    logIn("alice", "wrong");
    QTRY_COMPARE_WITH_TIMEOUT(errorText(), QStringLiteral("Error 7: Authentication failure"), 10000);
    // Waited for separately from the text, since the message alone doesn't prove that the user can
    // type again.
    QTRY_VERIFY(fieldsEnabled());
    QVERIFY(!m_runner->mainWindow());

    logIn("alice", "right");
    QVERIFY(waitForMainWindow());
    QCOMPARE(m_quits, 0);
}

void TestLoginRoad::expiredPasswordIsChangedAndTheLogInGoesOn_data()
{
    QTest::addColumn<QString>("hubMessage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the hub's message is shown") << "Password updated."
                                                << "Password updated.";
    // An empty message from the hub makes the client fall back on its own wording, so the result
    // box is never blank.
    QTest::newRow("without a message the change is confirmed") << QString() << "Password changed as requested";
}

void TestLoginRoad::expiredPasswordIsChangedAndTheLogInGoesOn()
{
    QFETCH(QString, hubMessage);
    QFETCH(QString, shown);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_menu->setAuthAnswers({ auth(Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE) });
    m_hub->setPasswordChangeAnswer(true, hubMessage);
    QSignalSpy changes(m_hub, &PeerHub::passwordChangeReceived);
    startRunner();

    Seen seen;
    // Declared out here because it is created inside the first callback but has to live until the
    // result box has been answered.
    std::unique_ptr<vutest::ModalAnswerer> result;
    vutest::ModalAnswerer dialog([&](QWidget* modal) {
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        QTest::keyClicks(modal->findChild<QLineEdit*>("currentPassEdit"), "expired");
        QTest::keyClicks(modal->findChild<QLineEdit*>("newPassEdit"), "fresh");
        QTest::keyClicks(modal->findChild<QLineEdit*>("confirmPassEdit"), "fresh");
        // Created before the button is pressed, because the hub's answer can open the result box
        // while pressButton() has not yet returned.
        result = answerNext("OK");
        vutest::ModalAnswerer::pressButton(modal, "Change Password");
    });
    logIn("alice", "expired");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    QCOMPARE(seen.className, QStringLiteral("PassChangeDialog"));

    QTRY_VERIFY_WITH_TIMEOUT(result->answered(), 10000);
    QCOMPARE(result->seenTitle(), QStringLiteral("Password Change Successful"));
    QCOMPARE(result->seenText(), shown);
    QCOMPARE(changes.count(), 1);
    // One change with the user name, the old and the new password in that order: exactly what was
    // typed, sent once.
    QCOMPARE(changes.at(0), (QList<QVariant> { "alice", "expired", "fresh" }));

    QVERIFY(waitForMainWindow());
    // The connection has to carry the new password on, or anything that later uses the stored one
    // would present the expired password again.
    QCOMPARE(m_runner->mainConnection()->password(), QStringLiteral("fresh"));
    QTRY_COMPARE(setReleaseKeys(), QStringList { "ONLY" });
}

void TestLoginRoad::refusedOrCancelledPasswordChangeAsksAgain_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("refused by the hub") << false;
    QTest::newRow("cancelled by the user") << true;
}

// Both rows must end alike: log-in dialog usable, menu connection given up, no main window and the
// process still running. Only the refused row sends a change and shows a result box.
void TestLoginRoad::refusedOrCancelledPasswordChangeAsksAgain()
{
    QFETCH(bool, cancel);
    m_menu->setAuthAnswers({ auth(Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE) });
    m_hub->setPasswordChangeAnswer(false, "Password too short");
    QSignalSpy menuControl(m_hub, &PeerHub::menuControlReceived);
    startRunner();

    std::unique_ptr<vutest::ModalAnswerer> result;
    vutest::ModalAnswerer dialog([&](QWidget* modal) {
        if (cancel) {
            // This is the password dialog's way of cancelling. No answerer is made for a result,
            // as no change is sent and no result box follows.
            vutest::ModalAnswerer::pressButton(modal, "Disconnect");
            return;
        }
        QTest::keyClicks(modal->findChild<QLineEdit*>("currentPassEdit"), "expired");
        // The refusal is scripted in the hub and doesn't depend on what is typed; the two new
        // entries only have to match each other.
        QTest::keyClicks(modal->findChild<QLineEdit*>("newPassEdit"), "x");
        QTest::keyClicks(modal->findChild<QLineEdit*>("confirmPassEdit"), "x");
        result = answerNext("OK");
        vutest::ModalAnswerer::pressButton(modal, "Change Password");
    });
    logIn("alice", "expired");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    // In the cancelled row result is still null and must not be dereferenced.
    if (!cancel) {
        QTRY_VERIFY_WITH_TIMEOUT(result->answered(), 10000);
        QCOMPARE(result->seenTitle(), QStringLiteral("Password Change Failed"));
        QCOMPARE(result->seenText(), QStringLiteral("Password too short"));
    }
    QTRY_VERIFY(fieldsEnabled());
    // The menu connection is given up: opened once, then closed.
    QTRY_COMPARE(menuControl.count(), 2);
    // The signal's first argument tells opening (true) from closing (false); entry 0 is the
    // opening request of the log-in, entry 1 has to be the close.
    QCOMPARE(menuControl.at(1).at(0).toBool(), false);
    QVERIFY(!m_runner->mainWindow());
    QCOMPARE(m_quits, 0);
}

void TestLoginRoad::noReleaseEndsTheProcess()
{
    m_menu->setReleases({});
    // A stored default must not survive an empty list either; the last check of the test looks for
    // its removal.
    QSettings().setValue(hostKey(), "GONE");
    startRunner();
    QString informative;
    vutest::ModalAnswerer box([&informative](QWidget* modal) {
        // Copied while the box is open, because the answerer is asked below only for the main
        // text, "No Environments", and the box is gone by then.
        if (auto* messageBox = qobject_cast<QMessageBox*>(modal))
            informative = messageBox->informativeText();
        vutest::ModalAnswerer::pressButton(modal, "OK");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 10000);
    QCOMPARE(box.seenText(), QStringLiteral("No Environments"));
    QCOMPARE(informative,
             QStringLiteral("You do not have access to any environments (releases).\nPlease contact "
                            "your system administrator"));
    // The rig counts requests to quit, so the test outlives what would otherwise end the process.
    // The request follows the closing of the box, hence the wait.
    QTRY_COMPARE(m_quits, 1);
    QVERIFY(!m_runner->mainWindow());
    QVERIFY(!QSettings().contains(hostKey()));
}

// Cancelling the chooser comes after a successful authentication, so the client has more to undo
// than after a refusal: the menu connection must be closed again and no release may reach the menu
// server.
void TestLoginRoad::cancelledChoiceAsksAgain()
{
    startRunner();
    QSignalSpy menuControl(m_hub, &PeerHub::menuControlReceived);
    vutest::ModalAnswerer chooser("Cancel");
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(chooser.answered(), 10000);
    QCOMPARE(chooser.seenClass(), QStringLiteral("ReleaseChooser"));
    QTRY_VERIFY(fieldsEnabled());
    QCOMPARE(errorText(), QStringLiteral("User Cancelled"));
    QTRY_COMPARE(menuControl.count(), 2);
    QCOMPARE(menuControl.at(1).at(0).toBool(), false);
    QVERIFY(setReleaseKeys().isEmpty());
}

void TestLoginRoad::losingTheHubWhileTheUserIsAskedBringsBackTheLogIn_data()
{
    QTest::addColumn<bool>("passwordExpired");
    QTest::addColumn<bool>("atPasswordResult");
    // The rows differ in how far the user got: no password asked for, a password typed but not
    // confirmed, and a change the hub has already carried out. Only the last one sends a change.
    QTest::newRow("while the release chooser is open") << false << false;
    QTest::newRow("while the password dialog is open") << true << false;
    QTest::newRow("while the password change's result is shown") << true << true;
}

void TestLoginRoad::losingTheHubWhileTheUserIsAskedBringsBackTheLogIn()
{
    QFETCH(bool, passwordExpired);
    QFETCH(bool, atPasswordResult);
    // The expired answer serves the first log-in; the second is for the log-in at the end of the
    // test, which must not be asked for a password again.
    if (passwordExpired)
        m_menu->setAuthAnswers(
            { auth(Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE), auth(Menu::AuthStatus_Status_SUCCESS) });
    QSignalSpy changes(m_hub, &PeerHub::passwordChangeReceived);
    startRunner();

    QString asked;
    std::unique_ptr<vutest::ModalAnswerer> result;
    vutest::ModalAnswerer modal([&](QWidget* widget) {
        // Which dialog opened is told by its content: the release chooser has no currentPassEdit,
        // so for that row the block below is skipped and the link is dropped straight away.
        asked = QString::fromLatin1(widget->metaObject()->className());
        // Typed in, but the link goes before the user confirms.
        if (auto* current = widget->findChild<QLineEdit*>("currentPassEdit")) {
            QTest::keyClicks(current, "expired");
            QTest::keyClicks(widget->findChild<QLineEdit*>("newPassEdit"), "fresh");
            QTest::keyClicks(widget->findChild<QLineEdit*>("confirmPassEdit"), "fresh");
            if (atPasswordResult) {
                // Confirmed; the link goes while the hub's answer is on the screen.
                result = std::make_unique<vutest::ModalAnswerer>([this](QWidget*) { m_hub->dropConnection(); });
                vutest::ModalAnswerer::pressButton(widget, "Change Password");
                // Leaves the drop to the result's answerer; falling through would cut the link
                // before the result could be shown.
                return;
            }
        }
        // No button is pressed here. The client itself has to take the open dialog down when the
        // link goes, which the check for an active modal widget below confirms.
        m_hub->dropConnection();
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(modal.answered(), 10000);
    QCOMPARE(asked, QString::fromLatin1(passwordExpired ? "PassChangeDialog" : "ReleaseChooser"));
    if (atPasswordResult) {
        QTRY_VERIFY_WITH_TIMEOUT(result->answered(), 10000);
        QCOMPARE(result->seenTitle(), QStringLiteral("Password Change Successful"));
    }

    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QTRY_VERIFY2(!QApplication::activeModalWidget(), "the question went with the link");
    QVERIFY(!errorText().isEmpty());
    QVERIFY(!m_runner->mainWindow());
    // In the second row the fields were filled in but not confirmed, so the hub must have seen
    // nothing.
    QCOMPARE(changes.count(), atPasswordResult ? 1 : 0);
    // The new password went to a session that is over; the next log-in brings its own.
    QCOMPARE(m_runner->mainConnection()->password(), QStringLiteral("secret"));
    // Emptied so that the count at the end covers the second log-in alone, which must not send the
    // old change again.
    changes.clear();
    QVERIFY(setReleaseKeys().isEmpty());
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::Disconnected);

    // The road starts over cleanly.
    vutest::ModalAnswerer chooser("Select");
    logIn();
    QVERIFY(waitForMainWindow());
    QVERIFY(chooser.answered());
    // "Select" was pressed without a click on any button, so the preselected first release, PROD,
    // is taken.
    QTRY_COMPARE(setReleaseKeys(), QStringList { "PROD" });
    QCOMPARE(changes.count(), 0);
}

// The log-in and the main window both wait for password results on the same hub connection. After
// the log-in has dealt with an expired password, a change started from the main window must still
// show its own result.
void TestLoginRoad::mainWindowKeepsItsPasswordResultsAfterAnExpiredPassword()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    // Three log-in answers in order: the first session, then the expired password after the drop,
    // then acceptance with the new one.
    m_menu->setAuthAnswers({ auth(Menu::AuthStatus_Status_SUCCESS), auth(Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE),
                             auth(Menu::AuthStatus_Status_SUCCESS) });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    // A QPointer turns null if the window is deleted, so the later comparison with the client's
    // current window proves that the same one was hidden and shown again, not rebuilt.
    QPointer<MainWindow> window = m_runner->mainWindow();

    // The link drops; the next log-in finds the password expired and changes it.
    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QVERIFY(!window->isVisible());
    std::unique_ptr<vutest::ModalAnswerer> roadResult;
    vutest::ModalAnswerer dialog([&roadResult](QWidget* modal) {
        // "secret" is the password that logIn() uses by default; it is the current one until this
        // change makes it "second".
        QTest::keyClicks(modal->findChild<QLineEdit*>("currentPassEdit"), "secret");
        QTest::keyClicks(modal->findChild<QLineEdit*>("newPassEdit"), "second");
        QTest::keyClicks(modal->findChild<QLineEdit*>("confirmPassEdit"), "second");
        roadResult = answerNext("OK");
        vutest::ModalAnswerer::pressButton(modal, "Change Password");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(roadResult->answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isEnabled(), 10000);
    QCOMPARE(m_runner->mainWindow(), window.data());

    // The main window's own change still gets its answer.
    m_hub->setPasswordChangeAnswer(true, "Changed from the main window.");
    vutest::ModalAnswerer windowResult("OK");
    // Called by name, so the result has to be checked: invokeMethod() returns false when the
    // window has no such method or the argument types don't match. The old password is now
    // "second", set by the change above.
    QVERIFY(QMetaObject::invokeMethod(window, "passwordChangeRequested", Q_ARG(QString, "second"),
                                      Q_ARG(QString, "third")));
    QTRY_VERIFY_WITH_TIMEOUT(windowResult.answered(), 10000);
    QCOMPARE(windowResult.seenTitle(), QStringLiteral("Password Change Successful"));
    QCOMPARE(windowResult.seenText(), QStringLiteral("Changed from the main window."));
    QCOMPARE(m_runner->mainConnection()->password(), QStringLiteral("third"));
}

void TestLoginRoad::lostMenuConnectionDisablesTheMainWindowUntilConnected()
{
    m_menu->setReleases({ { "ONLY", "The only release" } });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    QPointer<MainWindow> window = m_runner->mainWindow();
    QVERIFY(window->isEnabled());

    // The menu server goes; the hub holds the reconnection until it is told to answer.
    vutest::LogCapture log;
    // Has to come before the loss is reported. If the hub answered the reopening at once, the
    // window could be enabled again before the test saw it disabled.
    m_hub->setAnswerMenuControl(false);
    QSignalSpy reopen(m_hub, &PeerHub::menuControlReceived);
    m_hub->sendMenuStatus(false, "menu server restarting");
    QVERIFY(reopen.wait(5000));
    QTRY_VERIFY(!window->isEnabled());
    QVERIFY(log.contains(QtDebugMsg, "disabling main window."));

    // Stands in for the answer held back above and completes the reconnection.
    m_hub->sendMenuStatus(true);
    QTRY_VERIFY_WITH_TIMEOUT(window->isEnabled(), 10000);
    QCOMPARE(m_runner->mainWindow(), window.data());
    QVERIFY(window->isVisible());
    // The release is sent a second time for the new menu connection without asking the user, hence
    // ONLY twice, while the window stays the same object.
    QTRY_COMPARE(setReleaseKeys(), (QStringList { "ONLY", "ONLY" }));
}

void TestLoginRoad::statusMessages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("message");
    const QString notice = QStringLiteral("Server going down at noon");
    QTest::newRow("fatal: a critical box")
        << int(Menu::StatusMessage_Type_FATAL) << int(QMessageBox::Critical) << notice;
    QTest::newRow("warning: a warning box")
        << int(Menu::StatusMessage_Type_WARNING) << int(QMessageBox::Warning) << notice;
    QTest::newRow("debug: a log line only")
        << int(Menu::StatusMessage_Type_DEBUG) << int(QMessageBox::NoIcon) << notice;
    // The box fits the screen however long the server's words; the whole of them is in its
    // details.
    QStringList words;
    // Three shapes of long text strain the box differently: many words can wrap, a single long
    // word offers no space to wrap at, and 500 short lines press on the height.
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        words << QStringLiteral("word%1").arg(i % 1000, 4, 10, QLatin1Char('0'));
        lines << QStringLiteral("line %1").arg(i);
    }
    QTest::newRow("fatal: 3,500 characters") << int(Menu::StatusMessage_Type_FATAL) << int(QMessageBox::Critical)
                                             << words.mid(0, 350).join(QLatin1Char(' '));
    QTest::newRow("fatal: one word of 3,500 characters")
        << int(Menu::StatusMessage_Type_FATAL) << int(QMessageBox::Critical) << QString(3500, QLatin1Char('x'));
    QTest::newRow("warning: 500 lines") << int(Menu::StatusMessage_Type_WARNING) << int(QMessageBox::Warning)
                                        << lines.join(QLatin1Char('\n'));
}

void TestLoginRoad::statusMessages()
{
    QFETCH(int, type);
    QFETCH(int, icon);
    QFETCH(QString, message);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());

    vutest::LogCapture log;
    QSignalSpy delivered(m_runner->mainConnection(), &MainConnection::statusMessage);
    m_menu->sendStatusMessage(Menu::StatusMessage_Type(type), message);
    QVERIFY(delivered.wait(5000));

    // The box is not modal, so a ModalAnswerer is of no use here; it is found among the visible
    // top-level widgets by its main text.
    QMessageBox* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text() == QLatin1String("VU Status Message"))
            found = box;
    }
    // NoIcon marks the row that expects no box. A debug status goes to the log instead, and at
    // warning level.
    if (icon == QMessageBox::NoIcon) {
        QVERIFY(!found);
        QVERIFY(log.contains(QtWarningMsg, "Status Message: \"Server going down at noon\""));
        return;
    }
    QVERIFY(found);
    QCOMPARE(int(found->icon()), icon);
    const QRect screen = found->screen()->availableGeometry();
    QVERIFY2(found->width() <= screen.width() && found->height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4, %5 characters shown")
                            .arg(found->width())
                            .arg(found->height())
                            .arg(screen.width())
                            .arg(screen.height())
                            .arg(found->informativeText().size())));
    QVERIFY(found->button(QMessageBox::Ok));
    // Beside OK, only the details' own button when there are details.
    QCOMPARE(found->buttons().size(), found->detailedText().isEmpty() ? 1 : 2);
    // 100 only separates the samples of this test, the 25-character notice from the long ones; it
    // is not the length at which the client starts to shorten.
    if (message.size() < 100) {
        QCOMPARE(found->informativeText(), message);
        QCOMPARE(found->detailedText(), QString());
    } else {
        // A shortened text ends in an ellipsis (U+2026). With that one character chopped off, the
        // rest must be the unaltered start of the message: for the row of x's, some run of x's and
        // then the ellipsis.
        QVERIFY(found->informativeText().endsWith(QChar(0x2026)));
        QVERIFY(message.startsWith(found->informativeText().chopped(1)));
        QCOMPARE(found->detailedText(), message);
    }
    QVERIFY2(!found->isModal(), "the box does not hold up the client");
    QVERIFY(found->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(found->styleSheet(), StyleManager::unthemedStylesheet());
    // With WA_DeleteOnClose the box is deleted from the event loop after close(), so the pointer
    // is watched until it turns null.
    QPointer<QMessageBox> guard = found;
    found->close();
    QTRY_VERIFY(!guard);
}

void TestLoginRoad::closingTheLogInDialogEndsTheProcess()
{
    startRunner();
    m_runner->loginDialog()->reject();
    // Compared without waiting: the request to quit has to be made before reject() returns.
    QCOMPARE(m_quits, 1);
}

void TestLoginRoad::closureReportLeavesTheRefusalShown_data()
{
    QTest::addColumn<bool>("cancelChoice");
    QTest::newRow("refused credentials") << false;
    QTest::newRow("cancelled release choice") << true;
}

void TestLoginRoad::closureReportLeavesTheRefusalShown()
{
    QFETCH(bool, cancelChoice);
    if (!cancelChoice)
        m_menu->setAuthAnswers({ auth(Menu::AuthStatus_Status_FAILED, 7, "Authentication failure") });
    startRunner();
    vutest::LogCapture log;
    // Armed in both rows. With refused credentials no chooser may open, so there it must stay
    // unanswered, which the last line checks.
    vutest::ModalAnswerer chooser("Cancel");
    logIn();
    const QString expected
        = cancelChoice ? QStringLiteral("User Cancelled") : QStringLiteral("Error 7: Authentication failure");
    QTRY_COMPARE_WITH_TIMEOUT(errorText(), expected, 10000);
    // The hub confirms the close with a reason of its own; the dialog still shows why.
    QVERIFY(closureReportHandled(log));
    // The same text as before the hub's report. Both checks are needed: the first shows that the
    // refusal was displayed, this one that the later closure reason did not overwrite it.
    QCOMPARE(errorText(), expected);
    QVERIFY(fieldsEnabled());
    QCOMPARE(chooser.answered(), cancelChoice);
}

void TestLoginRoad::fatalStatusBringsBackTheLogIn_data()
{
    // The hub's reason is shown only if it arrives: with a reason and a confirmed close it wins,
    // with an empty reason or no confirmation the text of the fatal status is used. The
    // unconfirmed rows script a reason as well, to show that it never gets through.
    QTest::addColumn<bool>("mainWindowUp");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("hubReason");
    QTest::addColumn<QString>("shown");
    QTest::newRow("during log-in the hub's reason is shown") << false << true << "Menu server stopped"
                                                             << "Menu server stopped";
    QTest::newRow("during log-in without a reason the status text is shown")
        << false << true << QString() << "Licence expired";
    QTest::newRow("with the main window up") << true << true << QString() << "Licence expired";
    // The session ends within a few seconds all the same, with the status's own text.
    QTest::newRow("during log-in, the hub never confirming the close") << false << false << "Menu server stopped"
                                                                       << "Licence expired";
    QTest::newRow("with the main window up, the hub never confirming the close")
        << true << false << "Menu server stopped"
        << "Licence expired";
}

void TestLoginRoad::fatalStatusBringsBackTheLogIn()
{
    QFETCH(bool, mainWindowUp);
    QFETCH(bool, confirmed);
    QFETCH(QString, hubReason);
    QFETCH(QString, shown);
    m_menu->setReleases({ { "ONLY", "The only release" } });
    m_hub->setMenuCloseReason(hubReason);
    m_hub->setConfirmMenuClose(confirmed);
    startRunner();
    QSignalSpy prompts(m_runner->hubConnection(), &HubConnection::disconnected);
    // Cutting the signal between menu server and hub loses the authentication answer, which holds
    // the log-in in the Authenticating state.
    if (!mainWindowUp) {
        // The menu server says nothing until its fatal status: the log-in waits on it.
        disconnect(m_menu, &PeerMenuServer::payloadReady, m_hub, &PeerHub::sendMenuPayload);
    }
    logIn();
    if (mainWindowUp) {
        QVERIFY(waitForMainWindow());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->mainConnection()->state(), MainConnection::Authenticating, 10000);
        QVERIFY(!fieldsEnabled());
        // Joined again before the fatal status is sent, since that takes the same route to the
        // client. Payloads emitted in between are not made up for, so the authentication stays
        // unanswered.
        connect(m_menu, &PeerMenuServer::payloadReady, m_hub, &PeerHub::sendMenuPayload);
    }
    // Null in the rows without a main window, so the checks on the hidden window below are skipped
    // for them.
    QPointer<MainWindow> window = m_runner->mainWindow();
    QSignalSpy asked(m_runner->hubConnection(), &HubConnection::errorTextChanged);

    // Begun only after the log-in, so the request that opened the menu connection isn't counted
    // and what arrives next is the close.
    QSignalSpy closeAsked(m_hub, &PeerHub::menuControlReceived);
    m_menu->sendStatusMessage(Menu::StatusMessage_Type_FATAL, "Licence expired");
    QVERIFY(closeAsked.wait(5000));
    QCOMPARE(closeAsked.last().at(0).toBool(), false);
    // Well within the 30 s that the log-in's own steps may take.
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QCOMPARE(errorText(), shown);
    if (window) {
        QVERIFY(!window->isVisible());
        QVERIFY(!window->isEnabled());
    }
    // The fatal status also raised a box that does not block; it is removed so that it doesn't
    // outlive this row.
    closeStatusBoxes();

    // A later drop of the link is still reported.
    m_hub->dropConnection();
    // Exactly one, counted since before the log-in: the fatal status itself must not have been
    // reported as a lost link, and the real drop must be.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, 10000);
    QTRY_VERIFY(fieldsEnabled());

    // And the road starts over.
    logIn();
    QVERIFY(waitForMainWindow());
}

void TestLoginRoad::unansweredStepEndsWithinTheLimit_data()
{
    QTest::addColumn<int>("silent");
    QTest::addColumn<QString>("shown");
    // The number picks the peer's silence in the switch of the test; each row stops the log-in one
    // step later than the row before, so each step's own message is checked.
    QTest::newRow("a hub that never completes TLS") << 0 << "The hub did not complete the secure connection in time.";
    QTest::newRow("a hub that never acknowledges the hello") << 1 << "The hub did not answer the hello in time.";
    QTest::newRow("a hub that never answers the menu request")
        << 2 << "The menu server did not answer the connection request in time.";
    QTest::newRow("a menu server that never answers the authentication")
        << 3 << "The menu server did not answer the authentication in time.";
    QTest::newRow("a menu server that never sends the release list")
        << 4 << "The menu server did not send the release list in time.";
}

void TestLoginRoad::unansweredStepEndsWithinTheLimit()
{
    QFETCH(int, silent);
    QFETCH(QString, shown);
    switch (silent) {
    case 0:
        m_hub->setSilentBeforeEncryption(true);
        break;
    case 1:
        m_hub->setAnswerHello(false);
        break;
    case 2:
        m_hub->setAnswerMenuControl(false);
        break;
    case 4:
        m_menu->setAnswerReleaseRequests(false);
        break;
    default:
        // Row 3: the menu connection opens, but nothing the menu server says reaches the hub, so
        // the authentication is the step left waiting.
        disconnect(m_menu, &PeerMenuServer::payloadReady, m_hub, &PeerHub::sendMenuPayload);
        break;
    }
    startRunner();
    // Set after startRunner(), which creates the connection, and before the log-in whose steps it
    // limits. At 300 ms the give-up comes long before the 10 s allowed below.
    m_runner->hubConnection()->setStepTimeLimit(300);
    QSignalSpy closed(m_hub, &PeerHub::clientDisconnected);
    vutest::LogCapture log;
    logIn();
    // The fields are enabled before the log-in too. Without first seeing them disabled, the next
    // check could pass before anything had started.
    QTRY_VERIFY_WITH_TIMEOUT(!fieldsEnabled(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QCOMPARE(errorText(), shown);
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::Disconnected);
    // The hub sees the link close, so the client has really hung up and not just changed its own
    // state.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
    QVERIFY(log.contains(QtWarningMsg, "HubConnection::giveUpWaiting() - \"" + shown + "\""));
    QVERIFY(!m_runner->mainWindow());
}

void TestLoginRoad::releaseIsChosenAfreshForAnotherUserOrHost_data()
{
    QTest::addColumn<QString>("nextUser");
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<bool>("askedAgain");
    QTest::newRow("another user is asked") << "bob" << false << true;
    QTest::newRow("another host is asked") << "alice" << true << true;
    // Only this row keeps the release: both user and host have to be unchanged, and the two rows
    // above change one of them each.
    QTest::newRow("the same user on the same host keeps the release") << "alice" << false << false;
}

void TestLoginRoad::releaseIsChosenAfreshForAnotherUserOrHost()
{
    QFETCH(QString, nextUser);
    QFETCH(bool, otherHost);
    QFETCH(bool, askedAgain);
    startRunner();
    {
        // The block ends this answerer with the first log-in; left alive, it could answer the
        // second chooser and click TEST there as well.
        vutest::ModalAnswerer chooser([](QWidget* modal) {
            const auto radios = modal->findChild<QFrame*>("releaseFrame")->findChildren<QRadioButton*>();
            if (radios.size() == 2)
                clickBox(radios.at(1));
            // The default box is left alone, so no setting holds TEST. When the same user later
            // keeps it, it comes from the running client.
            vutest::ModalAnswerer::pressButton(modal, "Select");
        });
        logIn("alice");
        QVERIFY(waitForMainWindow());
        QVERIFY(chooser.answered());
    }
    QTRY_COMPARE(setReleaseKeys(), QStringList { "TEST" });

    if (otherHost) {
        // The other entry of the host list now names the same hub by another name.
        QSettings config(QSettings::IniFormat, QSettings::UserScope, "Quenmark", "vu_config");
        // Both names lead to the same rig hub, so only the name chosen by the user differs. The
        // QSettings object writes its values out when it is destroyed at the end of this block,
        // before the next log-in.
        config.setValue("annex/host", "localhost");
        config.setValue("annex/port", m_hub->port());
    }
    m_hub->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    if (otherHost)
        m_runner->loginDialog()->findChild<QComboBox*>("hostsCombo")->setCurrentText("annex");

    // Presses "Select" without choosing, so being asked again yields PROD and keeping the release
    // yields TEST; the second key sent therefore tells the two outcomes apart.
    vutest::ModalAnswerer chooser("Select");
    logIn(nextUser);
    QVERIFY(waitForMainWindow());
    QCOMPARE(chooser.answered(), askedAgain);
    // The chooser preselects the first release when no default is stored.
    QTRY_COMPARE(setReleaseKeys(), (QStringList { "TEST", askedAgain ? "PROD" : "TEST" }));
}

VU_TEST_MAIN(TestLoginRoad)
#include "tst_loginroad.moc"
