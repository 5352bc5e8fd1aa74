/*
 * Checks the log-in and session states of MainConnection without a HubConnection. Tests that need
 * the whole exchange use a MenuRig, whose scripted server answers the connection and records each
 * envelope by field number; tests of a single message or state change use a bare MainConnection
 * and call it directly. Signal spies give the client's side, to be compared with what the server
 * received. Server answers and spies are set up before startConnection(), because the first state
 * change is emitted inside that call. BusyMouse and SettingsManager are singletons shared by the
 * tests, so they are put into a known state first.
 */
#include "MenuRig.h"

#include "base/BusyMouse.h"
#include "connection/MenuItem.h"
#include "connection/ProtocolUtil.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

using State = MainConnection::State;

namespace {

QByteArray bytesOf(const Menu::Envelope& envelope)
{
    QByteArray data;
    Protocol::serialize(envelope, data);
    return data;
}

// Calls processMessage() directly, so its effects can be checked on the next line with no event
// loop. The local byte array keeps the buffer alive for the length of the call.
void feed(MainConnection& connection, const Menu::Envelope& envelope)
{
    const QByteArray data = bytesOf(envelope);
    connection.processMessage(data.constData(), data.size());
}

// Takes the first argument of each recorded emission, in order of emission, so a whole run of
// states can be compared with one list. It fits only spies on signals whose first argument is a
// State.
QList<State> statesOf(const QSignalSpy& spy)
{
    QList<State> states;
    for (const QList<QVariant>& args : spy)
        states.append(args.at(0).value<State>());
    return states;
}

// Deletes every menu tree handed over, as the main window would take it.
void adoptMenus(MainConnection& connection, QObject* context)
{
    // The receiver of menuReceived owns the tree, so a test that reaches a menu without this
    // connection would leak it. The context object ends the connection when it is destroyed.
    QObject::connect(&connection, &MainConnection::menuReceived, context, [](MenuItem* root) { delete root; });
}

} // namespace

// A slot ending in _data fills the table for the test of the same name, which QtTest then runs
// once per row. QFETCH finds its values by column name and type, so both must match the
// addColumn() calls.
class TestMenuLogin : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a wait-cursor entry left behind by one cannot
    // decide isBusy() in the next.
    void init() { BusyMouse::instance()->p_reset(); }

    void logInIsCheckedFieldByField();
    void defaultReleaseChosenWithoutChooser();
    void authenticationRefused_data();
    void authenticationRefused();
    void unknownOrAbsentAuthStatus_data();
    void unknownOrAbsentAuthStatus();
    void passwordMustChange();
    void statusMessages_data();
    void statusMessages();
    void lostConnectionComesBackWithSameRelease();
    void setReleaseRefusedOutsideTheChoice_data();
    void setReleaseRefusedOutsideTheChoice();
    void emptyReleaseListIsOffered();
    void payloadsHandledInFieldOrder();
    void unchangedStateEmitsNothing();
    void undispatchableInput();
    void destroyConnectionWaitsForTheHub();
    void historyFileFollowsTheUser();
};

