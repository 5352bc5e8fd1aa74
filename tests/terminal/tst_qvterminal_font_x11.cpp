#include "terminal/QVTerminal.h"

#include "resources/VuResources.h"

#include "support/TestMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

// On the xcb platform with a font configuration whose fixed font is a proportional one, as
// on a machine without any monospace font.
class TestQVTerminalFontX11 : public QObject
{
    Q_OBJECT

private slots:
    void everyCharacterHoldsItsCellWithoutAMonospaceSystemFont();
};

void TestQVTerminalFontX11::everyCharacterHoldsItsCellWithoutAMonospaceSystemFont()
{
    // As the client does at start-up, before any window.
    vuInitResources();
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/SourceCodePro-Regular.ttf")) >= 0);
    QVERIFY2(!QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).fixedPitch(),
             "this test needs a system whose fixed font is proportional");

    QVTerminal terminal;
    const QFont font = terminal.format().font();
    QCOMPARE(QFontInfo(font).family(), QVTerminal::ShippedMonospaceFamily);
    QVERIFY(QFontInfo(font).fixedPitch());
    const QFontMetrics metrics(font);
    for (int c = 0x20; c <= 0xff; ++c) {
        if (c >= 0x7f && c < 0xa0)
            continue;
        if (metrics.horizontalAdvance(QChar(c)) != terminal.cellWidth())
            QFAIL(qPrintable(QStringLiteral("U+%1 is %2 pixels wide, a cell %3")
                                 .arg(c, 4, 16, QLatin1Char('0'))
                                 .arg(metrics.horizontalAdvance(QChar(c)))
                                 .arg(terminal.cellWidth())));
    }
}

VU_TEST_MAIN(TestQVTerminalFontX11)
#include "tst_qvterminal_font_x11.moc"
