/*
 * Builds Pb::Dialog messages in memory, shows each in one of two overlays, and checks the buttons
 * made from its options, which button takes the focus, and the number a click or key sends back.
 * dialog() fills the message, Shown puts the overlay on an active page and finds its option
 * buttons, and the test slots then send input and read a signal spy. The overlays read the default
 * choice differently: OverlayDialog as a position, OverlaySelectorDialog as an option's key.
 */
#include "classic/OverlayDialog.h"
#include "classic/OverlaySelectorDialog.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

Pb::Dialog dialog(int type, const QList<QPair<QString, int>>& options, int defaultChoice = -1, bool allowCancel = false)
{
    Pb::Dialog message;
    message.set_type(type);
    message.set_title("Leave");
    message.set_prompt("Save changes?");
    message.set_allow_cancel(allowCancel);
    for (const auto& option : options) {
        Pb::Dialog::Option* added = message.add_option();
        added->set_text(option.first.toStdString());
        added->set_key(option.second);
    }
    // A negative value leaves the field unset, while 0 is a real choice: the first button of an
    // OverlayDialog.
    if (defaultChoice >= 0)
        message.set_default_choice(defaultChoice);
    return message;
}

// A shown, active page holding the overlay, so that focus and shortcuts work.
template<class Overlay> struct Shown
{
    QWidget page;
    Overlay* overlay;

    Shown(const Pb::Dialog& message, QSize pageSize = QSize(800, 600))
    {
        page.resize(pageSize);
        overlay = new Overlay(message, &page);
        // The page has no layout, so the overlay is sized by hand, before show().
        overlay->resize(pageSize);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

    // Keeps the buttons that carry the vuKeyValue property, which leaves out the selector's cancel
    // button. The tests index the result by option position.
    QList<QPushButton*> options() const
    {
        QList<QPushButton*> found;
        for (QPushButton* button : overlay->template findChildren<QPushButton*>())
            if (button->property("vuKeyValue").isValid())
                found << button;
        return found;
    }
};

// The keys are 121, 110 and 120, far from the positions 0 to 2, so a test can tell whether a key
// or a position was used.
const QList<QPair<QString, int>> kYesNo
    = { { QStringLiteral("Yes"), 'y' }, { QStringLiteral("No"), 'n' }, { QStringLiteral("Later"), 'x' } };

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestOverlayDialogs : public QObject
{
    Q_OBJECT
private slots:
    void dialogButtonsFromOptions();
    void dialogDefaultChoiceIsAPosition();
    void dialogAnswersWithTheKeyAndConsumesKeys();
    void selectorButtonsFromOptions();
    void selectorDefaultChoiceIsAKey_data();
    void selectorDefaultChoiceIsAKey();
    void selectorCancel_data();
    void selectorCancel();
    void selectorShortcutClicksTheOption();
    void selectorListScrollsBelowThePageReserve_data();
    void selectorListScrollsBelowThePageReserve();
};

void TestOverlayDialogs::dialogButtonsFromOptions()
{
    Shown<OverlayDialog> shown(dialog(1, kYesNo));
    const QList<QPushButton*> buttons = shown.options();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&Yes"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("&No"));
    // The key does not occur in the text: no mark, but the shortcut stays.
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Later"));
    // This is a plain X; an "&" mark in the text would by itself give Alt with the letter.
    QCOMPARE(buttons.at(2)->shortcut(), QKeySequence(QStringLiteral("x")));
    QCOMPARE(buttons.at(0)->property("vuKeyValue").toInt(), int('y'));
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), QStringLiteral("Leave"));
    QCOMPARE(shown.overlay->titleText(), QStringLiteral("Leave"));
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("dialogText"))->text(), QStringLiteral("Save changes?"));
    // A stretch before the buttons keeps them at the right end of their row.
    QVERIFY(shown.overlay->findChild<QWidget*>(QStringLiteral("dialogButtonBox"))->layout()->itemAt(0)->spacerItem());
}

void TestOverlayDialogs::dialogDefaultChoiceIsAPosition()
{
    // Position 1 is "No", whose key is 110. Read as a key, 1 would match no option.
    Shown<OverlayDialog> shown(dialog(1, kYesNo, 1));
    QTRY_COMPARE(QApplication::focusWidget(), shown.options().at(1));
    QCOMPARE(shown.overlay->focusProxy(), shown.options().at(1));
}

void TestOverlayDialogs::dialogAnswersWithTheKeyAndConsumesKeys()
{
    Shown<OverlayDialog> shown(dialog(1, kYesNo, 0));
    QSignalSpy spy(shown.overlay, &OverlayDialog::buttonPressed);
    QTRY_COMPARE(QApplication::focusWidget(), shown.options().at(0));
    QTest::keyClick(shown.options().at(0), Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    // takeFirst() also empties the spy, so the next count starts from 0 again.
    QCOMPARE(spy.takeFirst().at(0).toInt(), int('y'));

    QTest::mouseClick(shown.options().at(1), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toInt(), int('n'));

    // Keys the buttons leave stop at the overlay.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // QWidget's own handler ignores a key press, and Qt then offers it to the parent. An event
    // still accepted after sendEvent() was therefore taken on the way, here by the overlay.
    QApplication::sendEvent(shown.overlay, &escape);
    QVERIFY(escape.isAccepted());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(shown.overlay, &enter);
    QVERIFY(enter.isAccepted());
    // Taking the keys is not answering: neither Esc nor Enter emitted buttonPressed.
    QCOMPARE(spy.count(), 0);
}

void TestOverlayDialogs::selectorButtonsFromOptions()
{
    Shown<OverlaySelectorDialog> shown(dialog(2, kYesNo));
    const QList<QPushButton*> buttons = shown.options();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&yes"));
    // Capitalize changes how the text is drawn, not what text() returns, so the lower-case "yes"
    // appears as "Yes".
    QCOMPARE(buttons.at(0)->font().capitalization(), QFont::Capitalize);
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("later"));
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), QStringLiteral("Leave"));
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("formPrompt"))->text(), QStringLiteral("Save changes?"));
    // One line each.
    QVERIFY(buttons.at(1)->y() > buttons.at(0)->y());
}

