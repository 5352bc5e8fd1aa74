/*
 * Key presses on a form page are either sent to the server as a generic response, taken by the
 * page, or left to the focused widget, depending on the keyboard mode the server last set. The
 * tests drive a session through SessionRig: open it, show a screen, receive envelopes, then press
 * keys and read the responses. The screen has to be shown first, as it gives the page its current
 * field. The last tests cover focus after that field is gone and the refusal to close.
 */
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"

#include "SessionRig.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vutest;

namespace {

// Takes a plain int, so that tests can also send modes the page has no behaviour for, such as -1
// or 1000000.
Pb::UIEnvelope keyboardMode(int mode)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_keyboard_mode()->set_mode(mode);
    return envelope;
}

} // namespace

class TestKeyRouting : public QObject
{
    Q_OBJECT
private slots:
    void keysByMode_data();
    void keysByMode();
    void detachCombinationSendsNothing_data();
    void detachCombinationSendsNothing();
    void redundantModeIsLogged();
    void activationAfterTheFieldDiedFocusesTheRingMenu();
    void closeIsRefused();
};

// Each row: the mode, the key pressed on the page (with a current field or not), and the
// generic responses' key codes that must follow, or none when the key passes on.
void TestKeyRouting::keysByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("consumed");
    const int none = int(Qt::NoModifier);
    // A letter goes out as the code of its capital, 65 for A, with or without Shift.
    QTest::newRow("character mode: a sends 65") << 1 << false << int(Qt::Key_A) << none << 65 << true;
    QTest::newRow("character mode: Shift+a sends 65")
        << 1 << false << int(Qt::Key_A) << int(Qt::ShiftModifier) << 65 << true;
    QTest::newRow("character mode: Esc sends 2000") << 1 << false << int(Qt::Key_Escape) << none << 2000 << true;
    QTest::newRow("character mode: Left sends 2007") << 1 << false << int(Qt::Key_Left) << none << 2007 << true;
    QTest::newRow("character mode: F2 passes") << 1 << false << int(Qt::Key_F2) << none << 0 << false;
    QTest::newRow("ring-menu mode: Esc passes") << 0 << false << int(Qt::Key_Escape) << none << 0 << false;
    QTest::newRow("ring-menu mode: a menu letter is the menu's")
        << 0 << false << int(Qt::Key_Q) << none << int('Q') << true;
    QTest::newRow("field mode without a field: Up sends 2005") << 2 << false << int(Qt::Key_Up) << none << 2005 << true;
    QTest::newRow("field mode with a field: a letter is the field's")
        << 2 << true << int(Qt::Key_B) << none << 0 << false;
    QTest::newRow("field mode with a field: Left stays in the field")
        << 2 << true << int(Qt::Key_Left) << none << 0 << false;
    // Modes beyond 0 to 2 are stored but route nothing, even Esc, which mode 1 sends as 2000.
    QTest::newRow("mode 3 takes nothing") << 3 << false << int(Qt::Key_Escape) << none << 0 << false;
    QTest::newRow("a negative mode takes nothing") << -1 << false << int(Qt::Key_Escape) << none << 0 << false;
    QTest::newRow("a large mode takes nothing") << 1000000 << false << int(Qt::Key_Escape) << none << 0 << false;
}

void TestKeyRouting::keysByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, withField);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, sent);
    QFETCH(bool, consumed);

    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    // Showing the screen makes a field current. Rows that want none send a deactivate envelope,
    // before the mode is set.
    if (!withField) {
        Pb::UIEnvelope deactivate;
        deactivate.mutable_deactivate();
        rig.receive(5, deactivate);
    }
    rig.receive(5, keyboardMode(mode));
    ClassicApplicationWidget* page = rig.page(session);
    // Any mode is stored as it came.
    QCOMPARE(int(page->keyboardMode()), mode);
    // Confirms the starting state, so that a row does not pass or fail for want of the field it
    // describes.
    QCOMPARE(bool(page->currentField()), withField);

    // The text is a small "a" even in the Shift row, so the expected 65 cannot be the code of the
    // text itself, which is 97.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                    key == Qt::Key_A ? QStringLiteral("a") : QString());
    QCOMPARE(page->processKeyPress(page, &event), consumed);
    const QList<Pb::UIEnvelope> responses = rig.responses(5);
    // A sent value of 0 stands for no response at all. The test ends here, because first() below
    // needs a list that is not empty.
    if (sent == 0) {
        QVERIFY(responses.isEmpty());
        return;
    }
    QCOMPARE(responses.size(), 1);
    const Pb::GenericResponse& response = responses.first().generic_response();
    QCOMPARE(int(response.command()), 1);
    QCOMPARE(response.key_code(), sent);
    // In character mode the key is not tied to a field, so the response must leave the field out.
    if (mode == 1)
        QVERIFY(!response.has_field_id());
}

