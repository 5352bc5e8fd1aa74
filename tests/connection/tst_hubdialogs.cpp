// The dialogs the hub session opens: the certificate-error dialog (with the chain viewer)
// and the update prompt, against the scripted TLS hub with untrusted certificates; and a
// link that drops while one of them is open.
#include "HubRig.h"

#include "base/BusyMouse.h"
#include "connection/Global.h"
#include "connection/LogFile.h"

#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using vutest::LogCapture;
using vutest::ModalAnswerer;

namespace {

// Collects the row texts of the QListWidget with this object name, top to bottom. A missing list
// gives the same empty result as an empty one, so a test that relies on it must also check that
// something was found.
QStringList listItems(QWidget* dialog, const char* name)
{
    QStringList out;
    auto* list = dialog->findChild<QListWidget*>(QString::fromLatin1(name));
    if (!list)
        return out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Reads the button captions in the order the button box returns them, and the tests compare them
// as an ordered list. Without a child called buttonBox the result is empty, which makes such a
// comparison fail instead of crashing.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList out;
    if (auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        for (QAbstractButton* button : box->buttons())
            out << button->text();
    return out;
}

// A missing label reads as an empty string, so a renamed label shows up as a failed text
// comparison and not as a null dereference inside the modal handler.
QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// The errors the hub connection's socket reports, caught beside the hub connection.
struct ReportedErrors
{
    QStringList texts;
    // The socket must already exist as a child of the hub connection, so this is called after
    // startConnection(). The socket is also the context object of the connection, which ends the
    // connection when the socket is destroyed.
    void watch(HubConnection* hub)
    {
        auto* socket = hub->findChild<QSslSocket*>();
        QObject::connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket,
                         [this](const QList<QSslError>& errors) {
                             // A later report replaces the earlier one, so texts holds the last
                             // list the socket gave, in the socket's order.
                             texts.clear();
                             for (const QSslError& error : errors)
                                 texts << error.errorString();
                         });
    }
};

} // namespace

// Each test builds its own HubRig, so no link or scripted answer carries over from one test to the
// next; what they share is m_global. A slot whose name ends in _data fills the table for the test
// of the same name, which then runs once per row.
class TestHubDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void ignoringCertificateErrorsLetsTheHelloThrough_data();
    void ignoringCertificateErrorsLetsTheHelloThrough();
    void cancellingLeavesItsErrorTextAndAsksAgainNextTime();
    void certificateChainIsShownOverTheErrorDialog();
    void linkDropsWhileADialogIsOpen_data();
    void linkDropsWhileADialogIsOpen();
    void updatePromptShowsItsChoice_data();
    void updatePromptShowsItsChoice();
    void laterGoesOnToLogIn();
    void downloadEntersTheUpdateState();
    void requiredUpdateCannotBePutOff();
    void newLinkBegunWhileUpdatePromptIsOpenIsNotTakenAsAccepted();
    void hubConnectionDeletedWhileNotificationIsOpen();
    void hubConnectionDeletedWhileAQuestionIsOpen_data();
    void hubConnectionDeletedWhileAQuestionIsOpen();

private:
    std::unique_ptr<Global> m_global;
};

void TestHubDialogs::initTestCase()
{
    // A failure here stops the run before the first test, since Qt Test runs no test functions
    // once initTestCase() has failed. The rigs need these certificates to exist.
    QVERIFY(PeerCertificates::ensure());
    m_global = std::make_unique<Global>();
    // The static pointer does not own the object: m_global does, and it has to stay alive for as
    // long as a test may reach it through the pointer.
    Global::g_global_struct = m_global.get();
    logLevel = 0;
}

void TestHubDialogs::cleanupTestCase()
{
    // The pointer is cleared before the object is destroyed, so that it does not dangle in
    // between.
    Global::g_global_struct = nullptr;
    m_global.reset();
}

void TestHubDialogs::ignoringCertificateErrorsLetsTheHelloThrough_data()
{
    // The kind travels through the table as a plain int and is cast back to PeerCertificates::Kind
    // in the test.
    QTest::addColumn<int>("certificate");
    QTest::newRow("self-signed") << int(PeerCertificates::SelfSigned);
    QTest::newRow("signed by an authority the client does not know") << int(PeerCertificates::CaSigned);
}

