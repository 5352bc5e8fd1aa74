/*
 * Tests the terminal from the outside: the bytes it writes, the text, cursor and scroll positions
 * it shows, when it repaints and which font it takes. Most tests build a Rig, feed output in
 * through the pump's dataIn and collect what the terminal writes from dataOut. Small input is in
 * the layout when dataIn returns and is checked at once, while painting and long backlogs need the
 * event loop and are waited for with the QTRY macros.
 */
#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"

#include "resources/VuResources.h"

#include "PaintCounter.h"
#include "ScreenText.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// A terminal on a pump, as a session page wires them; what the terminal writes is recorded.
struct Rig
{
    // The pump is declared before the terminal, so it is destroyed after it and the terminal's
    // device stays valid for the terminal's whole life.
    DataPump pump;
    QVTerminal terminal;
    QList<QByteArray> written;

    explicit Rig(QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered)
    {
        pump.open(mode);
        // Both objects live on one thread, so the lambda runs inside the call that emits dataOut.
        // Tests can read written straight after a key press without running the event loop.
        QObject::connect(&pump, &DataPump::dataOut, &terminal,
                         [this](const QByteArray& data) { written.append(data); });
        terminal.setIODevice(&pump);
        terminal.resize(800, 600);
    }
    // Joins the writes for tests that care about the bytes only; written itself keeps them apart,
    // so a test can also check how many writes there were.
    QByteArray allWritten() const
    {
        QByteArray all;
        for (const QByteArray& w : written)
            all += w;
        return all;
    }
};

// Calls the slot by name, past any device, and returns when it has finished. The name and the
// argument type are looked up at run time, so renaming the slot fails here and not in the build. A
// failing QVERIFY leaves this helper only; the calling test runs on, though it is marked as
// failed.
void append(QVTerminal& terminal, const QByteArray& data)
{
    QVERIFY(QMetaObject::invokeMethod(&terminal, "appendData", Qt::DirectConnection, Q_ARG(QByteArray, data)));
}

} // namespace

// Qt Test runs initTestCase first and then the private slots in the order they are declared. A
// slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class TestQVTerminal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void tabKeepsTheFocus();
    void echoOffShowsNothingUntilDataComes();
    void echoOnShowsTextAndOnlyLfForReturn();
    void withoutWritableDeviceKeysScrollAndWriteNothing_data();
    void withoutWritableDeviceKeysScrollAndWriteNothing();
    void pasteMenuFollowsTheClipboard();
    void middleClickWithoutSelectionClipboardWritesNothing();
    void pasteShortcutPastesIntoTheFocusedTerminalOnly();
    void lineFeedsGrowTheBufferAndTheRange();
    void smallerViewportKeepsLinesAndCursorInView();
    void outputBeforeTheFirstShowIsSafe();
    void dataWaitingBeforeTheDeviceIsSetIsShown();
    void chunksOfOnePassArePaintedOnce();
    void blinkRepaintsTheCursorCellOnly();
    void backlogBeyondItsLimitIsShownAtOnce();
    void echoFollowsTheOutputThatWaits();
    void fixedPitchFont_data();
    void fixedPitchFont();
    void everyCharacterHoldsItsCell();
};

// The client's fonts are there before any terminal, as the start-up loads them first.
void TestQVTerminal::initTestCase()
{
    // The fonts are read from ":/" paths, so the resources have to be registered first.
    // addApplicationFont returns -1 for a font it cannot load, which stops the run here instead of
    // giving odd cell widths later.
    vuInitResources();
    for (const char* file : { ":/fonts/OpenSans-Regular.ttf", ":/fonts/SourceCodePro-Regular.ttf" })
        QVERIFY(QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0);
}

