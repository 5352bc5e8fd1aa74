/*
 * Builds ring menus from short item lists and checks the buttons, nested menus, key table, log
 * messages and signals that come of them. ringMenu() turns rows of level, label, key and optional
 * comment into a Pb::ScreenMenu, and buildRingMenu() takes that with a flag that forces a rebuild.
 * Tests then fetch the buttons from the layout, click them or send keys, and read itemTriggered
 * through a spy. A rebuild deletes the old buttons, so pointers to them have to be fetched again.
 * Tests that need the focus first put the widget into a shown and active window.
 */
#include "base/StyleManager.h"
#include "classic/RingMenuButton.h"
#include "classic/RingMenuLayout.h"
#include "classic/RingMenuWidget.h"
#include "settings/SettingsManager.h"

#include "RingMenuFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using vutest::ringMenu;

class TestRingMenuWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameMenuBuildsOnce_data();
    void sameMenuBuildsOnce();
    void themeChangeRebuilds();
    void buttonsMenusAndTheirKeys();
    void keysOpenTheButtonsMenu_data();
    void keysOpenTheButtonsMenu();
    void labelsAreTrimmed();
    void labellessItemAddsItsKeyToThePreviousButton();
    void itemWithoutKeyIsSkipped();
    void itemsWithoutAMenuAboveAreSkipped_data();
    void itemsWithoutAMenuAboveAreSkipped();
    void onlyAnItemThatReceivesItemsOpensAMenu_data();
    void onlyAnItemThatReceivesItemsOpensAMenu();
    void shortcutOverrideClaimsOnlyTableKeys();
    void setFocusByKeyFocusesOnlyButtons();
    void focusSurvivesARebuildAndShowsTheComment();
    void destroyedWithTheFocusSaysNothing();
    void returnOnTheExtensionButtonClicksTheCurrentButton();

private:
    // The pointers hold until the next rebuild; tests that keep one across a rebuild use QPointer.
    static QList<RingMenuButton*> buttons(RingMenuWidget& ring) { return ring.ringLayout()->buttons(); }
};

// Qt Test calls this once before the first test, so the manager exists before a window is shown.
void TestRingMenuWidget::initTestCase()
{
    // The settings manager, which the client has from its start, follows the application's
    // state; while something does, the offscreen platform hands the window's activation
    // back to the widgets after a pop-up closes, and focus returns as in the client.
    SettingsManager::instance();
}

// Each row changes one thing in a copy of the same base menu, so a failure points to the field
// whose comparison went wrong.
void TestRingMenuWidget::sameMenuBuildsOnce_data()
{
    QTest::addColumn<Pb::ScreenMenu>("second");
    QTest::addColumn<bool>("rebuilt");

    const Pb::ScreenMenu base = ringMenu({ { 0, "File", 'F' }, { 1, "Open", 'O' }, { 0, "Exit", 'E' } }, "Choose");
    Pb::ScreenMenu levelOnly = base;
    // Item 2 is Exit. At level 1 it would belong to File's menu instead of the bar, yet the
    // comparison does not look at levels, and the menu counts as a duplicate.
    levelOnly.mutable_menu_item(2)->set_level(1);
    Pb::ScreenMenu prompt = base;
    prompt.set_menu_info("Choose again");
    Pb::ScreenMenu comment = base;
    comment.mutable_menu_item(0)->set_comment("Files");
    Pb::ScreenMenu key = base;
    key.mutable_menu_item(2)->set_shortcut_key('X');
    Pb::ScreenMenu shorter = base;
    shorter.mutable_menu_item()->RemoveLast();

    QTest::newRow("the same menu again is ignored") << base << false;
    QTest::newRow("a menu differing only in a level is ignored") << levelOnly << false;
    QTest::newRow("another prompt rebuilds") << prompt << true;
    QTest::newRow("another comment rebuilds") << comment << true;
    QTest::newRow("another key rebuilds") << key << true;
    QTest::newRow("one item fewer rebuilds") << shorter << true;
}