void TestHubDialogs::ignoringCertificateErrorsLetsTheHelloThrough()
{
    QFETCH(int, certificate);
    HubRig rig { PeerCertificates::Kind(certificate) };
    QVERIFY(rig.listen(false));
    LogCapture log;
    QSignalSpy errorTexts(rig.hub.get(), &HubConnection::errorTextChanged);

    QStringList shown;
    QString title;
    // Starts as true, the value that fails the check below, so a handler that does not run cannot
    // pass for one that saw the busy cursor released.
    bool busyWhileOpen = true;
    ModalAnswerer answer([&](QWidget* dialog) {
        title = dialog->windowTitle();
        shown = listItems(dialog, "sslErrorList");
        busyWhileOpen = BusyMouse::instance()->isBusy(QStringLiteral("HubConnection"));
        ModalAnswerer::pressButton(dialog, QStringLiteral("Ignore"));
    });
    rig.hub->startConnection(false);
    // Watching begins after startConnection() because the socket is looked up among the hub
    // connection's children. That is still early enough: the errors come out of the handshake,
    // which needs the event loop, and the loop first runs in the wait below.
    ReportedErrors reported;
    reported.watch(rig.hub.get());

    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Unable To Validate The Connection"));
    // Two empty lists would compare equal, so the list is first shown to hold something. The next
    // check then requires the dialog to list the very errors the socket reported, in the same
    // order.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, reported.texts);
    QVERIFY(!busyWhileOpen);
    // The first text announces the question while it is open. By the time the link is connected it
    // has to be gone again, hence the empty m_errorText on the next line.
    QCOMPARE(errorTexts.at(0).at(0).toString(), QStringLiteral("SSL Errors..."));
    QCOMPARE(rig.hub->m_errorText, QString());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("HUB: SSL Errors:")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("** SSL errors ignored **")));
    for (const QString& text : qAsConst(shown))
        QVERIFY2(log.contains(QtDebugMsg, QStringLiteral("   \"%1\"").arg(text)), qPrintable(text));
    QCOMPARE(rig.peer.controlsWith(1001).size(), 1);
}

void TestHubDialogs::cancellingLeavesItsErrorTextAndAsksAgainNextTime()
{
    HubRig rig { PeerCertificates::SelfSigned };
    QVERIFY(rig.listen(false));
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy errorTexts(rig.hub.get(), &HubConnection::errorTextChanged);
    {
        // The inner scope ends this answerer before the one that presses Ignore is created, so the
        // two do not both stand ready for the second dialog.
        ModalAnswerer cancel(QStringLiteral("Cancel"));
        rig.hub->startConnection(true);
        // The wait works because the loss is signalled from the event loop and not from within
        // startConnection(); a signal sent before wait() begins would not end it.
        QVERIFY(lost.wait(10000));
        QVERIFY(cancel.answered());
    }
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    // The text has to outlast the disconnect, so that the reason stays readable. It is checked
    // both as the stored value and as the last one signalled.
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("SSL Errors: Canceled"));
    QCOMPARE(errorTexts.last().at(0).toString(), QStringLiteral("SSL Errors: Canceled"));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(rig.peer.controlsWith(1001).size(), 0);

    // A new log-in is a new socket: the question comes again.
    ModalAnswerer ignore(QStringLiteral("Ignore"));
    rig.hub->startConnection(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QVERIFY(ignore.answered());
}

