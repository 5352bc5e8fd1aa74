/*
 * Lays out a shown row of five buttons at computed widths and checks which stay visible, where
 * they sit and what moves into the overflow menu. Row builds the menu, and exactWidth() gives the
 * boundary from which tests go a pixel narrower or wider, so that no expected width depends on a
 * particular font or style. After layOut() has run the layout, the tests read geometry, visibility
 * and menu texts back; these mean nothing for a new width until it has been called. The focus test
 * reuses the row in an active window, while the label and shortcut tests work on a single
 * RingMenuButton.
 */
#include "classic/RingMenuButton.h"
#include "classic/RingMenuLayout.h"
#include "classic/RingMenuWidget.h"

#include "RingMenuFixture.h"
#include "support/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using vutest::ringMenu;

// A shown ring menu whose row is laid out at a chosen width.
class Row
{
public:
    Row()
    {
        ring.buildRingMenu(ringMenu({ { 0, "Alpha", 'A' },
                                      { 0, "Bravo", 'B' },
                                      { 0, "Charlie", 'C' },
                                      { 0, "Delta", 'D' },
                                      { 0, "Echo", 'E' } }),
                           false);
        // A fixed spacing replaces whatever the style would choose.
        ring.ringLayout()->setSpacing(6);
        // isVisible() is false for a child of a hidden window, so without this the visibility
        // checks would fail at any width.
        ring.show();
    }

    // Includes buttons that are hidden for lack of room, in item order; the overflow test depends
    // on both.
    QList<RingMenuButton*> buttons() const { return ring.ringLayout()->buttons(); }
    QPushButton* extension() const { return ring.ringLayout()->extensionButton(); }

    // Width at which the buttons fill the row exactly.
    int exactWidth() const
    {
        // Five buttons have four gaps, so the sum starts one spacing below zero. With buttons 50
        // wide and a spacing of 6 it is -6 + 5 * 56 = 274, which equals 5 * 50 + 4 * 6.
        int width = -ring.ringLayout()->spacing();
        for (RingMenuButton* button : buttons())
            width += button->sizeHint().width() + ring.ringLayout()->spacing();
        return width;
    }

    // The layout is also run directly, because resize() does nothing when the size is unchanged
    // and may be held back by a minimum size. The row thus gets precisely this rectangle, and the
    // results can be read as soon as the call returns.
    void layOut(int width)
    {
        ring.resize(width, 40);
        ring.ringLayout()->setGeometry(QRect(0, 0, width, 40));
    }

    // Reads the menu anew at each call, so a result taken before another layOut() is out of date.
    // The texts keep their ampersands.
    QStringList extensionTexts() const
    {
        QStringList texts;
        for (QAction* action : ring.ringLayout()->extensionMenu()->actions())
            texts << action->text();
        return texts;
    }

    RingMenuWidget ring;
};

class TestRingMenuLayout : public QObject
{
    Q_OBJECT
private slots:
    void exactFitShowsNoExtensionButton();
    void overflowMovesTheRestIntoTheMenuAndBack();
    void rightAlignedRowEndsOnTheRightEdge();
    void extensionActionClicksItsButton();
    void minimumSizeKeepsRoomForThreeButtons();
    // Qt Test runs a slot ending in _data first and then the slot of the same name once for each
    // row it added.
    void focusWraps_data();
    void focusWraps();
    void buttonLabels_data();
    void buttonLabels();
    void shortcutAndMenuIndicatorComeAndGo();
};

void TestRingMenuLayout::exactFitShowsNoExtensionButton()
{
    Row row;
    const int width = row.exactWidth();
    row.layOut(width);
    for (RingMenuButton* button : row.buttons())
        QVERIFY(button->isVisible());
    // QRect::right() is the last column inside the rectangle, so a row 274 wide ends at 273.
    QCOMPARE(row.buttons().last()->geometry().right(), width - 1);
    QVERIFY(!row.extension()->isVisible());
    QVERIFY(row.extensionTexts().isEmpty());
}