void TestRingMenuWidget::sameMenuBuildsOnce()
{
    QFETCH(Pb::ScreenMenu, second);
    QFETCH(bool, rebuilt);

    RingMenuWidget ring;
    // Has to stay equal to the base menu of the data function, or the rows that expect a duplicate
    // would rebuild.
    ring.buildRingMenu(ringMenu({ { 0, "File", 'F' }, { 1, "Open", 'O' }, { 0, "Exit", 'E' } }, "Choose"), false);
    // A QPointer becomes null when its object is deleted, which tells a rebuild from an ignored
    // menu even if the new buttons have the same texts. value(0) gives null for an empty bar
    // instead of failing an assertion.
    QPointer<RingMenuButton> first = buttons(ring).value(0);
    QVERIFY(first);

    // Capturing starts after the first build, so what is found can come only from the second.
    vutest::LogCapture log;
    ring.buildRingMenu(second, false);
    QCOMPARE(first.isNull(), rebuilt);
    QCOMPARE(log.contains(QtDebugMsg, QStringLiteral("Duplicate menu ignored.")), !rebuilt);
    // An ignored menu leaves the prompt of the first build in place.
    QCOMPARE(ring.prompt(), QString::fromStdString(rebuilt ? second.menu_info() : "Choose"));
}

void TestRingMenuWidget::themeChangeRebuilds()
{
    RingMenuWidget ring;
    const Pb::ScreenMenu menu = ringMenu({ { 0, "Exit", 'E' } });
    ring.buildRingMenu(menu, false);
    QPointer<RingMenuButton> before = buttons(ring).value(0);

    // The signal carries no menu, so the widget has to rebuild from the one it was given last.
    emit StyleManager::instance()->themeChanged();
    // Checked straight after the signal: the old button is deleted during the rebuild, not later
    // from the event loop.
    QVERIFY(before.isNull());
    QCOMPARE(buttons(ring).size(), 1);
    QCOMPARE(buttons(ring).first()->text(), QStringLiteral("Exit"));

    // A forced build ignores the equality test as well.
    before = buttons(ring).value(0);
    ring.buildRingMenu(menu, true);
    QVERIFY(before.isNull());
}

void TestRingMenuWidget::buttonsMenusAndTheirKeys()
{
    RingMenuWidget ring;
    ring.buildRingMenu(ringMenu({ { 0, "File", 'F' }, { 1, "Open", 'O' }, { 1, "Close", 'C' }, { 0, "Exit", 'E' } }),
                       false);
    QSignalSpy triggered(&ring, &RingMenuWidget::itemTriggered);

    const QList<RingMenuButton*> bar = buttons(ring);
    QCOMPARE(bar.size(), 2);
    RingMenuButton* file = bar.at(0);
    RingMenuButton* exit = bar.at(1);
    QCOMPARE(file->objectName(), QStringLiteral("ringButton"));
    QCOMPARE(file->text(), QStringLiteral("File"));
    QCOMPARE(exit->text(), QStringLiteral("Exit"));
    QVERIFY(!exit->menu());
    QVERIFY(file->menu());
    QCOMPARE(file->menu()->objectName(), QStringLiteral("ringButtonMenu"));
    // The first button is current after a build even though the widget has not been shown and
    // nothing has the focus.
    QCOMPARE(ring.currentButton(), file);

    const QList<QAction*> actions = file->menu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("&Open"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("&Close"));

    actions.at(0)->trigger();
    actions.at(1)->trigger();
    exit->click();
    QCOMPARE(triggered.size(), 3);
    // For an entry of a menu the signal carries true and its position there, so Open is 0 and
    // Close is 1 and their letters are not sent. For a bar button it carries false and the key.
    QCOMPARE(triggered.at(0), (QVariantList { true, 0 }));
    QCOMPARE(triggered.at(1), (QVariantList { true, 1 }));
    QCOMPARE(triggered.at(2), (QVariantList { false, int('E') }));

    // A button that opens a menu reports nothing when clicked; its menu opens instead.
    vutest::PopupCloser closer;
    file->click();
    // The closer was set up before the click because QPushButton, when it opens its menu, does not
    // return until the menu has closed.
    QCOMPARE(closer.seen(), file->menu());
    QCOMPARE(triggered.size(), 3);

    // Accelerators of bar buttons reach them with and without Shift; those of actions are
    // only marked in the text.
    QCOMPARE(ring.shortcutTarget(QKeySequence(Qt::Key_E)), exit);
    QCOMPARE(ring.shortcutTarget(QKeySequence(Qt::SHIFT | Qt::Key_E)), exit);
    QCOMPARE(ring.shortcutTarget(QKeySequence(Qt::Key_F)), file);
    // Open has 'O' as its accelerator, but a letter on a menu entry is not entered in the table.
    QVERIFY(!ring.shortcutTarget(QKeySequence(Qt::Key_O)));
    // Two bar buttons with a plain and a Shift form each make four; Open and Close add none.
    QCOMPARE(ring.shortcutKeys().size(), 4);

    // Handling a key of the table clicks its target, and the result says whether a target was
    // found, so an unknown key such as Q yields false.
    QVERIFY(ring.processKey(QKeySequence(Qt::SHIFT | Qt::Key_E)));
    QCOMPARE(triggered.size(), 4);
    QCOMPARE(triggered.last(), (QVariantList { false, int('E') }));
    QVERIFY(!ring.processKey(QKeySequence(Qt::Key_Q)));
}

