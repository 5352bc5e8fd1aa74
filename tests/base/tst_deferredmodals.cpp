/*
 * Posts short and oversized texts through DeferredModals and checks that the message box stays
 * within the screen. An answerer set up before the post copies the box's size, texts and screen
 * area while the box is open, then presses OK. The assertions run on those copies, so they need no
 * live box.
 */
#include "base/DeferredModals.h"

#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QMessageBox>
#include <QScreen>
#include <QtTest>

class TestDeferredModals : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxFitsTheScreen_data();
    void messageBoxFitsTheScreen();
};

void TestDeferredModals::messageBoxFitsTheScreen_data()
{
    QTest::addColumn<QString>("text");
    // True where the box should show only the start of the text and put the whole of it in its
    // details.
    QTest::addColumn<bool>("cut");
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QTest::newRow("a few lines are shown as they are")
        << QStringLiteral("Maintenance at noon.\nSave your work.") << false;
    QTest::newRow("10,000 lines") << lines.join(QLatin1Char('\n')) << true;
    // Without a blank there is no place to wrap at a word, so this row strains the width where the
    // 10,000 lines strain the height.
    QTest::newRow("one line of 200,000 characters") << QString(200000, QLatin1Char('x')) << true;
    QTest::newRow("one word of 200,000 characters between lines")
        << QStringLiteral("first\n") + QString(200000, QLatin1Char('x')) + QStringLiteral("\nlast") << true;
}

void TestDeferredModals::messageBoxFitsTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QWidget owner;
    owner.show();
    DeferredModals modals(&owner);
    QSize size;
    QString shown;
    QString details;
    QRect screen;
    // The lambda writes to the locals above by reference; they are declared first and so outlive
    // the answerer.
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            size = box->size();
            shown = box->informativeText();
            details = box->detailedText();
            screen = box->screen()->availableGeometry();
        }
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
    });
    modals.postMessage(QMessageBox::Warning, QString(),
                       QStringLiteral("The Vu system sent the following notification:"), text, &owner);
    // Runs the event loop until the modal has been answered; the copies hold nothing to compare
    // before that.
    QTRY_VERIFY(answer.answered());
    QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    if (!cut) {
        QCOMPARE(shown, text);
        QVERIFY(details.isEmpty());
        return;
    }
    // The start of the text, and the whole of it in the details.
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Without its final ellipsis, what is shown must be an exact prefix of the text: "abc…" is
    // checked as "abc".
    QVERIFY(text.startsWith(shown.chopped(1)));
    QCOMPARE(details, text);
}

VU_TEST_MAIN(TestDeferredModals)
#include "tst_deferredmodals.moc"
