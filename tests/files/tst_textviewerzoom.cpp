#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "files/FileViewer.h"
#include "support/TestMain.h"

#include <QFontDatabase>
#include <QSettings>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtTest>

// The text viewer under the application's style sheet, as the client shows it: the text's
// size follows the control's own zoom (Ctrl and the wheel), whatever the sheet gives other
// widgets, and the size at closing is the next viewer's.
class TestTextViewerZoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StyleManager::init(); }
    void init() { QSettings().remove(SettingsKeys::FileViewerGroup); }
    void ctrlWheelZoomsAndTheNextViewerKeepsTheSize_data();
    void ctrlWheelZoomsAndTheNextViewerKeepsTheSize();
};

namespace {

QTextEdit* textOf(QWidget* viewer)
{
    return viewer->findChild<QTextEdit*>(QStringLiteral("textEdit"));
}

void ctrlWheel(QTextEdit* edit, int steps)
{
    const QPointF at(edit->viewport()->rect().center());
    QWheelEvent wheel(at, QPointF(edit->viewport()->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit->viewport(), &wheel);
}

} // namespace

void TestTextViewerZoom::ctrlWheelZoomsAndTheNextViewerKeepsTheSize_data()
{
    QTest::addColumn<int>("steps");
    // Closed by its window's close, or by Escape (a dialog's closing without a close event).
    QTest::addColumn<bool>("escape");
    QTest::newRow("two steps larger, window closed") << 2 << false;
    QTest::newRow("one step smaller, Escape") << -1 << true;
}

void TestTextViewerZoom::ctrlWheelZoomsAndTheNextViewerKeepsTheSize()
{
    QFETCH(int, steps);
    QFETCH(bool, escape);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    qreal zoomed = 0;
    {
        FileViewer first(QStringLiteral("select name from dept"));
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QTextEdit* edit = textOf(&first);
        const qreal natural = edit->font().pointSizeF();
        QCOMPARE(natural, fixed.pointSizeF());
        QCOMPARE(edit->font().family(), fixed.family());

        ctrlWheel(edit, steps);
        zoomed = edit->font().pointSizeF();
        QCOMPARE(zoomed, natural + steps);
        QCOMPARE(edit->document()->defaultFont().pointSizeF(), zoomed);

        // The sheet is applied again at a change of theme or font scale: the zoom stays.
        StyleManager::instance()->updateThemeName(QStringLiteral("Default (Dark)"));
        StyleManager::updateFontScale(150);
        StyleManager::updateFontScale(100);
        QTRY_COMPARE(edit->font().styleHint(), QFont::TypeWriter);
        QCOMPARE(edit->font().family(), fixed.family());
        QCOMPARE(edit->font().pointSizeF(), zoomed);
        if (escape)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            first.close();
        QVERIFY(!first.isVisible());
    }
    QCOMPARE(
        QSettings().value(SettingsKeys::FileViewerGroup + QStringLiteral("/") + SettingsKeys::FontPointSize).toReal(),
        zoomed);

    FileViewer second(QStringLiteral("select title from course"));
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(textOf(&second)->font().pointSizeF(), zoomed);
    QCOMPARE(textOf(&second)->font().family(), fixed.family());
    QCOMPARE(textOf(&second)->document()->defaultFont().pointSizeF(), zoomed);
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Light)"));
}

VU_TEST_MAIN(TestTextViewerZoom)
#include "tst_textviewerzoom.moc"