// Walks through a complete log-in. Nothing here answers the release list, so the session stops at
// ChoosingRelease and the test makes the choice itself; that allows the state to be examined
// before and after it.
void TestMenuLogin::logInIsCheckedFieldByField()
{
    MenuRig rig;
    adoptMenus(rig.connection, this);
    QSignalSpy states(&rig.connection, &MainConnection::stateChanged);
    QSignalSpy confirmed(&rig.connection, &MainConnection::usernameConfirmed);
    QSignalSpy releases(&rig.connection, &MainConnection::releaseListRcvd);
    QSignalSpy connected(&rig.connection, &MainConnection::connected);
    QSignalSpy connecting(&rig.connection, &MainConnection::connecting);
    QSignalSpy authenticating(&rig.connection, &MainConnection::authenticating);
    QSignalSpy requests(&rig.connection, &MainConnection::requestConnectionState);

    // While it connects the session shows the wait cursor.
    rig.connection.startConnection();
    QCOMPARE(rig.connection.state(), MainConnection::Connecting);
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toBool(), true);

    QVERIFY(rig.waitForState(MainConnection::ChoosingRelease));
    QCOMPARE(releases.count(), 1);
    const auto list = releases.at(0).at(0).value<MainConnection::ReleaseList>();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).key, QStringLiteral("r1"));
    QCOMPARE(list.at(0).title, QStringLiteral("Live"));
    QCOMPARE(list.at(1).key, QStringLiteral("r2"));
    QCOMPARE(list.at(1).title, QStringLiteral("Test"));
    // The session is now waiting for the user, so the wait cursor has to be gone although the
    // log-in is not finished.
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));

    rig.connection.setRelease(list.at(1));
    // setRelease() changes the state within the call. The envelopes that follow it reach the
    // server later, so the test waits until all seven are there.
    QCOMPARE(rig.connection.state(), MainConnection::Connected);
    QCOMPARE(rig.connection.currentRelease().key, QStringLiteral("r2"));
    QCOMPARE(rig.connection.currentRelease().title, QStringLiteral("Test"));
    QVERIFY(rig.waitForReceived(7));

    // Each state appears once and in this order; a repeated or skipped step would change the list.
    QCOMPARE(
        statesOf(states),
        (QList<State> { MainConnection::Connecting, MainConnection::Authenticating, MainConnection::WaitingForReleases,
                        MainConnection::ChoosingRelease, MainConnection::Connected }));
    QCOMPARE(connecting.count(), 1);
    QCOMPARE(authenticating.count(), 1);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("tester"));

    // Handshake, authenticate, release request, release, menu, printers, client port.
    QCOMPARE(rig.server.receivedFields(), (QList<int> { 1, 2001, 2002, 2008, 2004, 2012, 5 }));
    const QList<Menu::Envelope> sent = rig.server.received();
    const Menu::Handshake& handshake = sent.at(0).handshake();
    QCOMPARE(handshake.version(), std::string("1.9.0-285"));
    QVERIFY(handshake.has_port());
    QCOMPARE(handshake.port(), 5123);
    QCOMPARE(handshake.local_address(), std::string("10.0.0.2"));
    QCOMPARE(handshake.public_address(), std::string("203.0.113.9"));
    const Menu::Authenticate& auth = sent.at(1).authenticate();
    QCOMPARE(auth.username(), std::string("tester"));
    QCOMPARE(auth.password(), std::string("secret"));
    // The has_ checks tell an absent field from an empty one. No history file name is known at a
    // first log-in, so the field must be left out altogether.
    QVERIFY(!auth.has_history_file());
    QVERIFY(!auth.has_changing_password());
    QVERIFY(sent.at(2).has_releasedatarequest());
    QCOMPARE(sent.at(3).setrelease().release(), std::string("r2"));
    QCOMPARE(sent.at(4).menudatarequest().menupath(), std::string("/"));
    QVERIFY(sent.at(5).has_printerdatarequest());
    QVERIFY(rig.server.violations().isEmpty());
}

void TestMenuLogin::defaultReleaseChosenWithoutChooser()
{
    // The start-up controller answers the list at once with the stored default: the
    // choice is made inside the signal, while the session waits for it.
    MenuRig rig;
    adoptMenus(rig.connection, this);
    QSignalSpy connected(&rig.connection, &MainConnection::connected);
    vutest::LogCapture log;
    // Passing a key makes the rig choose that release when the list is offered. This works only if
    // the state is already ChoosingRelease when releaseListRcvd is emitted; otherwise setRelease()
    // would refuse with the "invalid state" warning counted below.
    QVERIFY(rig.logIn(QStringLiteral("r1")));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(rig.connection.currentRelease().key, QStringLiteral("r1"));
    QVERIFY(rig.waitForReceived(7));
    // One message shows that the choice made inside the signal is not sent a second time once the
    // signal returns.
    QCOMPARE(rig.server.countReceived(2008), 1);
    QCOMPARE(rig.server.receivedWith(2008).at(0).setrelease().release(), std::string("r1"));
    QCOMPARE(log.countContaining(QStringLiteral("invalid state")), 0);
    QVERIFY(rig.server.violations().isEmpty());
}