void TestRingMenuWidget::keysOpenTheButtonsMenu_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("F opens File") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Shift+F opens File") << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestRingMenuWidget::keysOpenTheButtonsMenu()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QWidget window;
    auto* ring = new RingMenuWidget(&window);
    (new QVBoxLayout(&window))->addWidget(ring);
    // File is the second button on purpose: the focus starts on Exit, so a move to File can be
    // seen.
    ring->buildRingMenu(ringMenu({ { 0, "Exit", 'E' }, { 0, "File", 'F' }, { 1, "Open", 'O' } }), false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RingMenuButton* exit = buttons(*ring).at(0);
    RingMenuButton* file = buttons(*ring).at(1);
    QTRY_VERIFY(exit->hasFocus());

    QSignalSpy triggered(ring, &RingMenuWidget::itemTriggered);
    // Has to exist before the key is sent, since the menu opens while the key press is still being
    // handled.
    vutest::PopupCloser closer;
    // Sent to Exit, the button with the focus, which shows that the bar acts on accelerators of
    // its other buttons too.
    QTest::keyClick(exit, Qt::Key_F, modifiers);
    QCOMPARE(closer.seen(), file->menu());
    // Focus comes back from the closed pop-up through the window's activation, which the
    // platform delivers when it gets to it.
    QTRY_VERIFY(file->hasFocus());
    QCOMPARE(ring->currentButton(), file);
    // Opening a menu is not a choice, so nothing is reported.
    QCOMPARE(triggered.size(), 0);
}

void TestRingMenuWidget::labelsAreTrimmed()
{
    RingMenuWidget ring;
    // Three items give two buttons: surrounding blanks are cut from the first label, the second is
    // blank throughout, and the third is empty from the start.
    ring.buildRingMenu(ringMenu({ { 0, "  Save  ", 'S' }, { 0, "   ", 'B' }, { 0, "", 'N' } }), false);
    const QList<RingMenuButton*> bar = buttons(ring);
    // The empty label is an item without one; it has no level-0 button before it to join
    // other than the blank one, which takes its key.
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(0)->text(), QStringLiteral("Save"));
    // A label of blanks trims to nothing but still makes a button, unlike a label that was empty
    // to begin with.
    QCOMPARE(bar.at(1)->text(), QString());
    QCOMPARE(ring.shortcutTarget(QKeySequence(Qt::Key_N)), bar.at(1));
}