void TestQVTerminal::keys_data()
{
    // The text column is what the key event carries, and an empty bytes column means that nothing
    // may be written at all.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cursorKeysMode");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Backspace 7f") << int(Qt::Key_Backspace) << QString() << false << false << QByteArray("\x7f");
    // A hex escape in a literal runs on over every following hex digit. The bracket ends it here,
    // so "\x1b[D" is three bytes: 1b, 5b and 44.
    QTest::newRow("Home ESC [ H") << int(Qt::Key_Home) << QString() << false << false << QByteArray("\x1b[H");
    QTest::newRow("End ESC [ F") << int(Qt::Key_End) << QString() << false << false << QByteArray("\x1b[F");
    QTest::newRow("Left ESC [ D") << int(Qt::Key_Left) << QString() << false << false << QByteArray("\x1b[D");
    QTest::newRow("Up ESC [ A") << int(Qt::Key_Up) << QString() << false << false << QByteArray("\x1b[A");
    QTest::newRow("Right ESC [ C") << int(Qt::Key_Right) << QString() << false << false << QByteArray("\x1b[C");
    QTest::newRow("Down ESC [ B") << int(Qt::Key_Down) << QString() << false << false << QByteArray("\x1b[B");
    // The same six keys with cursor keys mode on: the second byte changes from "[" to "O", the
    // last one stays.
    QTest::newRow("Home ESC O H") << int(Qt::Key_Home) << QString() << true << false << QByteArray("\x1bOH");
    QTest::newRow("End ESC O F") << int(Qt::Key_End) << QString() << true << false << QByteArray("\x1bOF");
    QTest::newRow("Left ESC O D") << int(Qt::Key_Left) << QString() << true << false << QByteArray("\x1bOD");
    QTest::newRow("Up ESC O A") << int(Qt::Key_Up) << QString() << true << false << QByteArray("\x1bOA");
    QTest::newRow("Right ESC O C") << int(Qt::Key_Right) << QString() << true << false << QByteArray("\x1bOC");
    QTest::newRow("Down ESC O B") << int(Qt::Key_Down) << QString() << true << false << QByteArray("\x1bOB");
    QTest::newRow("Tab 09") << int(Qt::Key_Tab) << QString() << false << false << QByteArray("\t");
    QTest::newRow("Return 0a") << int(Qt::Key_Return) << QStringLiteral("\r") << false << false << QByteArray("\n");
    QTest::newRow("Return with crlf 0d 0a")
        << int(Qt::Key_Return) << QStringLiteral("\r") << false << true << QByteArray("\r\n");
    QTest::newRow("Enter 0a") << int(Qt::Key_Enter) << QStringLiteral("\r") << false << false << QByteArray("\n");
    QTest::newRow("e acute is Latin-1 e9")
        << int(Qt::Key_Eacute) << QStringLiteral("\u00e9") << false << false << QByteArray("\xe9");
    // The euro sign has no place in Latin-1, so one character still gives one byte, the
    // replacement "?".
    QTest::newRow("euro sign is a question mark")
        << int(Qt::Key_unknown) << QStringLiteral("\u20ac") << false << false << QByteArray("?");
    QTest::newRow("Ctrl+C 03") << int(Qt::Key_C) << QStringLiteral("\x03") << false << false << QByteArray("\x03");
    QTest::newRow("F1 without text sends nothing") << int(Qt::Key_F1) << QString() << false << false << QByteArray();
}

void TestQVTerminal::keys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, cursorKeysMode);
    QFETCH(bool, crlf);
    QFETCH(QByteArray, bytes);

    Rig rig;
    rig.terminal.setCrlf(crlf);
    // The mode is switched as a host would do it, by a control sequence in the output, and has to
    // be in effect before the key is sent. The empty screen checked at the end also shows that the
    // sequence leaves no text behind.
    if (cursorKeysMode)
        rig.pump.dataIn("\x1b[?1h");
    // The event is built by hand so that a row can pair any key with any text, such as Key_unknown
    // with the euro sign. sendEvent delivers it before returning.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&rig.terminal, &press);
    QCOMPARE(rig.allWritten(), bytes);
    // One key makes one write: Return with crlf has to arrive as a single "\r\n", not as two
    // chunks.
    QCOMPARE(rig.written.size(), bytes.isEmpty() ? 0 : 1);
    // Echo is off: nothing is shown.
    QCOMPARE(vutest::screenText(rig.terminal.layout()), QString());
}

void TestQVTerminal::tabKeepsTheFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The line edits before and after give Tab somewhere to go. Without them the focus would stay
    // on the terminal even if it did not take the key itself.
    auto* before = new QLineEdit(&window);
    auto* terminal = new QVTerminal(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(terminal);
    layout->addWidget(after);
    DataPump pump;
    pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QSignalSpy out(&pump, &DataPump::dataOut);
    terminal->setIODevice(&pump);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    terminal->setFocus();
    QTRY_VERIFY(terminal->hasFocus());

    QTest::keyClick(terminal, Qt::Key_Tab);
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.at(0).at(0).toByteArray(), QByteArray("\t"));
    QVERIFY(terminal->hasFocus());
}