// The status column holds the enumeration number, cast back in the test. The last row has a number
// but no text, so the two must be passed on independently of each other.
void TestMenuLogin::authenticationRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("pamNumber");
    QTest::addColumn<QString>("pamMessage");
    QTest::newRow("FAILED with a PAM number and text") << 1 << 7 << QStringLiteral("Authentication failure");
    QTest::newRow("NOT_AUTHENTICATED") << 2 << 9 << QStringLiteral("User not known");
    QTest::newRow("NOT_ALLOWED with an empty text") << 3 << 13 << QString();
}

// Follows a refusal in three steps: the refusal itself, the closing of the menu connection that it
// causes, and a fresh log-in on the same object. The error must survive the second step and be
// gone after the third.
void TestMenuLogin::authenticationRefused()
{
    QFETCH(int, status);
    QFETCH(int, pamNumber);
    QFETCH(QString, pamMessage);

    MenuRig rig;
    // Differs from the message in each row, so the checks after the closure would notice if this
    // reason replaced the refusal text.
    rig.server.setCloseReason(QStringLiteral("closed by request"));
    rig.server.setAuthAnswers({ { static_cast<Menu::AuthStatus_Status>(status), pamNumber, pamMessage } });
    QSignalSpy failed(&rig.connection, &MainConnection::authenticationFailed);
    QSignalSpy confirmed(&rig.connection, &MainConnection::usernameConfirmed);
    QSignalSpy requests(&rig.connection, &MainConnection::requestConnectionState);
    QSignalSpy connectionFailed(&rig.connection, &MainConnection::connectionFailed);
    QSignalSpy disconnected(&rig.connection, &MainConnection::disconnected);
    vutest::LogCapture log;

    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::AuthenticationFailed));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), pamNumber);
    QCOMPARE(failed.at(0).at(1).toString(), pamMessage);
    QCOMPARE(rig.connection.errorNumber(), pamNumber);
    QCOMPARE(rig.connection.errorText(), pamMessage);
    // For the first row the line reads: MC: Auth failed. PAM error: 7 "Authentication failure".
    // With an empty text the quotes stay, with nothing between them.
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("MC: Auth failed. PAM error: %1 \"%2\"").arg(pamNumber).arg(pamMessage)));
    // The user name counts as confirmed only when the server has accepted it.
    QCOMPARE(confirmed.count(), 0);
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));

    // The session asks for the menu connection to be closed; the closure that follows
    // leaves the refusal in place for the log-in dialog.
    QTRY_COMPARE(requests.count(), 2);
    QCOMPARE(requests.at(1).at(0).toBool(), false);
    // Waiting for this log line makes sure the closure has been handled. Without it the checks
    // below could pass simply because nothing had happened yet.
    QTRY_VERIFY(log.countContaining(QStringLiteral("MC: menuDisconnected:")) == 1);
    QCOMPARE(rig.connection.state(), MainConnection::AuthenticationFailed);
    QCOMPARE(rig.connection.errorText(), pamMessage);
    QCOMPARE(rig.connection.errorNumber(), pamNumber);
    // A closure that follows a refusal is not reported as a lost connection, so the user sees one
    // error and not two.
    QCOMPARE(connectionFailed.count(), 0);
    QCOMPARE(disconnected.count(), 0);
    QCOMPARE(rig.server.countReceived(2002), 0);

    // The next log-in starts afresh.
    rig.server.setAuthAnswers({ { Menu::AuthStatus_Status_SUCCESS, 0, QString() } });
    // Uses the same connection object on purpose: the number and text of the refusal must be
    // cleared by the new log-in.
    QVERIFY(rig.logIn());
    QCOMPARE(rig.connection.errorText(), QString());
    QCOMPARE(rig.connection.errorNumber(), 0);
    QVERIFY(rig.server.violations().isEmpty());
}