void TestRingMenuWidget::labellessItemAddsItsKeyToThePreviousButton()
{
    RingMenuWidget ring;
    // A null label makes an item without one. Its key value 2005 becomes the Up key on the button
    // before it.
    ring.buildRingMenu(ringMenu({ { 0, "Top", 'T' }, { 0, nullptr, 2005 } }), false);
    const QList<RingMenuButton*> bar = buttons(ring);
    QCOMPARE(bar.size(), 1);
    RingMenuButton* top = bar.first();
    QCOMPARE(top->shortcut(), QKeySequence(Qt::Key_Up));
    // The added key is also displayed, in a label of its own on the button.
    auto* shortcutLabel = top->findChild<QLabel*>(QStringLiteral("ringMenuShortcut"));
    QVERIFY(shortcutLabel);
    QCOMPARE(shortcutLabel->text(), QKeySequence(Qt::Key_Up).toString(QKeySequence::NativeText));

    // The table keeps only the button's own keys; the added key is the button's Qt shortcut.
    QList<QKeySequence> keys = ring.shortcutKeys();
    // Both lists are sorted because the test does not depend on the order in which the table
    // returns its keys.
    std::sort(keys.begin(), keys.end());
    QList<QKeySequence> expected { QKeySequence(Qt::Key_T), QKeySequence(Qt::SHIFT | Qt::Key_T) };
    std::sort(expected.begin(), expected.end());
    QCOMPARE(keys, expected);
    // The property keeps the button's own key and is not overwritten by the added one.
    QCOMPARE(top->property("vuKeyValue").toInt(), int('T'));
}

void TestRingMenuWidget::itemWithoutKeyIsSkipped()
{
    RingMenuWidget ring;
    vutest::LogCapture log;
    // A key of 0 means that the item has none. It is dropped with a debug message, and the build
    // goes on with the next item.
    ring.buildRingMenu(ringMenu({ { 0, "Nothing", 0 }, { 0, "Exit", 'E' } }), false);
    QCOMPARE(buttons(ring).size(), 1);
    QCOMPARE(buttons(ring).first()->text(), QStringLiteral("Exit"));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("WARNING: Found menu item with no key")));
}

// An item of level n belongs to the nearest item of level n - 1 above it on its branch. These rows
// break that rule in different ways, and a well-formed Close in each shows that the rest of the
// menu is still built.
void TestRingMenuWidget::itemsWithoutAMenuAboveAreSkipped_data()
{
    QTest::addColumn<Pb::ScreenMenu>("menu");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("fileActions");

    QTest::newRow("a first item above level 0")
        << ringMenu({ { 1, "Open", 'O' }, { 0, "File", 'F' }, { 1, "Close", 'C' } })
        << QStringLiteral("menu item without a menu above it skipped: \"Open\" Level: 1")
        << QStringList { QStringLiteral("&Close") };
    // Deep would need an item of level 1 between File and itself. Close comes after it and still
    // joins File, so the skipped item does not disturb the current position.
    QTest::newRow("a jump of two levels")
        << ringMenu({ { 0, "File", 'F' }, { 2, "Deep", 'D' }, { 1, "Close", 'C' } })
        << QStringLiteral("menu item without a menu above it skipped: \"Deep\" Level: 2")
        << QStringList { QStringLiteral("&Close") };
    QTest::newRow("a negative level") << ringMenu({ { -1, "Below", 'B' }, { 0, "File", 'F' }, { 1, "Close", 'C' } })
                                      << QStringLiteral("menu item of negative level skipped, level: -1")
                                      << QStringList { QStringLiteral("&Close") };
    // The level is checked for items without a label as well, which would otherwise just pass
    // their key to an earlier item.
    QTest::newRow("a label-less item of negative level")
        << ringMenu({ { 0, "File", 'F' }, { 1, "Close", 'C' }, { -1, nullptr, 'X' } })
        << QStringLiteral("menu item of negative level skipped, level: -1") << QStringList { QStringLiteral("&Close") };
}