void TestHubDialogs::certificateChainIsShownOverTheErrorDialog()
{
    HubRig rig { PeerCertificates::Chain };
    QVERIFY(rig.listen(false));

    QStringList path;
    QString viewerTitle;
    bool errorDialogStillOpen = false;
    ModalAnswerer answer([&](QWidget* dialog) {
        QPointer<QWidget> errorDialog = dialog;
        // The answerer for the viewer must exist before the chain button is pressed. The viewer is
        // modal, so the press does not return until that window has closed, and an answerer
        // created afterwards would come too late.
        ModalAnswerer viewer([&](QWidget* info) {
            viewerTitle = info->windowTitle();
            if (auto* combo = info->findChild<QComboBox*>(QStringLiteral("certificationPathView")))
                for (int i = 0; i < combo->count(); ++i)
                    path << combo->itemText(i);
            errorDialogStillOpen = errorDialog && errorDialog->isVisible();
            static_cast<QDialog*>(info)->accept();
        });
        ModalAnswerer::pressButton(dialog, QStringLiteral("certificateChainButton"));
        // The press above ran a nested event loop in which the error dialog could have gone. The
        // QPointer is null in that case, and Ignore is pressed only on a dialog that still exists.
        if (errorDialog)
            ModalAnswerer::pressButton(errorDialog, QStringLiteral("Ignore"));
    });
    rig.hub->startConnection(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QCOMPARE(viewerTitle, QStringLiteral("Display Certificate Information"));
    QVERIFY(errorDialogStillOpen);
    // The path runs from the hub's own certificate up to the root: first the certificate's
    // subject, then the intermediate authority, then the root authority.
    QCOMPARE(path,
             (QStringList { "Vu Chain Hub (localhost)", "Issued by: Vu Test Authority (Vu Test Intermediate CA)",
                            "Issued by: Vu Test Authority (Vu Test Root CA)" }));
}

void TestHubDialogs::updatePromptShowsItsChoice_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("headline");
    QTest::newRow("optional update") << false << QStringLiteral("2.1.0-12") << QStringList { "Download", "Later" }
                                     << QStringLiteral("An update is available.");
    QTest::newRow("required update") << true << QStringLiteral("3.0.0") << QStringList { "Download", "Quit" }
                                     << QStringLiteral("An update is required.");
    // A version that looks like a format string shows whether texts are filled in one at a time.
    // If %1 were replaced first and the flag second, the log line would take the flag into the
    // version: "%2 and %1" would become "%2 and false".
    QTest::newRow("version text with placeholders is inserted unchanged")
        << false << QStringLiteral("%2 and %1") << QStringList { "Download", "Later" }
        << QStringLiteral("An update is available.");
    // With no version the question keeps both of its surrounding spaces and reads "client version
    // now?", since the expected text is a plain concatenation.
    QTest::newRow("empty version") << false << QString() << QStringList { "Download", "Later" }
                                   << QStringLiteral("An update is available.");
}

void TestHubDialogs::updatePromptShowsItsChoice()
{
    QFETCH(bool, required);
    QFETCH(QString, version);
    QFETCH(QStringList, buttons);
    QFETCH(QString, headline);

    HubRig rig;
    QVERIFY(rig.connectHub(false));
    LogCapture log;
    QStringList shownButtons;
    QString shownHeadline;
    QString shownQuestion;
    QString title;
    ModalAnswerer answer([&](QWidget* dialog) {
        title = dialog->windowTitle();
        shownButtons = buttonTexts(dialog);
        shownHeadline = labelText(dialog, "label1");
        shownQuestion = labelText(dialog, "label2");
        // Rejecting stands for Later in the optional rows and for Quit in the required one; in
        // both cases the prompt has to return false.
        static_cast<QDialog*>(dialog)->reject();
    });
    // The prompt is called directly, without a new hello. It blocks in its own event loop until
    // the handler above has closed the dialog, so all the captured texts are filled in when it
    // returns.
    QCOMPARE(rig.hub->promptForUpdate(version, required), false);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Ze Durezar Update"));
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(shownHeadline, headline);
    QCOMPARE(shownQuestion,
             QStringLiteral("Do you want to install client version ") + version + QStringLiteral(" now?"));
    // The two-argument form of arg() fills both places in one pass, so placeholders inside the
    // version stay as they are in the expected text too.
    QVERIFY(log.contains(QtInfoMsg,
                         QStringLiteral("Prompting user for update to \"%1\"  Is required: %2")
                             .arg(version, required ? QStringLiteral("true") : QStringLiteral("false"))));
}

void TestHubDialogs::laterGoesOnToLogIn()
{
    HubRig rig;
    // Stating a client version in the acknowledgement is what brings up the prompt here. The
    // client is not marked incompatible, so the update is optional and the log-in can go on after
    // Later.
    rig.peer.helloAck().set_client_version("2.1.0");
    QVERIFY(rig.listen());
    LogCapture log;
    ModalAnswerer later(QStringLiteral("Later"));
    QSignalSpy menuControl(&rig.peer, &PeerHub::menuControlReceived);
    QSignalSpy download(rig.hub.get(), &HubConnection::downloadUpdate);
    rig.hub->startConnection(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->state(), HubConnection::Connected, 10000);
    QVERIFY(later.answered());
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("User declined to install update")));
    // The menu control message reaches the peer over the link after the client has entered the
    // connected state, so it needs a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(menuControl.count(), 1, 5000);
    QCOMPARE(menuControl.at(0).at(0).toBool(), true);
    QCOMPARE(download.count(), 0);
}