// One pixel less than the exact width is the smallest shortage that calls for the extension
// button, which then needs room of its own.
void TestRingMenuLayout::overflowMovesTheRestIntoTheMenuAndBack()
{
    Row row;
    const int width = row.exactWidth() - 1;
    row.layOut(width);

    const int right = width - 1;
    const int extensionWidth = row.extension()->sizeHint().width();
    // First column of the extension button. With a width of 273 and an extension button 20 wide,
    // right is 272 and limit is 253; columns 253 to 272 are 20 pixels.
    const int limit = right - extensionWidth + 1;
    QVERIFY(row.extension()->isVisible());
    QCOMPARE(row.extension()->geometry(), QRect(limit, 0, extensionWidth, 40));

    // The visible buttons are a prefix that ends before the extension button; the first
    // hidden one would not have fitted beside it; the hidden ones are the menu, in order.
    QStringList hidden;
    int visibleCount = 0;
    for (RingMenuButton* button : row.buttons()) {
        if (button->isVisible()) {
            QVERIFY2(hidden.isEmpty(), "a visible button after a hidden one");
            // Both values are columns, so a button ending at limit would already overlap the
            // extension button by a pixel.
            QVERIFY(button->geometry().right() < limit);
            ++visibleCount;
        } else {
            hidden << button->text();
        }
    }
    // These two checks also guard the indexing below: at(visibleCount - 1) needs a visible button
    // and at(visibleCount) a hidden one.
    QVERIFY(!hidden.isEmpty());
    QVERIFY(visibleCount > 0);
    const RingMenuButton* lastShown = row.buttons().at(visibleCount - 1);
    const RingMenuButton* firstHidden = row.buttons().at(visibleCount);
    // The hidden button was not placed, so its size hint stands in for its geometry. With the
    // widths above, the fourth button ends at 217, and 217 + 1 + 6 + 50 = 274 lies beyond 253.
    // Reaching limit exactly would still have fitted, hence the strict comparison.
    QVERIFY(lastShown->geometry().right() + 1 + row.ring.ringLayout()->spacing() + firstHidden->sizeHint().width()
            > limit);
    QStringList expectedTexts;
    // Menu entries carry an ampersand before their first letter, which the button's own text()
    // does not.
    for (const QString& text : hidden)
        expectedTexts << QLatin1Char('&') + text;
    QCOMPARE(row.extensionTexts(), expectedTexts);

    // Wider again: everything comes back out of the menu, which is rebuilt on every pass.
    row.layOut(width + 1);
    // width + 1 is the exact width again, so the row crosses the boundary by a single pixel in
    // both directions.
    for (RingMenuButton* button : row.buttons())
        QVERIFY(button->isVisible());
    QVERIFY(!row.extension()->isVisible());
    QVERIFY(row.extensionTexts().isEmpty());
}

void TestRingMenuLayout::rightAlignedRowEndsOnTheRightEdge()
{
    Row row;
    row.ring.setRightAligned(true);
    // The 50 spare pixels have to appear in front of the first button, whose left edge is then 50
    // instead of 0.
    const int width = row.exactWidth() + 50;
    row.layOut(width);
    QCOMPARE(row.buttons().last()->geometry().right(), width - 1);
    QCOMPARE(row.buttons().first()->geometry().left(), 50);

    // The alignment is read back after a further layout pass, so this also shows that the earlier
    // offset is not kept.
    row.ring.setRightAligned(false);
    row.layOut(width);
    QCOMPARE(row.buttons().first()->geometry().left(), 0);
}

void TestRingMenuLayout::extensionActionClicksItsButton()
{
    Row row;
    row.layOut(row.exactWidth() - 1);
    QSignalSpy triggered(&row.ring, &RingMenuWidget::itemTriggered);
    const QList<QAction*> actions = row.ring.ringLayout()->extensionMenu()->actions();
    QVERIFY(!actions.isEmpty());
    // However many buttons are hidden, they are the end of the row, so Echo is the last entry
    // whatever the font.
    QCOMPARE(actions.last()->text(), QStringLiteral("&Echo"));
    actions.last()->trigger();
    QCOMPARE(triggered.size(), 1);
    // The signal is that of a button click: false and the button's key, not the position of the
    // entry in the extension menu.
    QCOMPARE(triggered.first(), (QVariantList { false, int('E') }));
}

void TestRingMenuLayout::minimumSizeKeepsRoomForThreeButtons()
{
    Row row;
    RingMenuLayout* layout = row.ring.ringLayout();
    const QList<RingMenuButton*> bar = row.buttons();
    // The third spacing lies between the third button and the extension button. With the widths
    // used above this is 150 + 18 + 20 = 188.
    const int expected = bar.at(0)->sizeHint().width() + bar.at(1)->sizeHint().width() + bar.at(2)->sizeHint().width()
        + 3 * layout->spacing() + row.extension()->sizeHint().width();
    QCOMPARE(layout->minimumSize().width(), expected);
    QCOMPARE(layout->sizeHint(), layout->minimumSize());

    // Without buttons not even the extension button's width is reserved.
    RingMenuWidget empty;
    QCOMPARE(empty.ringLayout()->minimumSize().width(), 0);
}

void TestRingMenuLayout::focusWraps_data()
{
    QTest::addColumn<bool>("overflow");
    // "last" stands for the last visible button, which depends on the font and is looked up after
    // the layout pass.
    QTest::addColumn<QString>("from"); // a button's text, or "ext"
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("to");

    QTest::newRow("right from a button goes to the next") << false << "Alpha" << true << "Bravo";
    QTest::newRow("right from the last goes to the first without overflow") << false << "Echo" << true << "Alpha";
    QTest::newRow("left from the first goes to the last without overflow") << false << "Alpha" << false << "Echo";
    QTest::newRow("left from a button goes to the one before") << false << "Charlie" << false << "Bravo";
    QTest::newRow("right from the last visible goes to the extension button") << true << "last" << true << "ext";
    QTest::newRow("right from the extension button wraps to the first") << true << "ext" << true << "Alpha";
    QTest::newRow("left from the first goes to the extension button") << true << "Alpha" << false << "ext";
    QTest::newRow("left from the extension button goes to the last visible") << true << "ext" << false << "last";
}

