// The start-up controller when the link to the hub fails it: a password change the hub
// never answers, the certificate question when the link drops under it, a hub that falls
// silent, the password results that must leave the link read while they are shown, and
// the hub's refusal of the client ending the process through the controller (see RunnerRig).
#include "RunnerRig.h"

#include "connection/HubRig.h"

#include "connection/HubConnection.h"
#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>

#include <memory>

namespace {

PeerMenuServer::AuthAnswer passwordExpired()
{
    PeerMenuServer::AuthAnswer answer;
    answer.status = Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE;
    return answer;
}

// Fills in the expired-password dialog and confirms it.
void changePassword(QWidget* dialog)
{
    QTest::keyClicks(dialog->findChild<QLineEdit*>("currentPassEdit"), "expired");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("newPassEdit"), "fresh");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("confirmPassEdit"), "fresh");
    vutest::ModalAnswerer::pressButton(dialog, "Change Password");
}

} // namespace

class TestLoginLink : public RunnerRig
{
    Q_OBJECT
private slots:
    void initTestCase() { initRigCase(); }
    void cleanupTestCase() { cleanupRigCase(); }
    void init()
    {
        initRig();
        m_menu->setReleases({ { "ONLY", "The only release" } });
    }
    void cleanup() { cleanupRig(); }

    void unansweredPasswordChangeEndsWithinTheLimit();
    void certificateQuestionGoesWithTheLink();
    void silentHubIsToldAsALostLink();
    void passwordResultLeavesTheLinkRead_data();
    void passwordResultLeavesTheLinkRead();
    void refusedClientEndsThroughTheController_data();
    void refusedClientEndsThroughTheController();
};

void TestLoginLink::unansweredPasswordChangeEndsWithinTheLimit()
{
    m_menu->setAuthAnswers({ passwordExpired() });
    m_hub->setAnswerPasswordChange(false);
    QSignalSpy changes(m_hub, &PeerHub::passwordChangeReceived);
    QSignalSpy menuControl(m_hub, &PeerHub::menuControlReceived);
    startRunner();
    vutest::LogCapture log;

    // Only the password change's answer is to be waited for briefly: the steps before it
    // (the secure connection among them) take longer than that on a busy machine.
    vutest::ModalAnswerer dialog([this](QWidget* modal) {
        m_runner->hubConnection()->setStepTimeLimit(300);
        changePassword(modal);
    });
    logIn("alice", "expired");
    QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    QVERIFY(changes.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    const QString text = QStringLiteral("The hub did not answer the password change in time.");
    QCOMPARE(errorText(), text);
    QVERIFY(log.contains(QtWarningMsg, "Runner::passwordAnswerTimedOut() - \"" + text + "\""));
    // The menu connection is given up, as after a refused change.
    QTRY_COMPARE(menuControl.count(), 2);
    QCOMPARE(menuControl.at(1).at(0).toBool(), false);
    QVERIFY(!m_runner->mainWindow());

    // An answer that comes after all belongs to a log-in that is over.
    m_hub->sendPasswordChangeResult(true, "Password changed.");
    QSignalSpy results(m_runner->hubConnection(), &HubConnection::changePasswordResult);
    QVERIFY(results.wait(5000));
    vutest::spinLoopTurns(20);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(errorText(), text);
    QCOMPARE(m_runner->mainConnection()->password(), QStringLiteral("expired"));
}

void TestLoginLink::certificateQuestionGoesWithTheLink()
{
    useHub(PeerCertificates::SelfSigned);
    startRunner();
    QPointer<QWidget> question;
    bool goneBeforeTheLogIn = false;
    bool logInFree = false;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        question = modal;
        m_hub->dropConnection();
        const bool back = QTest::qWaitFor([this] { return fieldsEnabled(); }, 10000);
        // By the time the log-in dialog is back, the question has gone, and nothing modal
        // stands in front of the dialog.
        goneBeforeTheLogIn = back && (!question || !question->isVisible());
        logInFree = !QApplication::activeModalWidget() || QApplication::activeModalWidget() == m_runner->loginDialog();
        if (question && question->isVisible())
            vutest::ModalAnswerer::pressButton(question, "Cancel");
    });
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QCOMPARE(answer.seenTitle(), QStringLiteral("Unable To Validate The Connection"));
    QVERIFY(goneBeforeTheLogIn);
    QVERIFY(logInFree);
    QTRY_VERIFY(fieldsEnabled());
    QVERIFY(!errorText().isEmpty());
    QCOMPARE(m_runner->hubConnection()->state(), HubConnection::Disconnected);

    // The user logs in again, and this time takes the certificate.
    vutest::ModalAnswerer ignore("Ignore");
    logIn();
    QVERIFY(waitForMainWindow());
    QVERIFY(ignore.answered());
}