void TestQVTerminal::echoOffShowsNothingUntilDataComes()
{
    Rig rig;
    QTest::keyClicks(&rig.terminal, QStringLiteral("ls"));
    QTest::keyClick(&rig.terminal, Qt::Key_Return);
    QCOMPARE(rig.written, (QList<QByteArray> { "l", "s", "\n" }));
    QCOMPARE(vutest::screenText(rig.terminal.layout()), QString());
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 0));

    // The host's own echo of "ls" comes back here. It shows once, which it would not if the typed
    // keys had been drawn too. The cursor ends on a third, empty line, which screenText leaves
    // out.
    rig.pump.dataIn("ls\r\nfile\r\n");
    QCOMPARE(vutest::screenText(rig.terminal.layout()), QStringLiteral("ls|file"));
    QCOMPARE(rig.pump.bytesAvailable(), 0);
}

void TestQVTerminal::echoOnShowsTextAndOnlyLfForReturn()
{
    Rig rig;
    rig.terminal.setEcho(true);
    rig.terminal.setCrlf(true);
    QTest::keyClicks(&rig.terminal, QStringLiteral("ab"));
    QCOMPARE(vutest::screenText(rig.terminal.layout()), QStringLiteral("ab"));
    QCOMPARE(rig.terminal.cursorPos(), QPoint(2, 0));
    QTest::keyClick(&rig.terminal, Qt::Key_Return);
    // Return moves the cursor from column 2 of row 0 to the start of row 1, a single row down
    // although the device is sent two bytes.
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 1));
    QTest::keyClick(&rig.terminal, Qt::Key_Backspace);
    QTest::keyClick(&rig.terminal, Qt::Key_Left);
    // Special keys are not echoed.
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 1));
    QCOMPARE(vutest::screenText(rig.terminal.layout()), QStringLiteral("ab"));
    // The device gets all of it, echoed or not: "ab", then 0d 0a, then 7f, then the three bytes of
    // the Left key.
    QCOMPARE(rig.allWritten(), QByteArray("ab\r\n\x7f\x1b[D"));
}

void TestQVTerminal::withoutWritableDeviceKeysScrollAndWriteNothing_data()
{
    QTest::addColumn<bool>("withDevice");
    QTest::newRow("no device") << false;
    QTest::newRow("read-only device") << true;
}

void TestQVTerminal::withoutWritableDeviceKeysScrollAndWriteNothing()
{
    QFETCH(bool, withDevice);
    Rig rig(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The rig has already set its read-only pump, so this row takes the device away again.
    if (!withDevice)
        rig.terminal.setIODevice(nullptr);
    // Fed through the slot because a terminal without a device has no pump to read from. A hundred
    // line feeds give the view something to scroll.
    append(rig.terminal, QByteArray(100, '\n'));
    QScrollBar* bar = rig.terminal.verticalScrollBar();
    const int bottom = bar->value();
    // PageUp is expected to move by 10 lines, so the bar needs more room than that above the
    // bottom, or the move would be cut short at 0.
    QVERIFY(bottom > 20);

    QTest::keyClick(&rig.terminal, Qt::Key_PageUp);
    QCOMPARE(bar->value(), bottom - 10);
    QTest::keyClick(&rig.terminal, Qt::Key_PageDown);
    QCOMPARE(bar->value(), bottom);
    // Typed text, Tab, Return, a cursor key, paste() and writeData() are separate ways to write,
    // and none may reach the pump.
    QTest::keyClicks(&rig.terminal, QStringLiteral("x\t"));
    QTest::keyClick(&rig.terminal, Qt::Key_Return);
    QTest::keyClick(&rig.terminal, Qt::Key_Up);
    rig.terminal.paste();
    rig.terminal.writeData("abc");
    QVERIFY(rig.written.isEmpty());
}

void TestQVTerminal::pasteMenuFollowsTheClipboard()
{
    Rig rig;
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard belongs to the application and outlives a single test, so it is emptied first;
    // the menu entry is expected to be disabled.
    clipboard->clear();
    QAction* paste = nullptr;
    for (QAction* action : rig.terminal.actions())
        if (action->text() == QLatin1String("Paste"))
            paste = action;
    QVERIFY(paste);
    QCOMPARE(paste->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+V")));

    rig.terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.terminal));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), rig.terminal.mapToGlobal(QPoint(10, 10)));
    // The test has to get past this call with the menu open, so the menu must be shown without a
    // nested event loop. With QMenu::exec, sendEvent would not return until the menu was closed.
    QApplication::sendEvent(rig.terminal.viewport(), &event);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Paste"));
    QVERIFY(!menu->actions().at(0)->isEnabled());
    menu->close();

    // No event loop turn lies between the change and the check, so the action has to be enabled by
    // the time setText returns.
    clipboard->setText(QStringLiteral("h\u00e9llo \u20ac"));
    QVERIFY(paste->isEnabled());
    paste->trigger();
    // Pasted text is converted as typed text is: seven characters become seven bytes in one write,
    // with e9 for the e acute and "?" for the euro sign.
    QCOMPARE(rig.written, (QList<QByteArray> { "h\xe9llo ?" }));
    clipboard->clear();
    QVERIFY(!paste->isEnabled());
}