// The messages are given as raw bytes because the generated setters are not meant for numbers
// outside the enumeration. The explicit lengths matter too: without one, the zero byte that ends
// the first payload would be taken as the end of the string.
void TestMenuLogin::unknownOrAbsentAuthStatus_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("refused");
    // Envelope field 1002 (length-delimited), then the AuthStatus bytes.
    QTest::newRow("an authstatus with no fields is SUCCESS") << QByteArray("\xd2\x3e\x00", 3) << false;
    QTest::newRow("a status number outside the enumeration is a refusal")
        << QByteArray("\xd2\x3e\x02\x08\x09", 5) << true;
    QTest::newRow("an unknown status with a PAM number is refused with that number")
        << QByteArray("\xd2\x3e\x04\x08\x09\x10\x05", 7) << true;
}

// Feeds one status message to a bare connection that was never started. An absent status reads as
// the default, SUCCESS, while an unknown number must not let the user in.
void TestMenuLogin::unknownOrAbsentAuthStatus()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, refused);

    MainConnection connection;
    // The settings singleton is shared by the whole test program, so its main connection is set to
    // null here and not left at what an earlier test gave it.
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy sent(&connection, &MainConnection::messageReady);
    QSignalSpy failed(&connection, &MainConnection::authenticationFailed);
    QSignalSpy requests(&connection, &MainConnection::requestConnectionState);
    QSignalSpy confirmed(&connection, &MainConnection::usernameConfirmed);
    connection.processMessage(payload.constData(), payload.size());

    if (!refused) {
        QCOMPARE(connection.state(), MainConnection::WaitingForReleases);
        QCOMPARE(confirmed.count(), 1);
        // Acceptance causes exactly one outgoing message, and parsing it back shows that it is the
        // request for the release list.
        QCOMPARE(sent.count(), 1);
        Menu::Envelope envelope;
        const QByteArray bytes = sent.at(0).at(0).toByteArray();
        QVERIFY(envelope.ParseFromArray(bytes.constData(), bytes.size()));
        QVERIFY(envelope.has_releasedatarequest());
        return;
    }
    QCOMPARE(connection.state(), MainConnection::AuthenticationFailed);
    QCOMPARE(failed.count(), 1);
    // The payload length tells the two refusals apart: the 5-byte row has no PAM number and yields
    // 0, the 7-byte row carries 5.
    QCOMPARE(failed.at(0).at(0).toInt(), payload.size() > 5 ? 5 : 0);
    QCOMPARE(confirmed.count(), 0);
    QCOMPARE(sent.count(), 0);
    // The connection was not started here, so the first and sole request is the one to close,
    // unlike in authenticationRefused(), where it is the second.
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toBool(), false);
}

// setPassword() acts in two ways, depending on the state. While the session waits for a new
// password it resumes the log-in; at other times it stores the password for later. Both are
// checked on one connection.
void TestMenuLogin::passwordMustChange()
{
    MenuRig rig;
    adoptMenus(rig.connection, this);
    // The answers are used one per authentication: the first for the initial log-in, the second
    // for the one after the dropped connection. Changing the password uses none.
    rig.server.setAuthAnswers({ { Menu::AuthStatus_Status_NEED_PASSWORD_CHANGE, 0, QString() },
                                { Menu::AuthStatus_Status_SUCCESS, 0, QString() } });
    QSignalSpy needs(&rig.connection, &MainConnection::passwordNeedsChanged);
    QSignalSpy confirmed(&rig.connection, &MainConnection::usernameConfirmed);
    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::PasswordMustChange));
    QCOMPARE(needs.count(), 1);
    // The old password was accepted, so the name is confirmed even though the log-in cannot go on
    // yet.
    QCOMPARE(confirmed.count(), 1);
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("mainConnection")));
    // Number of envelopes so far, which is also the index of the next one. With the handshake and
    // the authentication received it is 2, and the release request must then appear at index 2.
    const int before = rig.server.received().size();

    // The change travels through the hub; then the same menu connection goes on, with
    // no second handshake or authentication.
    QObject chooser;
    // Picks the first release offered. The chooser object is the context, so the lambda and its
    // reference to rig go away when the chooser is destroyed, which happens before rig is.
    connect(&rig.connection, &MainConnection::releaseListRcvd, &chooser,
            [&rig](const MainConnection::ReleaseList& list) { rig.connection.setRelease(list.at(0)); });
    rig.connection.setPassword(QStringLiteral("n3w-secret"));
    QCOMPARE(rig.connection.state(), MainConnection::WaitingForReleases);
    // Checked without waiting: the release request is sent within setPassword() and has already
    // reached the scripted server.
    QCOMPARE(rig.server.received().size(), before + 1);
    QCOMPARE(rig.server.receivedFields().at(before), 2002);
    QVERIFY(rig.waitForState(MainConnection::Connected));
    QCOMPARE(rig.server.countReceived(1), 1);
    QCOMPARE(rig.server.countReceived(2001), 1);

    // Outside that state a new password is only kept, for the next log-in.
    rig.connection.setPassword(QStringLiteral("third"));
    QCOMPARE(rig.connection.state(), MainConnection::Connected);
    QCOMPARE(rig.connection.password(), QStringLiteral("third"));
    rig.server.dropConnection(QStringLiteral("gone"));
    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::Connected));
    // The server's record was not cleared, so the first log-in is still in it and the new password
    // is in the last entry.
    QCOMPARE(rig.server.receivedWith(2001).last().authenticate().password(), std::string("third"));
    // One release request followed the password change, the other the second log-in.
    QCOMPARE(rig.server.countReceived(2002), 2);
    QVERIFY(rig.server.violations().isEmpty());
}