void TestRingMenuLayout::focusWraps()
{
    QFETCH(bool, overflow);
    QFETCH(QString, from);
    QFETCH(bool, right);
    QFETCH(QString, to);

    Row row;
    // Qt gives a widget the keyboard focus only in an active window, so the focus checks would
    // time out without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&row.ring));
    // The minimum width has room for three buttons and the extension button, too little for five;
    // the check after it confirms that the wanted case came about.
    row.layOut(overflow ? row.ring.ringLayout()->minimumSize().width() : row.exactWidth());
    QCOMPARE(row.extension()->isVisible(), overflow);

    RingMenuButton* lastVisible = nullptr;
    for (RingMenuButton* button : row.buttons()) {
        if (button->isVisible())
            lastVisible = button;
    }
    // The result is used without a null check, so a name in the table has to be "ext", "last" or
    // the exact text of a button.
    auto widgetNamed = [&](const QString& name) -> QWidget* {
        if (name == QLatin1String("ext"))
            return row.extension();
        if (name == QLatin1String("last"))
            return lastVisible;
        for (RingMenuButton* button : row.buttons()) {
            if (button->text() == name)
                return button;
        }
        return nullptr;
    };

    widgetNamed(from)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widgetNamed(from)->hasFocus());
    if (right)
        row.ring.ringLayout()->moveFocusRight();
    else
        row.ring.ringLayout()->moveFocusLeft();
    QTRY_VERIFY(widgetNamed(to)->hasFocus());

    // The keys of the bar move the focus the same way.
    widgetNamed(from)->setFocus(Qt::OtherFocusReason);
    // The start has to have the focus again, or the key would be tested from where the direct call
    // left it.
    QTRY_VERIFY(widgetNamed(from)->hasFocus());
    QTest::keyClick(widgetNamed(from), right ? Qt::Key_Right : Qt::Key_Left);
    QTRY_VERIFY(widgetNamed(to)->hasFocus());
}

void TestRingMenuLayout::buttonLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("accelerator");
    QTest::addColumn<QString>("shown");

    QTest::newRow("'x' of Exit is underlined") << "Exit" << int('x') << "E<u>x</u>it";
    // The search is case-insensitive: 'A' matches the 'a' at index 1, before the capital at index
    // 5, and the letter keeps its case in the result.
    QTest::newRow("the first occurrence is underlined, ignoring case") << "Save As" << int('A') << "S<u>a</u>ve As";
    QTest::newRow("an accelerator not in the text leaves it plain") << "Exit" << int('q') << "Exit";
    QTest::newRow("no accelerator leaves it plain") << "Exit" << 0 << "Exit";
}

void TestRingMenuLayout::buttonLabels()
{
    QFETCH(QString, text);
    QFETCH(int, accelerator);
    QFETCH(QString, shown);

    RingMenuButton button(text);
    button.setAcceleratorKey(accelerator);
    auto* label = button.findChild<QLabel*>(QStringLiteral("ringMenuText"));
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    // The plain text is kept by the button itself, and the marked-up text goes to the child label.
    // The base class's text stays empty, so QPushButton has no text of its own to draw under the
    // label.
    QCOMPARE(button.text(), text);
    QCOMPARE(button.property("text").toString(), text);
    QCOMPARE(button.QPushButton::text(), QString());
}

void TestRingMenuLayout::shortcutAndMenuIndicatorComeAndGo()
{
    RingMenuButton button(QStringLiteral("File"));
    // Counted first so that the menu indicator, which is looked up without an object name, can be
    // recognised as one label more.
    const int labelsAlone = button.findChildren<QLabel*>().size();

    button.setShortcut(QKeySequence(Qt::Key_F6));
    auto* shortcut = button.findChild<QLabel*>(QStringLiteral("ringMenuShortcut"));
    QVERIFY(shortcut);
    QCOMPARE(shortcut->text(), QKeySequence(Qt::Key_F6).toString(QKeySequence::NativeText));
    QCOMPARE(button.layout()->indexOf(shortcut), 2);
    button.setShortcut(QKeySequence());
    // The label has to be gone at once, without a return to the event loop.
    QVERIFY(!button.findChild<QLabel*>(QStringLiteral("ringMenuShortcut")));
    QCOMPARE(button.QPushButton::shortcut(), QKeySequence());

    QMenu menu;
    button.setMenu(&menu);
    QCOMPARE(button.findChildren<QLabel*>().size(), labelsAlone + 1);
    // The indicator takes the last place in the layout, after the text.
    QCOMPARE(button.layout()->itemAt(button.layout()->count() - 1)->widget(), button.findChildren<QLabel*>().last());
    // Detaching the menu removes the indicator too, and it happens before the local menu goes out
    // of scope.
    button.setMenu(nullptr);
    QCOMPARE(button.findChildren<QLabel*>().size(), labelsAlone);
    QVERIFY(!button.menu());
}

VU_TEST_MAIN(TestRingMenuLayout)
#include "tst_ringmenulayout.moc"