void TestQVTerminal::pasteShortcutPastesIntoTheFocusedTerminalOnly()
{
    // Two sessions in one window, as pages of one main window are.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    DataPump pumps[2];
    QVTerminal* terminals[2];
    QList<QByteArray> written[2];
    for (int i = 0; i < 2; ++i) {
        pumps[i].open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        terminals[i] = new QVTerminal(&window);
        terminals[i]->setIODevice(&pumps[i]);
        layout->addWidget(terminals[i]);
        // The index is captured by value, since the loop variable is gone by the time the pumps
        // emit.
        connect(&pumps[i], &DataPump::dataOut, this, [&written, i](const QByteArray& data) { written[i] << data; });
    }
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Both terminals carry the same shortcut. If it applied to the whole window, Qt would find it
    // ambiguous and trigger neither action, so it has to be bound to the focused terminal.
    terminals[1]->setFocus();
    QTRY_VERIFY(terminals[1]->hasFocus());
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    QTest::keyClick(terminals[1], Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(written[1], QList<QByteArray> { "pasted" });
    QVERIFY(written[0].isEmpty());
}

void TestQVTerminal::middleClickWithoutSelectionClipboardWritesNothing()
{
    if (QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has a selection clipboard; tst_qvterminal_x11 tests the paste");
    Rig rig;
    // Text in the ordinary clipboard gives the check its point: a middle click that fell back on
    // it would write "text".
    QApplication::clipboard()->setText(QStringLiteral("text"));
    QTest::mouseClick(rig.terminal.viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(rig.written.isEmpty());
}

void TestQVTerminal::lineFeedsGrowTheBufferAndTheRange()
{
    Rig rig;
    // Room for about eight rows, so that the starting buffer of 24 lines does not fit and the bar
    // has a range. The exact number of rows depends on the frame and bars and is read back below.
    rig.terminal.resize(600, 8 * rig.terminal.cellHeight() + 60);
    rig.terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.terminal));
    const int rows = rig.terminal.visibleRows();
    QVERIFY(rows < 24);
    QScrollBar* bar = rig.terminal.verticalScrollBar();
    QCOMPARE(bar->maximum(), 24 - rows);

    // From row 0, 23 line feeds reach row 23, the last of the 24 lines, so the buffer does not
    // grow. With 8 visible rows the bar would stand at 23 - 7 = 16, which is also its maximum of
    // 24 - 8.
    rig.pump.dataIn(QByteArray(23, '\n'));
    QCOMPARE(rig.terminal.layout().lineCount(), 24);
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 23));
    QCOMPARE(bar->maximum(), 24 - rows);
    QCOMPARE(bar->value(), 23 - (rows - 1));

    // One more line feed passes the end: the buffer grows to 25 lines, and with 8 rows both value
    // and maximum become 17. Nothing is dropped from the top, as the minimum stays 0.
    rig.pump.dataIn("\n");
    QCOMPARE(rig.terminal.layout().lineCount(), 25);
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 24));
    QCOMPARE(bar->maximum(), 25 - rows);
    QCOMPARE(bar->value(), 24 - (rows - 1));
    QCOMPARE(bar->minimum(), 0);
}