void TestHubDialogs::downloadEntersTheUpdateState()
{
    HubRig rig;
    rig.peer.helloAck().set_client_version("2.1.0");
    rig.peer.helloAck().set_installer_url("http://127.0.0.1:9/vu-2.1.0.pkg");
    QVERIFY(rig.listen());
    ModalAnswerer download(QStringLiteral("Download"));
    QSignalSpy downloads(rig.hub.get(), &HubConnection::downloadUpdate);
    rig.hub->startConnection(true);
    QVERIFY(downloads.wait(10000));
    QCOMPARE(downloads.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1:9/vu-2.1.0.pkg"));
    QCOMPARE(rig.hub->state(), HubConnection::DownloadingUpdate);
    QCOMPARE(rig.hub->m_errorText, QStringLiteral("Downloading Update"));
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("HubConnection")));
    // No menu traffic and no pings while the update downloads.
    QVERIFY(QMetaObject::invokeMethod(rig.hub.get(), "sendPing"));
    // Creating the spy after the ping loses nothing: the bytes cannot reach the peer until the
    // event loop runs, and it next runs inside the wait below.
    QSignalSpy anything(&rig.peer, &PeerHub::controlReceived);
    QVERIFY(!anything.wait(200));
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
}

void TestHubDialogs::requiredUpdateCannotBePutOff()
{
    HubRig rig;
    rig.peer.helloAck().set_client_version("3.0.0");
    rig.peer.helloAck().set_client_incompatible(true);
    QVERIFY(rig.listen());
    QStringList buttons;
    // Closing the window is no way round it either.
    ModalAnswerer close([&](QWidget* dialog) {
        buttons = buttonTexts(dialog);
        // Closing the window takes another way out than the Quit button, and it must lead to the
        // same end: the incompatible text, one quit signal and no connection.
        dialog->close();
    });
    QSignalSpy quits(rig.hub.get(), &HubConnection::quitRequested);
    rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(close.answered(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->m_errorText, QStringLiteral("Client Incompatible"), 5000);
    // The quit signal may follow the error text by some turns of the event loop, so it is waited
    // for separately.
    QTRY_COMPARE(quits.count(), 1);
    QVERIFY(!takeQuitRequest());
    QCOMPARE(buttons, (QStringList { "Download", "Quit" }));
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
}

void TestHubDialogs::linkDropsWhileADialogIsOpen_data()
{
    QTest::addColumn<int>("dialog");
    // The numbers in this table are matched against the enum at the top of the test, so rows and
    // enumerators have to be changed together.
    QTest::newRow("the certificate errors are shown") << 0;
    QTest::newRow("the certificate chain is shown over them") << 1;
    QTest::newRow("an update is offered") << 2;
    QTest::newRow("a notification is shown") << 3;
}

void TestHubDialogs::linkDropsWhileADialogIsOpen()
{
    QFETCH(int, dialog);
    enum
    {
        CertificateErrors,
        ChainViewer,
        UpdatePrompt,
        Notification
    };
    // The self-signed and the chain certificates bring up the error dialog. The update prompt and
    // the notification need a link that gets past the certificate check, and use the one signed by
    // the test authority.
    const PeerCertificates::Kind kind = dialog == CertificateErrors ? PeerCertificates::SelfSigned
        : dialog == ChainViewer                                     ? PeerCertificates::Chain
                                                                    : PeerCertificates::CaSigned;
    HubRig rig { kind };
    if (dialog == UpdatePrompt)
        rig.peer.helloAck().set_client_version("2.1.0");
    // A notification presupposes a finished log-in, so that case connects first. The other dialogs
    // appear during the log-in itself, so there the rig just listens and the connection starts
    // once the answerer is ready.
    if (dialog == Notification) {
        QVERIFY(rig.connectHub(false));
    } else {
        QVERIFY(rig.listen(dialog == UpdatePrompt));
    }
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    QSignalSpy downloads(rig.hub.get(), &HubConnection::downloadUpdate);

    // The link drops while the user reads; the loss is noticed while the dialog is open.
    // A question about the link closes itself then, as refused; a notification stays for
    // the user to close. What is still open is answered as a user would.
    bool noticedWhileOpen = false;
    bool closedItself = false;
    QPointer<QWidget> shown;
    // Drops the link from the peer's side and then runs the event loop inside the open dialog
    // until the client signals the loss. Whether the dialog is still visible is read after that,
    // because a dialog that closes itself does so in reaction to the loss.
    auto dropAndWait = [&](QWidget* open) {
        rig.peer.dropConnection();
        noticedWhileOpen = QTest::qWaitFor([&] { return lost.count() > 0; }, 3000);
        closedItself = !open->isVisible();
    };
    ModalAnswerer answer([&](QWidget* modal) {
        shown = modal;
        switch (dialog) {
        case CertificateErrors:
            dropAndWait(modal);
            if (!closedItself)
                ModalAnswerer::pressButton(modal, QStringLiteral("Ignore"));
            break;
        case ChainViewer: {
            // This nested answerer handles the viewer while the press below is blocked. Its drop
            // therefore happens with both dialogs open, one over the other.
            ModalAnswerer viewer([&](QWidget* info) {
                dropAndWait(info);
                // The error dialog beneath goes too.
                closedItself = closedItself && shown && !shown->isVisible();
                if (info->isVisible())
                    static_cast<QDialog*>(info)->accept();
            });
            ModalAnswerer::pressButton(modal, QStringLiteral("certificateChainButton"));
            // When both dialogs have closed themselves, as expected, there is nothing left to
            // press. This branch keeps the test from hanging on a dialog that stayed open, so that
            // the checks below can report it.
            if (shown && shown->isVisible())
                ModalAnswerer::pressButton(shown, QStringLiteral("Ignore"));
            break;
        }
        case UpdatePrompt:
            // No button is pressed afterwards: the prompt is expected to close itself, and the
            // check on shown further down fails if it does not.
            dropAndWait(modal);
            break;
        default:
            dropAndWait(modal);
            ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
            break;
        }
    });
    if (dialog == Notification)
        rig.peer.sendNotify(QStringLiteral("going down"));
    else
        rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    // The QPointer turns null when the dialog object is destroyed, which is more than being
    // hidden. The destruction may take further turns of the event loop, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!shown, 5000);
    QVERIFY(noticedWhileOpen);
    // True for the three questions about the link and false for the notification, which has to
    // wait for its OK.
    QCOMPARE(closedItself, dialog != Notification);
    // Whatever the socket still reports afterwards is not a second loss.
    vutest::spinLoopTurns(20);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(downloads.count(), 0);
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
    // The dead socket is a child of the hub connection until it is deleted, and that may happen
    // later from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->findChildren<QSslSocket*>().size(), 0, 3000);
}

void TestHubDialogs::newLinkBegunWhileUpdatePromptIsOpenIsNotTakenAsAccepted()
{
    HubRig rig;
    rig.peer.helloAck().set_client_version("2.1.0");
    QVERIFY(rig.listen());
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    // Stays false when the handler returns early, so a first loss that was never noticed fails the
    // test below instead of passing as a quiet second link.
    bool secondHelloSent = false;
    // The first link drops while its update is offered, and the user logs in again
    // before the offer's answer is acted on.
    ModalAnswerer answer([&](QWidget*) {
        rig.peer.dropConnection();
        if (!QTest::qWaitFor([&] { return lost.count() == 1; }, 5000))
            return;
        // From here on the peer leaves a hello unanswered. The second link then stays in
        // HelloSent, and any step beyond that could only come from the first link's
        // acknowledgement.
        rig.peer.setAnswerHello(false);
        rig.hub->startConnection(true);
        // The count is two because the spy has been recording since before the first link, whose
        // hello was the first.
        secondHelloSent = QTest::qWaitFor([&] { return hello.count() == 2; }, 10000);
    });
    rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QVERIFY(secondHelloSent);
    // The old acknowledgement does not admit the new link, which has not been answered.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    // The prompt has closed and its caller has resumed with the old link's acknowledgement in
    // hand. Connected would mean that it was applied to the new link, and a second loss that the
    // new link was torn down for the old one's refusal.
    QCOMPARE(rig.hub->state(), HubConnection::HelloSent);
    QCOMPARE(rig.peer.controlsWith(1002).size(), 0);
    QCOMPARE(lost.count(), 1);
}

void TestHubDialogs::hubConnectionDeletedWhileNotificationIsOpen()
{
    HubRig rig;
    QVERIFY(rig.connectHub(false));
    // Both QPointers only observe. They do not keep the hub connection or its socket alive, and
    // they read as null once those objects are destroyed.
    QPointer<HubConnection> hub = rig.hub.get();
    const QPointer<QSslSocket> socket = rig.clientSocket();
    QVERIFY(socket);
    QSignalSpy gone(&rig.peer, &PeerHub::clientDisconnected);
    bool boxOutlivedTheHub = false;
    // Whatever owns the hub connection may end while the user reads the notice. The notice
    // is shown from the event loop, not inside the socket's signal: the socket goes with
    // the hub connection at once, and the box stays until the user closes it.
    ModalAnswerer answer([&](QWidget* box) {
        rig.hub.reset();
        // A few turns of the event loop give deletions and closings that were put off the chance
        // to happen before the box is looked at.
        vutest::spinLoopTurns(5);
        boxOutlivedTheHub = box->isVisible();
        ModalAnswerer::pressButton(box, QStringLiteral("OK"));
    });
    rig.peer.sendNotify(QStringLiteral("going down"));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    QVERIFY(!hub);
    QVERIFY(boxOutlivedTheHub);
    QTRY_VERIFY_WITH_TIMEOUT(!socket, 5000);
    // The peer sees the link end with it.
    QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), 5000);
}