// The type column is also the value expected back. In the last row no type is sent, yet 0 is
// expected, which is FATAL, and so that message closes the connection as well.
void TestMenuLogin::statusMessages_data()
{
    QTest::addColumn<bool>("typeSet");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("closes");
    QTest::newRow("FATAL is passed on and closes the menu connection") << true << 0 << true;
    QTest::newRow("WARNING is only passed on") << true << 1 << false;
    QTest::newRow("DEBUG is only passed on") << true << 2 << false;
    QTest::newRow("a message without a type reads as FATAL") << false << 0 << true;
}

void TestMenuLogin::statusMessages()
{
    QFETCH(bool, typeSet);
    QFETCH(int, type);
    QFETCH(bool, closes);

    MenuRig rig;
    adoptMenus(rig.connection, this);
    QVERIFY(rig.logIn());
    // Set apart from the message text, so that the checks at the end show which of the two became
    // the error text.
    rig.server.setCloseReason(QStringLiteral("Menu server closed the session"));
    QSignalSpy messages(&rig.connection, &MainConnection::statusMessage);
    QSignalSpy requests(&rig.connection, &MainConnection::requestConnectionState);
    QSignalSpy failed(&rig.connection, &MainConnection::connectionFailed);
    vutest::LogCapture log;

    Menu::Envelope envelope;
    if (typeSet)
        envelope.mutable_statusmessage()->set_type(static_cast<Menu::StatusMessage_Type>(type));
    // The last byte is a single Latin-1 character and would not be valid UTF-8 on its own. The
    // text expected below shows that the client reads such messages as Latin-1.
    envelope.mutable_statusmessage()->set_message("Server going down \xe9");
    rig.server.sendEnvelope(envelope);
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<Menu::StatusMessage_Type>(), static_cast<Menu::StatusMessage_Type>(type));
    QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("Server going down \u00e9"));

    const QString fatalLine = QStringLiteral("Status message indicates FATAL. Destroying the connection");
    if (!closes) {
        // No waiting is needed to show that nothing was asked: the fatal rows find their request
        // as soon as the message has been passed on.
        QCOMPARE(requests.count(), 0);
        QVERIFY(!log.contains(QtWarningMsg, fatalLine));
        QCOMPARE(rig.connection.state(), MainConnection::Connected);
        return;
    }
    QVERIFY(log.contains(QtWarningMsg, fatalLine));
    // The spy was created after the log-in, so the request to open is not in it and the request to
    // close is the first entry.
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toBool(), false);
    // The hub's report of the closed connection then gives its reason.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Menu server closed the session"));
    QCOMPARE(rig.connection.state(), MainConnection::Disconnected);
    QCOMPARE(rig.connection.errorText(), QStringLiteral("Menu server closed the session"));
}