void TestQVTerminal::smallerViewportKeepsLinesAndCursorInView()
{
    Rig rig;
    rig.terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.terminal));
    // Thirty line feeds put the prompt on row 30, hence 31 lines, and its eight characters leave
    // the cursor at column 8.
    rig.pump.dataIn(QByteArray(30, '\n') + "prompt$ ");
    const QPoint cursor = rig.terminal.cursorPos();
    QCOMPARE(rig.terminal.layout().lineCount(), 31);

    // Shrinks both directions at once, so both scroll bars have to follow the cursor. The buffer
    // itself must neither lose lines nor wrap them anew.
    rig.terminal.resize(200, 4 * rig.terminal.cellHeight() + 40);
    QTRY_VERIFY(rig.terminal.visibleRows() < 10);
    QCOMPARE(rig.terminal.layout().lineCount(), 31);
    QCOMPARE(rig.terminal.cursorPos(), cursor);
    const int top = rig.terminal.verticalScrollBar()->value();
    QVERIFY(top <= cursor.y() && cursor.y() <= top + rig.terminal.visibleRows() - 1);
    const int left = rig.terminal.horizontalScrollBar()->value();
    QVERIFY(left <= cursor.x() && cursor.x() <= left + rig.terminal.visibleColumns() - 1);
}

void TestQVTerminal::outputBeforeTheFirstShowIsSafe()
{
    QVTerminal terminal;
    QVERIFY(terminal.cellWidth() > 1);
    QVERIFY(terminal.cellHeight() > 1);
    // With no room at all the terminal must still count at least one row and one column, or the
    // scroll position checked below would make no sense.
    terminal.resize(0, 0);
    // The line feeds lead to row 40, and the 200 characters have to wrap over rows 40 to 42, as 80
    // + 80 + 40 do at 80 columns. That makes 43 lines, whatever the size of the widget.
    append(terminal, QByteArray(40, '\n') + QByteArray(200, 'x'));
    QCOMPARE(terminal.layout().lineCount(), 43);
    QVERIFY(terminal.visibleRows() >= 1);
    QVERIFY(terminal.visibleColumns() >= 1);
    QCOMPARE(terminal.verticalScrollBar()->value(), terminal.cursorPos().y() - terminal.visibleRows() + 1);
}

void TestQVTerminal::dataWaitingBeforeTheDeviceIsSetIsShown()
{
    DataPump pump;
    pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    // The length is given because the text holds a zero byte, at which the plain constructor would
    // stop: 5 + 1 + 4 = 10. The zero byte takes no cell on the screen.
    pump.dataIn(QByteArray("early\0bird", 10));
    QVTerminal terminal;
    // No data arrives after this call, so the terminal has to read what already waits and not just
    // listen for more.
    terminal.setIODevice(&pump);
    QCOMPARE(vutest::screenText(terminal.layout()), QStringLiteral("earlybird"));
}

void TestQVTerminal::chunksOfOnePassArePaintedOnce()
{
    Rig rig;
    rig.terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.terminal));
    vutest::PaintCounter paints(rig.terminal.viewport());
    // Lets the first output be painted and then clears the record, so that the count below starts
    // from a quiet widget.
    rig.pump.dataIn("warm up");
    QTRY_COMPARE(paints.fullPaints(), 1);
    paints.rects.clear();

    for (int i = 0; i < 100; ++i)
        rig.pump.dataIn(QByteArray("line ") + QByteArray::number(i) + "\r\n");
    // The event loop has not run since the first chunk, so a rectangle here would mean that a
    // chunk was painted on the spot instead of being scheduled.
    QCOMPARE(paints.rects.size(), 0);
    QTRY_COMPARE(paints.fullPaints(), 1);
    // Two more passes give a second, late repaint the chance to show up before the count is
    // checked again.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(paints.fullPaints(), 1);
    QCOMPARE(rig.terminal.cursorPos(), QPoint(0, 100));
}

void TestQVTerminal::blinkRepaintsTheCursorCellOnly()
{
    Rig rig;
    rig.terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.terminal));
    rig.pump.dataIn("abc");
    QVERIFY(rig.terminal.isCursorVisible());
    vutest::PaintCounter paints(rig.terminal.viewport());
    // The paint for "abc" has to be over before the record is cleared, or it would be counted as
    // the blink's.
    QTRY_VERIFY(!paints.rects.isEmpty());
    QTRY_COMPARE(paints.fullPaints(), 1);
    paints.rects.clear();

    // Blinks by hand, so the test does not wait for a timer.
    QVERIFY(QMetaObject::invokeMethod(&rig.terminal, "toggleCursor", Qt::DirectConnection));
    QVERIFY(!rig.terminal.isCursorVisible());
    QTRY_COMPARE(paints.rects.size(), 1);
    const int w = rig.terminal.cellWidth();
    const int h = rig.terminal.cellHeight();
    // The cursor stands on column 3 of row 0, one cell right of the left margin.
    QCOMPARE(paints.rects.at(0), QRect(QVTerminal::Margin + 4 * w, QVTerminal::Margin, w, h));

    // Output makes the cursor solid again.
    rig.pump.dataIn("d");
    QVERIFY(rig.terminal.isCursorVisible());
}