void TestRingMenuWidget::itemsWithoutAMenuAboveAreSkipped()
{
    QFETCH(Pb::ScreenMenu, menu);
    QFETCH(QString, warning);
    QFETCH(QStringList, fileActions);

    RingMenuWidget ring;
    vutest::LogCapture log;
    ring.buildRingMenu(menu, false);
    // Exactly one match is required, so a warning repeated for the same item fails as well as a
    // missing one.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("RingMenuWidget::buildRingMenu() - ") + warning), 1);

    const QList<RingMenuButton*> bar = buttons(ring);
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar.first()->text(), QStringLiteral("File"));
    QStringList texts;
    // menu() is used without a check, so the rows of this test all have to leave File with at
    // least one entry.
    for (QAction* action : bar.first()->menu()->actions())
        texts << action->text();
    QCOMPARE(texts, fileActions);
}

// In these menus a finished branch, File with Sub and Leaf, is followed by Exit and then by an
// item that cannot be placed. It must neither join the old branch nor turn Exit into a button that
// opens an empty menu.
void TestRingMenuWidget::onlyAnItemThatReceivesItemsOpensAMenu_data()
{
    QTest::addColumn<Pb::ScreenMenu>("menu");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::addColumn<QStringList>("fileActions");
    QTest::addColumn<QStringList>("subActions");

    // Sub is of level 1 and so looks like a parent for Deep at level 2, but the level-0 item Exit
    // has ended its branch.
    QTest::newRow("an item two levels below the button before it")
        << ringMenu(
               { { 0, "File", 'F' }, { 1, "Sub", 'S' }, { 2, "Leaf", 'L' }, { 0, "Exit", 'E' }, { 2, "Deep", 'D' } })
        << QStringLiteral("menu item without a menu above it skipped: \"Deep\" Level: 2")
        << QStringList { QStringLiteral("&Sub") } << QStringList { QStringLiteral("&Leaf") };
    // Here it is Leaf, at level 2, that must not be taken for the parent of the item at level 3.
    QTest::newRow("an item three levels below the button before it")
        << ringMenu(
               { { 0, "File", 'F' }, { 1, "Sub", 'S' }, { 2, "Leaf", 'L' }, { 0, "Exit", 'E' }, { 3, "Deeper", 'D' } })
        << QStringLiteral("menu item without a menu above it skipped: \"Deeper\" Level: 3")
        << QStringList { QStringLiteral("&Sub") } << QStringList { QStringLiteral("&Leaf") };
    // None has a fitting level directly below Exit but no key. It is left out without a warning of
    // this kind, and Exit stays a plain button because a menu would have had nothing in it.
    QTest::newRow("a deeper item without a key")
        << ringMenu({ { 0, "File", 'F' }, { 1, "Sub", 'S' }, { 2, "Leaf", 'L' }, { 0, "Exit", 'E' }, { 1, "None", 0 } })
        << QString() << QStringList { QStringLiteral("&Sub") } << QStringList { QStringLiteral("&Leaf") };
}

void TestRingMenuWidget::onlyAnItemThatReceivesItemsOpensAMenu()
{
    QFETCH(Pb::ScreenMenu, menu);
    QFETCH(QString, warning);
    QFETCH(QStringList, fileActions);
    QFETCH(QStringList, subActions);

    RingMenuWidget ring;
    vutest::LogCapture log;
    ring.buildRingMenu(menu, false);
    // The total is counted first, without the message's text, so that an unexpected extra warning
    // fails too.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("RingMenuWidget::buildRingMenu() - ")),
             warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("RingMenuWidget::buildRingMenu() - ") + warning), 1);

    const QList<RingMenuButton*> bar = buttons(ring);
    QCOMPARE(bar.size(), 2);
    QStringList texts;
    QMenu* sub = nullptr;
    for (QAction* action : bar.at(0)->menu()->actions()) {
        texts << action->text();
        // Keeps the menu of the last entry, which is Sub because the expected lists have a single
        // entry.
        sub = action->menu();
    }
    QCOMPARE(texts, fileActions);
    QVERIFY(sub);
    texts.clear();
    for (QAction* action : sub->actions())
        texts << action->text();
    QCOMPARE(texts, subActions);

    // The button after them is a plain button that sends its key.
    RingMenuButton* exit = bar.at(1);
    QCOMPARE(exit->text(), QStringLiteral("Exit"));
    // With a menu attached, the click below would open it and send no key.
    QVERIFY(!exit->menu());
    QSignalSpy triggered(&ring, &RingMenuWidget::itemTriggered);
    exit->click();
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.at(0), (QVariantList { false, int('E') }));
}