// Loses an established session and starts it again. The connection must repeat the full exchange
// from the handshake on, with the credentials and the release it kept, and without asking the
// user.
void TestMenuLogin::lostConnectionComesBackWithSameRelease()
{
    MenuRig rig;
    adoptMenus(rig.connection, this);
    QVERIFY(rig.logIn(QStringLiteral("r2")));
    QVERIFY(rig.waitForReceived(7));
    // Lets the second session be compared with a complete list of seven fields from its beginning.
    rig.server.clearReceived();

    QSignalSpy releases(&rig.connection, &MainConnection::releaseListRcvd);
    QSignalSpy errorText(&rig.connection, &MainConnection::errorTextChanged);
    QSignalSpy failed(&rig.connection, &MainConnection::connectionFailed);
    QSignalSpy disconnected(&rig.connection, &MainConnection::disconnected);
    QSignalSpy connecting(&rig.connection, &MainConnection::connecting);
    QSignalSpy connected(&rig.connection, &MainConnection::connected);

    // The server no longer offers the release chosen before: it is set again all the same.
    rig.server.setReleases({ { QStringLiteral("r1"), QStringLiteral("Live") } });
    rig.server.dropConnection(QStringLiteral("Menu server restarted"));
    // dropConnection() takes effect within the call, so the state and the four signals can be
    // checked straight away.
    QCOMPARE(rig.connection.state(), MainConnection::Disconnected);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(errorText.count(), 1);
    QCOMPARE(errorText.at(0).at(0).toString(), QStringLiteral("Menu server restarted"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Menu server restarted"));
    // A lost connection brings a text but no PAM number, so the number stays 0.
    QCOMPARE(rig.connection.errorNumber(), 0);

    // The hub link starts the session again after its delay.
    rig.connection.startConnection();
    QCOMPARE(connecting.count(), 1);
    QVERIFY(rig.waitForState(MainConnection::Connected));
    QVERIFY(rig.waitForReceived(7));
    // Had the list been offered, the user would have had to choose again. The "r2" found in the
    // server's record therefore comes from the connection's own memory, as the server now offers
    // just "r1".
    QCOMPARE(releases.count(), 0);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(rig.server.receivedFields(), (QList<int> { 1, 2001, 2002, 2008, 2004, 2012, 5 }));
    QCOMPARE(rig.server.receivedWith(2008).at(0).setrelease().release(), std::string("r2"));
    QCOMPARE(rig.server.receivedWith(2001).at(0).authenticate().username(), std::string("tester"));
    QCOMPARE(rig.server.receivedWith(2001).at(0).authenticate().password(), std::string("secret"));
    QCOMPARE(rig.connection.currentRelease().key, QStringLiteral("r2"));
    // clearReceived() does not reset this count, so it covers the session before the drop and the
    // one after it.
    QCOMPARE(rig.server.sessionCount(), 2);
    QVERIFY(rig.server.violations().isEmpty());
}

void TestMenuLogin::setReleaseRefusedOutsideTheChoice_data()
{
    QTest::addColumn<bool>("dropWhileChoosing");
    QTest::newRow("the link dropped while the chooser was open") << true;
    QTest::newRow("a second choice once connected") << false;
}

// A release may be set only while the session is in ChoosingRelease. The two rows call
// setRelease() too late, once when disconnected and once when connected; it must then log a
// warning and change nothing.
void TestMenuLogin::setReleaseRefusedOutsideTheChoice()
{
    QFETCH(bool, dropWhileChoosing);
    MenuRig rig;
    adoptMenus(rig.connection, this);
    MainConnection::ReleaseDescriptor chosen;
    if (dropWhileChoosing) {
        rig.connection.startConnection();
        QVERIFY(rig.waitForState(MainConnection::ChoosingRelease));
        rig.server.dropConnection(QStringLiteral("lost"));
        chosen = { QStringLiteral("r1"), QStringLiteral("Live") };
    } else {
        QVERIFY(rig.logIn(QStringLiteral("r2")));
        chosen = { QStringLiteral("r1"), QStringLiteral("Live") };
    }
    // Three envelopes precede the choice: handshake, authentication and release request. A full
    // log-in sends seven. Waiting for them keeps late log-in traffic out of the spies created
    // below.
    QVERIFY(rig.waitForReceived(dropWhileChoosing ? 3 : 7));
    const State before = rig.connection.state();
    const QString keyBefore = rig.connection.currentRelease().key;
    QSignalSpy connected(&rig.connection, &MainConnection::connected);
    QSignalSpy sent(&rig.connection, &MainConnection::messageReady);
    vutest::LogCapture log;

    rig.connection.setRelease(chosen);

    // The warning holds the state as a number, taken before the call, so the text differs between
    // the two rows.
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("MainConnection::setRelease() - invalid state: %1").arg(int(before))));
    QCOMPARE(rig.connection.state(), before);
    // In the connected case this must still be "r2", although "r1" was asked for.
    QCOMPARE(rig.connection.currentRelease().key, keyBefore);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(connected.count(), 0);
}