void TestOverlayDialogs::selectorDefaultChoiceIsAKey_data()
{
    QTest::addColumn<int>("defaultChoice");
    QTest::addColumn<int>("focused");
    // The test gives option 2 the key 1, so the focus belongs on "Later", not on "No" at position
    // 1.
    QTest::newRow("default choice 1 focuses the option whose key is 1") << 1 << 2;
    QTest::newRow("default choice 1 with no key 1 focuses nothing") << 1 << -1;
}

void TestOverlayDialogs::selectorDefaultChoiceIsAKey()
{
    QFETCH(int, defaultChoice);
    QFETCH(int, focused);
    QList<QPair<QString, int>> options = kYesNo;
    if (focused >= 0)
        options[focused].second = 1;
    Shown<OverlaySelectorDialog> shown(dialog(2, options, defaultChoice));
    // The check that nothing has the focus would pass too early if a focus change were still
    // queued.
    QApplication::processEvents();
    if (focused >= 0)
        QTRY_COMPARE(QApplication::focusWidget(), shown.options().at(focused));
    else
        QVERIFY(!shown.options().contains(qobject_cast<QPushButton*>(QApplication::focusWidget())));
}

void TestOverlayDialogs::selectorCancel_data()
{
    QTest::addColumn<bool>("allowCancel");
    QTest::newRow("without allow_cancel there is no cancel and Esc does nothing") << false;
    QTest::newRow("with allow_cancel the cancel button and Esc answer 2000") << true;
}

void TestOverlayDialogs::selectorCancel()
{
    QFETCH(bool, allowCancel);
    Shown<OverlaySelectorDialog> shown(dialog(2, kYesNo, -1, allowCancel));
    auto* cancel = shown.overlay->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(cancel->isVisible(), allowCancel);
    QSignalSpy spy(shown.overlay, &OverlaySelectorDialog::selectionClicked);
    // The key goes to the page, not to the cancel button, so it has to work as a shortcut.
    QTest::keyClick(&shown.page, Qt::Key_Escape);
    if (allowCancel) {
        // A button's own shortcut clicks it animated.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), 2000);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), 2000);
    } else {
        // wait() returns false when no signal comes in 300 ms, which is longer than an animated
        // click takes, so a late answer would still be caught.
        QVERIFY(!spy.wait(300));
    }
}

void TestOverlayDialogs::selectorShortcutClicksTheOption()
{
    Shown<OverlaySelectorDialog> shown(
        dialog(2, { { QStringLiteral("Apples"), 'A' }, { QStringLiteral("Pears"), 'P' } }));
    QSignalSpy spy(shown.overlay, &OverlaySelectorDialog::selectionClicked);
    // Both keys are upper case, yet P is pressed without Shift and A with it: either way matches.
    // Both answers are counted at once, without the wait that the animated cancel button needs.
    QTest::keyClick(&shown.page, Qt::Key_P);
    QTest::keyClick(&shown.page, Qt::Key_A, Qt::ShiftModifier);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), int('P'));
    QCOMPARE(spy.at(1).at(0).toInt(), int('A'));
}

void TestOverlayDialogs::selectorListScrollsBelowThePageReserve_data()
{
    QTest::addColumn<int>("pageHeight");
    QTest::addColumn<int>("listHeight");
    // 600 - 368 makes the reserve 232 pixels, so a page of 200 would come to -32 without a lower
    // limit of 0.
    QTest::newRow("a page of 600 leaves 368 pixels to the list") << 600 << 368;
    QTest::newRow("a page smaller than the reserve leaves 0, not a negative height") << 200 << 0;
}

void TestOverlayDialogs::selectorListScrollsBelowThePageReserve()
{
    QFETCH(int, pageHeight);
    QFETCH(int, listHeight);
    QList<QPair<QString, int>> options;
    // Forty lines are more than 368 pixels can show. The keys repeat from i = 26 on, which is
    // harmless here because no shortcut is pressed.
    for (int i = 0; i < 40; ++i)
        options << qMakePair(QStringLiteral("Choice number %1").arg(i), 'a' + i % 26);
    vutest::LogCapture log;
    Shown<OverlaySelectorDialog> shown(dialog(2, options), QSize(800, pageHeight));
    auto* list = shown.overlay->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QCOMPARE(list->minimumHeight(), listHeight);
    // Qt itself raises a negative minimum size to 0 after logging this warning, so the height
    // alone would not show that the overlay applied the limit first.
    QCOMPARE(log.countContaining(QStringLiteral("Negative sizes")), 0);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    if (listHeight > 0)
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
}

// moc's output needs the complete class, which is defined in this .cpp, so it is included last.
VU_TEST_MAIN(TestOverlayDialogs)
#include "tst_overlaydialogs.moc"