void TestHubDialogs::hubConnectionDeletedWhileAQuestionIsOpen_data()
{
    QTest::addColumn<int>("question");
    // As in the table for dropped links, these numbers follow the order of the enum in the test.
    QTest::newRow("the certificate errors") << 0;
    QTest::newRow("the certificate chain over them") << 1;
    QTest::newRow("an update offered") << 2;
    QTest::newRow("the incompatible client box") << 3;
}

// Whatever owns the hub connection may end while the user answers one of its questions:
// the answer then does nothing, and nothing of the hub connection is used after.
void TestHubDialogs::hubConnectionDeletedWhileAQuestionIsOpen()
{
    QFETCH(int, question);
    enum
    {
        CertificateErrors,
        ChainViewer,
        UpdatePrompt,
        IncompatibleBox
    };
    HubRig rig { question == CertificateErrors ? PeerCertificates::SelfSigned
                     : question == ChainViewer ? PeerCertificates::Chain
                                               : PeerCertificates::CaSigned };
    if (question == UpdatePrompt)
        rig.peer.helloAck().set_client_version("2.1.0");
    if (question == IncompatibleBox)
        rig.peer.helloAck().set_client_incompatible(true);
    // The comparison relies on the enum's order: the two certificate dialogs come before
    // UpdatePrompt, and the two questions that follow the hello acknowledgement come from there
    // on.
    QVERIFY(rig.listen(question >= UpdatePrompt));
    QPointer<HubConnection> hub = rig.hub.get();
    // The spies keep what they recorded after the hub connection is deleted, so their counts can
    // still be read at the end.
    QSignalSpy quits(hub.data(), &HubConnection::quitRequested);
    QSignalSpy downloads(hub.data(), &HubConnection::downloadUpdate);

    // The hub connection goes, then the question is answered as accepting it would be.
    const auto deleteAndAccept = [&](QWidget* open) {
        const QPointer<QWidget> shown = open;
        rig.hub.reset();
        vutest::spinLoopTurns(5);
        // The question may have been closed and deleted together with the hub connection, which is
        // a valid outcome and leaves nothing to answer.
        if (!shown)
            return;
        // A message box is accepted by its OK button, the other dialogs through QDialog::accept().
        // Either way the answer given is the one that would have led somewhere had the hub
        // connection still existed.
        if (auto* box = qobject_cast<QMessageBox*>(shown.data()))
            ModalAnswerer::pressButton(box, QStringLiteral("OK"));
        else
            static_cast<QDialog*>(shown.data())->accept();
    };
    // Declared outside the handler, because the test still asks it for its result after the
    // handler has returned. It stays null in the cases that open no viewer.
    std::unique_ptr<ModalAnswerer> viewer;
    ModalAnswerer answer([&](QWidget* modal) {
        if (question != ChainViewer) {
            deleteAndAccept(modal);
            return;
        }
        const QPointer<QWidget> errors = modal;
        viewer = std::make_unique<ModalAnswerer>(deleteAndAccept);
        ModalAnswerer::pressButton(modal, QStringLiteral("certificateChainButton"));
        // Control comes back here once the viewer has closed, with the hub connection already
        // deleted. The error dialog underneath may be gone as well, so it is accepted only if it
        // still exists.
        if (errors)
            static_cast<QDialog*>(errors.data())->accept();
    });
    rig.hub->startConnection(true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    if (viewer)
        QTRY_VERIFY_WITH_TIMEOUT(viewer->answered(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    QVERIFY(!hub);
    // Further turns of the event loop bring out any reaction that the answer may have left queued,
    // before the counts are checked to be zero.
    vutest::spinLoopTurns(10);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(downloads.count(), 0);
    QVERIFY(!takeQuitRequest());
}

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT macro has
// to be included after it.
VU_TEST_MAIN(TestHubDialogs)
#include "tst_hubdialogs.moc"
