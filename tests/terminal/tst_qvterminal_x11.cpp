/*
 * Drives a terminal widget on a real X server and checks the bytes it writes to its device. Both
 * tests open a DataPump, spy on its dataOut signal and hand it to the terminal, so text that is
 * pasted or typed comes out as signal arguments. The second test also holds its own connection to
 * the server, on which it counts the bells. An X selection and the XKB extension must be there, or
 * the checks at the start of the tests fail.
 */
#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"

#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>

// Middle-click paste and the bell on the xcb platform, which has a selection clipboard
// and a server that reports bells.
class TestQVTerminalX11 : public QObject
{
    Q_OBJECT

private slots:
    void middleClickPastesTheSelection();
    void textOutsideLatin1RingsTheBell();
};

void TestQVTerminalX11::middleClickPastesTheSelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());
    DataPump pump;
    pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QSignalSpy out(&pump, &DataPump::dataOut);
    QVTerminal terminal;
    terminal.setIODevice(&pump);
    terminal.setEcho(true);
    terminal.resize(400, 300);

    // Two different texts, so that a paste from the wrong one shows in the bytes.
    clipboard->setText(QStringLiteral("sel\u00e9cted"), QClipboard::Selection);
    clipboard->setText(QStringLiteral("other"), QClipboard::Clipboard);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("sel\u00e9cted"));
    QTest::mouseClick(terminal.viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(out.count(), 1);
    // The literal is split after \xe9 because a hexadecimal escape would take the c that follows
    // as one more digit.
    QCOMPARE(out.at(0).at(0).toByteArray(),
             QByteArray("sel\xe9"
                        "cted"));
    // Local echo shows it too.
    QCOMPARE(terminal.cursorPos(), QPoint(8, 0));

    QTest::mouseClick(terminal.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(out.count(), 1);
}

void TestQVTerminalX11::textOutsideLatin1RingsTheBell()
{
    // The X server tells every client that asks about each bell it rings.
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = connection.get();
    QVERIFY(display);
    int opcode = 0, eventBase = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    QVERIFY(XkbQueryExtension(display, &opcode, &eventBase, &error, &major, &minor));
    QVERIFY(XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
    // Waits until the server has handled the event selection. The terminal rings over another
    // connection, so without this an early bell could be missed.
    XSync(display, False);
    const Atom marker = XInternAtom(display, "VU_TEST_MARKER", False);
    int bells = 0;
    bool markerRung = false;
    const auto readBells = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const auto* bell = reinterpret_cast<const XkbBellNotifyEvent*>(&event);
            // XKB events share the one type eventBase and differ in xkb_type, so both are tested.
            if (event.type != eventBase || bell->xkb_type != XkbBellNotify)
                continue;
            if (bell->name == marker)
                markerRung = true;
            else if (!markerRung)
                ++bells;
        }
        return markerRung;
    };

    DataPump pump;
    pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QSignalSpy out(&pump, &DataPump::dataOut);
    QVTerminal terminal;
    terminal.setIODevice(&pump);
    terminal.resize(400, 300);
    terminal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&terminal));

    // U+00E9 fits Latin-1 and goes out as the one byte E9; the next key, U+0436, does not fit and
    // rings instead.
    QTest::sendKeyEvent(QTest::Click, &terminal, Qt::Key_unknown, QStringLiteral("\u00e9"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, &terminal, Qt::Key_unknown, QStringLiteral("\u0436"), Qt::NoModifier);
    QApplication::clipboard()->setText(QStringLiteral("rm \u0416*"));
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("rm \u0416*"));
    terminal.paste();
    QApplication::clipboard()->setText(QStringLiteral("ok"));
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("ok"));
    terminal.paste();
    // A bell of the test's own, asked for after the terminal's: the ones before it are all.
    XkbBell(display, None, 0, marker);
    XFlush(display);
    QTRY_VERIFY(readBells());

    // One for the typed U+0436 and one for the refused paste, of which not even the leading "rm "
    // is written.
    QCOMPARE(bells, 2);
    QByteArray written;
    for (const QList<QVariant>& chunk : qAsConst(out))
        written += chunk.at(0).toByteArray();
    QCOMPARE(written, QByteArray("\xe9ok"));
}

VU_TEST_MAIN(TestQVTerminalX11)
#include "tst_qvterminal_x11.moc"