// With no releases the session still enters ChoosingRelease and emits the signal with an empty
// list. It does not choose, fail or skip the step by itself, so receivers of the list must not
// assume a first entry.
void TestMenuLogin::emptyReleaseListIsOffered()
{
    MenuRig rig;
    rig.server.setReleases({});
    QSignalSpy releases(&rig.connection, &MainConnection::releaseListRcvd);
    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::ChoosingRelease));
    QCOMPARE(releases.count(), 1);
    QVERIFY(releases.at(0).at(0).value<MainConnection::ReleaseList>().isEmpty());
}

void TestMenuLogin::payloadsHandledInFieldOrder()
{
    // The release list (1001) of an envelope is handled before its log-in status (1002).
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy states(&connection, &MainConnection::stateChanged);
    QSignalSpy releases(&connection, &MainConnection::releaseListRcvd);
    Menu::Envelope envelope;
    // The status is filled in before the release list on purpose. The order of the setter calls
    // has no effect on how the envelope is handled; the field numbers decide.
    envelope.mutable_authstatus()->set_status(Menu::AuthStatus_Status_SUCCESS);
    Menu::ReleaseList_Release* release = envelope.mutable_releaselist()->add_release();
    release->set_key("k");
    release->set_title("T");
    feed(connection, envelope);
    QCOMPARE(releases.count(), 1);
    // The list leads to ChoosingRelease first, then the status moves the session to
    // WaitingForReleases, where it ends. Handling the two the other way round would reverse this
    // list.
    QCOMPARE(statesOf(states), (QList<State> { MainConnection::ChoosingRelease, MainConnection::WaitingForReleases }));
}

// Entering the state the session is already in must have no side effects: no signals, and no
// extension of the wait cursor's time limit.
void TestMenuLogin::unchangedStateEmitsNothing()
{
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    qint64 now = 1000000;
    // A clock held by the test makes the deadline exact. The lambda refers to the local variable,
    // so it has to be replaced at the end, before that variable is gone.
    BusyMouse::instance()->setClock([&now] { return now; });
    connection.setNewState(MainConnection::Connecting);
    // The limit is 8000 ms after entry: 1000000 + 8000 = 1008000.
    QCOMPARE(BusyMouse::instance()->deadline(QStringLiteral("mainConnection")), now + 8000);
    QSignalSpy states(&connection, &MainConnection::stateChanged);
    QSignalSpy connecting(&connection, &MainConnection::connecting);
    now += 500; // a renewed cursor limit would move
    connection.setNewState(MainConnection::Connecting);
    QCOMPARE(states.count(), 0);
    QCOMPARE(connecting.count(), 0);
    // The clock now reads 1000500, so a renewed limit would be 1008500. The expected value is
    // still the first one, 1008000.
    QCOMPARE(BusyMouse::instance()->deadline(QStringLiteral("mainConnection")), now - 500 + 8000);
    BusyMouse::instance()->setClock({});
}