void TestRingMenuWidget::shortcutOverrideClaimsOnlyTableKeys()
{
    RingMenuWidget ring;
    // The key value 2020 becomes Ctrl+W in the table, while 'E' is entered both plain and with
    // Shift. The cases below follow from that: Ctrl+E and a plain W are not in the table.
    ring.buildRingMenu(ringMenu({ { 0, "Help", 2020 }, { 0, "Exit", 'E' } }), false);

    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool claimed;
    } cases[] = {
        { Qt::Key_W, Qt::ControlModifier, true }, { Qt::Key_E, Qt::NoModifier, true },
        { Qt::Key_E, Qt::ShiftModifier, true },   { Qt::Key_E, Qt::ControlModifier, false },
        { Qt::Key_W, Qt::NoModifier, false },
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::ShortcutOverride, c.key, c.modifiers);
        // A new QEvent starts out accepted, so without this the unclaimed keys would look claimed.
        event.ignore();
        // sendEvent() delivers at once and straight to the widget, so the test needs neither a
        // window on screen nor the focus.
        QCoreApplication::sendEvent(&ring, &event);
        QCOMPARE(event.isAccepted(), c.claimed);
    }
}

void TestRingMenuWidget::setFocusByKeyFocusesOnlyButtons()
{
    QWidget window;
    auto* ring = new RingMenuWidget(&window);
    (new QVBoxLayout(&window))->addWidget(ring);
    // The key value 2000 becomes Escape. Unlike a letter, it puts the menu entry Quit into the key
    // table, which gives the test a target that is an action and not a button.
    ring->buildRingMenu(ringMenu({ { 0, "File", 'F' }, { 1, "Quit", 2000 }, { 0, "Exit", 'E' } }), false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RingMenuButton* exit = buttons(*ring).at(1);

    QVERIFY(ring->setFocusByKey(QKeySequence(Qt::SHIFT | Qt::Key_E)));
    QTRY_VERIFY(exit->hasFocus());
    QVERIFY(qobject_cast<QAction*>(ring->shortcutTarget(QKeySequence(Qt::Key_Escape))));
    // Escape has a target, but an action cannot take the focus; Q fails because it has no target.
    // Both calls leave the focus on Exit.
    QVERIFY(!ring->setFocusByKey(QKeySequence(Qt::Key_Escape)));
    QVERIFY(!ring->setFocusByKey(QKeySequence(Qt::Key_Q)));
    QVERIFY(exit->hasFocus());

    // The action's own key triggers it, reported as a child with its place in the menu.
    QSignalSpy triggered(ring, &RingMenuWidget::itemTriggered);
    QVERIFY(ring->processKey(QKeySequence(Qt::Key_Escape)));
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.first(), (QVariantList { true, 0 }));
}