void TestKeyRouting::detachCombinationSendsNothing_data()
{
    QTest::addColumn<int>("mode");
    // The mode is part of the row name, so a failure shows which one it was.
    for (int mode : { 0, 1, 2 })
        QTest::addRow("mode %d", mode) << mode;
}

void TestKeyRouting::detachCombinationSendsNothing()
{
    QFETCH(int, mode);
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    rig.receive(5, keyboardMode(mode));
    ClassicApplicationWidget* page = rig.page(session);
    // The spy is connected before the click, since it records only signals sent after it was made.
    QSignalSpy detach(page, &TaskPageWidget::detachClicked);
    QTest::keyClick(page, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(detach.size(), 1);
    QVERIFY(rig.responses(5).isEmpty());

    // A solo page routes the combination like any other key.
    ApplicationConnection* solo = rig.open(6, true);
    rig.showScreen(6);
    // Mode 1 sends letters to the server, so here the same combination must arrive as a plain D,
    // code 68, with no detach signal.
    rig.receive(6, keyboardMode(1));
    QSignalSpy soloDetach(rig.page(solo), &TaskPageWidget::detachClicked);
    QTest::keyClick(rig.page(solo), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(soloDetach.size(), 0);
    QCOMPARE(rig.responses(6).size(), 1);
    QCOMPARE(rig.last(6).generic_response().key_code(), int('D'));
}

// After the screen is shown the page is already in mode 2, so receiving 2 again changes nothing
// and is logged as redundant, while 1 is a real change.
void TestKeyRouting::redundantModeIsLogged()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    LogCapture log;
    rig.receive(5, keyboardMode(2));
    QVERIFY(log.contains(QtDebugMsg, "Keyboard mode: 2  (redundant)"));
    rig.receive(5, keyboardMode(1));
    QVERIFY(log.contains(QtDebugMsg, "Keyboard mode: 1"));
    QCOMPARE(rig.page(session)->keyboardMode(), ClassicApplicationWidget::CharacterMode);
}

void TestKeyRouting::activationAfterTheFieldDiedFocusesTheRingMenu()
{
    SessionRig rig;
    rig.window->show();
    // Keyboard focus is given only in an active window, so the test waits for that before going
    // on.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    ClassicApplicationWidget* page = rig.page(session);
    QVERIFY(page->currentField());
    // The field is deleted behind the page's back; the page must then report no current field
    // instead of a dangling pointer.
    delete page->currentField();
    QVERIFY(!page->currentField());
    QSignalSpy received(page, &TaskPageWidget::focusReceived);
    // sendEvent delivers at once, so the signal can be counted right after it. The focus may
    // settle later, hence the retrying check, which also accepts focus on a child of the menu.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(page, &activate);
    QCOMPARE(received.size(), 1);
    QTRY_VERIFY(page->findChild<RingMenuWidget*>("ringMenu")->hasFocus()
                || page->findChild<RingMenuWidget*>("ringMenu")->isAncestorOf(QApplication::focusWidget()));
}

void TestKeyRouting::closeIsRefused()
{
    SessionRig rig;
    ApplicationConnection* session = rig.open(5);
    rig.showScreen(5);
    // A close event starts out accepted, so finding it not accepted shows that the page refused
    // it.
    QCloseEvent event;
    QApplication::sendEvent(rig.page(session), &event);
    QVERIFY(!event.isAccepted());
}

VU_TEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