void TestLoginLink::silentHubIsToldAsALostLink()
{
    startRunner();
    logIn();
    QVERIFY(waitForMainWindow());
    QPointer<MainWindow> window = m_runner->mainWindow();
    HubConnection* hub = m_runner->hubConnection();
    QCOMPARE(hub->silenceLimit(), 90000);
    hub->setSilenceLimit(500);
    vutest::LogCapture log;

    // The hub stops reading and writing; the link itself stays open.
    m_hub->setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(fieldsEnabled(), 10000);
    QCOMPARE(errorText(), QStringLiteral("The connection to the hub was lost: the hub stopped answering."));
    QVERIFY(log.contains(QtWarningMsg, "HubConnection::silenceTimedOut() - nothing received from the hub for 500 ms"));
    QVERIFY(!window->isVisible());
    QCOMPARE(hub->state(), HubConnection::Disconnected);
    QCOMPARE(m_runner->mainConnection()->state(), MainConnection::Disconnected);
}

void TestLoginLink::passwordResultLeavesTheLinkRead_data()
{
    QTest::addColumn<bool>("fromMainWindow");
    QTest::newRow("the log-in road's expired password") << false;
    QTest::newRow("the main window's change") << true;
}

void TestLoginLink::passwordResultLeavesTheLinkRead()
{
    QFETCH(bool, fromMainWindow);
    if (!fromMainWindow)
        m_menu->setAuthAnswers({ passwordExpired() });
    startRunner();
    QSignalSpy channels(m_runner->hubConnection(), &HubConnection::channelState);

    // While the user reads the hub's answer, the hub's next message is handled.
    bool handledWhileOpen = false;
    QString shown;
    auto readResult = [&](QWidget* box) {
        shown = box->windowTitle();
        m_hub->openChannel(9);
        handledWhileOpen = QTest::qWaitFor([&] { return channels.count() == 1; }, 3000);
        vutest::ModalAnswerer::pressButton(box, "OK");
    };
    std::unique_ptr<vutest::ModalAnswerer> result;
    if (fromMainWindow) {
        logIn();
        QVERIFY(waitForMainWindow());
        m_hub->setPasswordChangeAnswer(true, "Changed from the main window.");
        result = std::make_unique<vutest::ModalAnswerer>(readResult);
        QVERIFY(QMetaObject::invokeMethod(m_runner->mainWindow(), "passwordChangeRequested", Q_ARG(QString, "secret"),
                                          Q_ARG(QString, "fresh")));
    } else {
        vutest::ModalAnswerer dialog([&](QWidget* modal) {
            result = std::make_unique<vutest::ModalAnswerer>(readResult);
            changePassword(modal);
        });
        logIn("alice", "expired");
        QTRY_VERIFY_WITH_TIMEOUT(dialog.answered(), 10000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(result && result->answered(), 10000);
    QCOMPARE(shown, QStringLiteral("Password Change Successful"));
    QVERIFY(handledWhileOpen);
    QVERIFY(waitForMainWindow());
    QTRY_COMPARE(m_runner->mainConnection()->password(), QStringLiteral("fresh"));
}

void TestLoginLink::refusedClientEndsThroughTheController_data()
{
    QTest::addColumn<bool>("updateOffered");
    QTest::newRow("incompatible, no update offered") << false;
    QTest::newRow("incompatible, the update declined") << true;
}

void TestLoginLink::refusedClientEndsThroughTheController()
{
    QFETCH(bool, updateOffered);
    m_hub->helloAck().set_client_incompatible(true);
    if (updateOffered)
        m_hub->helloAck().set_client_version("2.0.0-1");
    startRunner();
    vutest::ModalAnswerer answer(updateOffered ? QStringLiteral("Quit") : QStringLiteral("OK"));
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    // The controller's one way out, which ends the process its own way: here it counts.
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 5000);
    QVERIFY(!takeQuitRequest());
    QCOMPARE(m_runner->hubConnection()->m_errorText, QStringLiteral("Client Incompatible"));
}

VU_TEST_MAIN(TestLoginLink)
#include "tst_loginlink.moc"