void TestRingMenuWidget::focusSurvivesARebuildAndShowsTheComment()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A second place for the focus, needed for the case in which the bar does not have it.
    auto* other = new QPushButton(QStringLiteral("elsewhere"), &window);
    layout->addWidget(other);
    auto* ring = new RingMenuWidget(&window);
    layout->addWidget(ring);
    ring->buildRingMenu(ringMenu({ { 0, "One", '1' }, { 0, "Two", '2', "Second" } }), false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QSignalSpy tooltips(ring, &RingMenuWidget::focusedTooltipChanged);
    buttons(*ring).at(1)->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(ring->currentButton(), buttons(*ring).at(1));
    QVERIFY(!tooltips.isEmpty());
    // The spy holds one argument list per signal; the comment of the button focused last is the
    // first argument of the last one.
    QCOMPARE(tooltips.last().first().toString(), QStringLiteral("Second"));

    // The focused button, second in the bar, is deleted here. The focus goes to the first new
    // button and not to the one in the same place.
    ring->buildRingMenu(ringMenu({ { 0, "Three", '3' }, { 0, "Four", '4' } }), false);
    RingMenuButton* three = buttons(*ring).at(0);
    QTRY_VERIFY(three->hasFocus());
    QCOMPARE(ring->currentButton(), three);
    // With the current button as focus proxy, giving the focus to the ring widget passes it on to
    // that button.
    QCOMPARE(ring->focusProxy(), three);

    // Without the focus on the bar a rebuild leaves the focus where it is.
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    // Leaving the bar reports an empty text, so that the last comment does not remain on display.
    QCOMPARE(tooltips.last().first().toString(), QString());
    ring->buildRingMenu(ringMenu({ { 0, "Five", '5' } }), false);
    QVERIFY(other->hasFocus());
    // The first button still becomes current, although it is not given the focus.
    QCOMPARE(ring->currentButton(), buttons(*ring).at(0));
}

// Its owner may be half destroyed by then: the focused button's last focus-out is not
// reported from the menu's own destructor.
void TestRingMenuWidget::destroyedWithTheFocusSaysNothing()
{
    QWidget window;
    auto* ring = new RingMenuWidget(&window);
    (new QVBoxLayout(&window))->addWidget(ring);
    ring->buildRingMenu(ringMenu({ { 0, "One", '1', "First" } }), false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    buttons(*ring).at(0)->setFocus(Qt::OtherFocusReason);
    // The focus has to have arrived, or the deletion would cause no focus-out and the test would
    // prove nothing.
    QTRY_VERIFY(buttons(*ring).at(0)->hasFocus());

    int reported = 0;
    // Connected only now, so the report made when the button gained the focus is not counted.
    connect(ring, &RingMenuWidget::focusedTooltipChanged, &window, [&reported] { ++reported; });
    // Deleting the child directly also takes it out of the window and its layout, so the window
    // does not delete it a second time.
    delete ring;
    QCOMPARE(reported, 0);
    // The window has no other widget that could take the focus, and the deleted button must not be
    // left registered as its holder.
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

void TestRingMenuWidget::returnOnTheExtensionButtonClicksTheCurrentButton()
{
    QWidget window;
    auto* ring = new RingMenuWidget(&window);
    (new QVBoxLayout(&window))->addWidget(ring);
    ring->buildRingMenu(
        ringMenu({ { 0, "Alpha", 'A' }, { 0, "Bravo", 'B' }, { 0, "Charlie", 'C' }, { 0, "Delta", 'D' } }), false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Narrow enough that the last buttons go into the extension menu.
    window.resize(ring->minimumSizeHint().width() + 24, window.height());
    QPushButton* extension = ring->ringLayout()->extensionButton();
    // The new width reaches the ring through the window's layout, so the button may appear only
    // after some events have been handled.
    QTRY_VERIFY(extension->isVisible());

    // The minimum width keeps room for three buttons, so the second is still visible and can take
    // the focus.
    RingMenuButton* bravo = buttons(*ring).at(1);
    bravo->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(ring->currentButton(), bravo);
    // The extension button takes the focus without becoming the current button, which stays Bravo.
    extension->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(extension->hasFocus());

    QSignalSpy triggered(ring, &RingMenuWidget::itemTriggered);
    QTest::keyClick(extension, Qt::Key_Return);
    QCOMPARE(triggered.size(), 1);
    // Return here acts for the current button and sends Bravo's key instead of opening the
    // extension menu.
    QCOMPARE(triggered.first(), (QVariantList { false, int('B') }));
}

VU_TEST_MAIN(TestRingMenuWidget)
#include "tst_ringmenuwidget.moc"