// Input that cannot be parsed, or that has no handler, ends in a log line. It must not change the
// state or send anything.
void TestMenuLogin::undispatchableInput()
{
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    QSignalSpy states(&connection, &MainConnection::stateChanged);
    QSignalSpy sent(&connection, &MainConnection::messageReady);
    vutest::LogCapture log;

    const QByteArray garbage("\xff\xff\xff\xff", 4);
    connection.processMessage(garbage.constData(), garbage.size());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("MainConnection::processMessage() - Unable to parse envelope")));

    // One envelope with three payloads shows that a payload without a handler does not stop the
    // others from being looked at.
    Menu::Envelope envelope;
    envelope.mutable_shutdown();
    envelope.mutable_echomessage()->set_text("ping");
    envelope.mutable_handshake()->set_version("server");
    feed(connection, envelope);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("MC: Menu message received message type: \"handshake\"")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("MC: No message handler found for \"shutdown\"")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("MC: No message handler found for \"echomessage\"")));
    // Two warnings for three payloads: the handshake does have a handler, which neither changes
    // the state nor answers.
    QCOMPARE(log.countContaining(QStringLiteral("No message handler found for")), 2);
    QCOMPARE(states.count(), 0);
    QCOMPARE(sent.count(), 0);
}

void TestMenuLogin::destroyConnectionWaitsForTheHub()
{
    MenuRig rig;
    adoptMenus(rig.connection, this);
    QVERIFY(rig.logIn());
    QSignalSpy requests(&rig.connection, &MainConnection::requestConnectionState);
    // This call only asks for the closure. The state stays Connected until the closure is reported
    // back, so callers cannot rely on being disconnected when it returns.
    rig.connection.destroyConnection();
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toBool(), false);
    QCOMPARE(rig.connection.state(), MainConnection::Connected);
    QVERIFY(rig.waitForState(MainConnection::Disconnected));
}

// Covers what the connection remembers about a user over three sessions on one object. The history
// file name and the release are kept while the user name stays the same and forgotten when it
// changes.
void TestMenuLogin::historyFileFollowsTheUser()
{
    MenuRig rig;
    adoptMenus(rig.connection, this);
    rig.server.setHistoryFileName(QStringLiteral("/home/tester/.menuhist"));
    QVERIFY(rig.logIn());
    QTRY_COMPARE(rig.connection.historyFile(), QStringLiteral("/home/tester/.menuhist"));
    // The server tells the name during the session, so the first authentication could not contain
    // it yet.
    QVERIFY(!rig.server.receivedWith(2001).at(0).authenticate().has_history_file());

    // The same user again (a reconnection or a new log-in): the name goes back.
    rig.server.setHistoryFileName(QString());
    rig.server.dropConnection(QStringLiteral("lost"));
    // Setting the same user name again must not clear the stored history file, even though the
    // credentials are given anew.
    rig.connection.setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::Connected));
    // The record is not cleared between sessions, so the index is the session: 0 for the first
    // log-in, 1 for this one, 2 for the other user.
    QCOMPARE(rig.server.receivedWith(2001).at(1).authenticate().history_file(), std::string("/home/tester/.menuhist"));

    // Another user must not be handed the first user's history, nor their release: the
    // release is chosen afresh.
    rig.server.dropConnection(QStringLiteral("lost"));
    rig.connection.setCredentials(QStringLiteral("other"), QStringLiteral("pw"));
    // The name is dropped as soon as the credentials change, not at the next log-in.
    QCOMPARE(rig.connection.historyFile(), QString());
    QSignalSpy offered(&rig.connection, &MainConnection::releaseListRcvd);
    QObject chooser;
    // A choice has to be made here, since the new user has no remembered release and the session
    // would otherwise stay in ChoosingRelease.
    connect(&rig.connection, &MainConnection::releaseListRcvd, &chooser,
            [&rig](const MainConnection::ReleaseList& list) { rig.connection.setRelease(list.first()); });
    rig.connection.startConnection();
    QVERIFY(rig.waitForState(MainConnection::Connected));
    // The list is offered once, whereas a reconnection of the same user does not offer it at all.
    QCOMPARE(offered.count(), 1);
    QCOMPARE(rig.server.receivedWith(2001).at(2).authenticate().username(), std::string("other"));
    QVERIFY(!rig.server.receivedWith(2001).at(2).authenticate().has_history_file());
}

VU_TEST_MAIN(TestMenuLogin)
#include "tst_menulogin.moc"