void TestQVTerminal::backlogBeyondItsLimitIsShownAtOnce()
{
    Rig rig;
    const qint64 slice = QVTerminal::SliceBytes;
    rig.terminal.setBacklogLimit(slice);
    // With s for a slice, 4s + 10 bytes arrive. The first slice leaves 3s + 10, and the next two
    // leave 2s + 10 and s + 10, still above the limit of s. The fourth leaves 10, which may wait
    // for a later turn of the event loop.
    rig.pump.dataIn(QByteArray(int(4 * slice) + 10, 'x'));
    // One slice for this turn, and as many more as bring what waits down to the limit.
    QCOMPARE(rig.pump.bytesAvailable(), qint64(10));
    QTRY_COMPARE(rig.pump.bytesAvailable(), qint64(0));
}

void TestQVTerminal::echoFollowsTheOutputThatWaits()
{
    Rig rig;
    rig.terminal.setEcho(true);
    const int slice = int(QVTerminal::SliceBytes);
    // Longer than one slice, so the prompt at the end is still waiting when dataIn returns, as the
    // next check makes sure.
    rig.pump.dataIn(QByteArray(slice, 'x') + QByteArray(slice, 'y') + "\r\n$ ");
    QVERIFY(rig.pump.bytesAvailable() > 0);
    QTest::keyClicks(&rig.terminal, QStringLiteral("ls"));
    // The echo must first bring in all the waiting output. Otherwise "ls" would land among the x
    // and y characters, ahead of the prompt it was typed after.
    QCOMPARE(rig.pump.bytesAvailable(), qint64(0));
    QCOMPARE(rig.allWritten(), QByteArray("ls"));
    const QVTLayout& layout = rig.terminal.layout();
    const QPoint cursor = rig.terminal.cursorPos();
    QString last;
    for (const QVTChar& cell : layout.lineAt(cursor.y()).chars())
        last.append(cell.c());
    QCOMPARE(last, QStringLiteral("$ ls"));
    // Two characters of prompt and two of echo, counted from column 0 of the new line.
    QCOMPARE(cursor.x(), 4);
}

void TestQVTerminal::fixedPitchFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("used");
    QTest::newRow("a fixed-pitch font is kept") << "Source Code Pro"
                                                << "Source Code Pro";
    QTest::newRow("a proportional font gives the shipped one") << "Open Sans"
                                                               << "Source Code Pro";
}

// Whatever font the system calls fixed, every printable character is one cell wide.
void TestQVTerminal::fixedPitchFont()
{
    QFETCH(QString, family);
    QFETCH(QString, used);

    QFont preferred(family, 13);
    preferred.setStyleHint(QFont::TypeWriter);
    const QFont font = QVTerminal::fixedPitchFont(preferred);
    // QFontInfo tells which font was really matched, while QFont would just repeat the family that
    // was asked for.
    const QFontInfo info(font);
    QCOMPARE(info.family(), used);
    QVERIFY(info.fixedPitch());
    QCOMPARE(font.pointSize(), 13);
    const QFontMetrics metrics(font);
    // The QByteArray keeps the literal's closing zero out of the loop. The set mixes narrow
    // characters such as "i" and "|" with wide ones such as "W", which differ in a proportional
    // font.
    for (const char c : QByteArray("iMW.|_@ 0"))
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char(c)), metrics.horizontalAdvance(QLatin1Char('M')));
}

// Here the system's fixed font is whatever the platform gives; on this offscreen one it is
// a proportional font.
void TestQVTerminal::everyCharacterHoldsItsCell()
{
    QVTerminal terminal;
    const QFont font = terminal.format().font();
    QVERIFY(QFontInfo(font).fixedPitch());
    const QFontMetrics metrics(font);
    for (int c = 0x20; c <= 0xff; ++c) {
        // Leaves out 7f to 9f, which are control characters without a glyph. What remains is 95
        // characters from 20 to 7e and 96 from a0 to ff.
        if (c < 0x7f || c >= 0xa0)
            QCOMPARE(metrics.horizontalAdvance(QChar(c)), terminal.cellWidth());
    }
}

// Provides main(). The test class is declared in a source file, so its moc output has to be
// included after it.
VU_TEST_MAIN(TestQVTerminal)
#include "tst_qvterminal.moc"
