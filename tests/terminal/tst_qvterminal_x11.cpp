#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"

#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

// Middle-click paste on the xcb platform, which has a selection clipboard.
class TestQVTerminalX11 : public QObject
{
    Q_OBJECT

private slots:
    void middleClickPastesTheSelection();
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

    clipboard->setText(QStringLiteral("sel\u00e9cted"), QClipboard::Selection);
    clipboard->setText(QStringLiteral("other"), QClipboard::Clipboard);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("sel\u00e9cted"));
    QTest::mouseClick(terminal.viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.at(0).at(0).toByteArray(),
             QByteArray("sel\xe9"
                        "cted"));
    // Local echo shows it too.
    QCOMPARE(terminal.cursorPos(), QPoint(8, 0));

    QTest::mouseClick(terminal.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(out.count(), 1);
}

VU_TEST_MAIN(TestQVTerminalX11)
#include "tst_qvterminal_x11.moc"
