/*
 * Checks how ElidedLabel shortens text to its width, what it paints, how little width it asks for
 * and when it offers the full text as a tool tip. The expected values follow from the label's own
 * font metrics or from a second label painted the same way, so they do not depend on the
 * platform's font. Labels are mostly shown before their shortened text is read, because a hidden
 * widget gets its resize event late.
 */
#include "base/ElidedLabel.h"

#include "support/TestMain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QtTest>

namespace {
const QChar ellipsis(0x2026);
const QString longText = QStringLiteral("Student Records and Academic History of Every Enrolled Learner");
} // namespace

class TestElidedLabel : public QObject
{
    Q_OBJECT
private slots:
    void textFromTheConstructorWaitsForTheFirstResize();
    void textFitsTheWidth_data();
    void textFitsTheWidth();
    void elideNonePaintsLikeAPlainLabel();
    void longTextAsksForNoWidth_data();
    void longTextAsksForNoWidth();
};

void TestElidedLabel::textFromTheConstructorWaitsForTheFirstResize()
{
    ElidedLabel label(longText, Qt::ElideMiddle);
    QCOMPARE(label.elideMode(), Qt::ElideMiddle);
    QCOMPARE(label.text(), longText);
    QVERIFY(label.elidedText().isEmpty());

    label.resize(120, 20);
    // Qt holds back the resize event of a hidden widget, so the new size alone works nothing out.
    QVERIFY(label.elidedText().isEmpty());
    // Shown, it gets its first resize event.
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(!label.elidedText().isEmpty());
    QVERIFY(label.elidedText().contains(ellipsis));
    // Middle elision keeps the end of the text, so the ellipsis sits inside it.
    QVERIFY(!label.elidedText().endsWith(ellipsis));
}

void TestElidedLabel::textFitsTheWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("a long text in a narrow label ends in an ellipsis") << longText << 120 << true;
    QTest::newRow("a short text in a wide label shows whole") << QStringLiteral("Payroll") << 300 << false;
    // QLabel reads a single ampersand as a shortcut marker and would not draw it; here it must
    // survive as text.
    QTest::newRow("an ampersand is shown as such") << QStringLiteral("Fees & Fines") << 300 << false;
}

void TestElidedLabel::textFitsTheWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, shortened);

    ElidedLabel label;
    QCOMPARE(label.elideMode(), Qt::ElideRight);
    label.resize(width, 24);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // Set after the first resize event, so the text is shortened from the known width at once.
    label.setText(text);
    if (shortened) {
        QVERIFY(label.elidedText().endsWith(ellipsis));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.elidedText()) <= width);
    } else {
        QCOMPARE(label.elidedText(), text);
    }

    // A resize works the text out again: wide enough, everything shows.
    label.resize(2000, 24);
    QCOMPARE(label.elidedText(), text);

    // What is painted is the shortened text, not QLabel's.
    label.resize(width, 24);
    // The reference gets text that already fits the same width, so it has nothing left to shorten
    // and both images must match pixel for pixel.
    ElidedLabel reference;
    reference.resize(width, 24);
    reference.setText(label.elidedText());
    QCOMPARE(label.grab().toImage(), reference.grab().toImage());
}

void TestElidedLabel::elideNonePaintsLikeAPlainLabel()
{
    // In a plain QLabel the doubled ampersand is drawn as one, and with no eliding this label has
    // to do the same.
    const QString text = QStringLiteral("Fees && Fines are due");
    ElidedLabel elided(text, Qt::ElideNone);
    QLabel plain(text);
    // The cast gives both entries the type QLabel*, without which the braced list has no single
    // type to deduce.
    for (QLabel* label : { static_cast<QLabel*>(&elided), &plain }) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->resize(90, 30);
    }
    // Neither label is shown; grab() delivers the pending resize before it renders.
    const QImage a = elided.grab().toImage();
    QCOMPARE(a, plain.grab().toImage());

    // Against an eliding label the same text reads differently, so the comparison means something.
    ElidedLabel eliding(text);
    eliding.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eliding.resize(90, 30);
    QVERIFY(a != eliding.grab().toImage());
}

void TestElidedLabel::longTextAsksForNoWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ownTip");
    // The tip expected on hovering; empty means that none may appear.
    QTest::addColumn<QString>("tip");
    QStringList words;
    for (int i = 0; i < 350; ++i)
        words << QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString sentence = words.join(QLatin1Char(' '));
    // With no blank in it, this word gives a layout no place to break, unlike the sentence.
    const QString word(3500, QLatin1Char('x'));
    QTest::newRow("a short text shows whole, without a tip") << QStringLiteral("Payroll") << QString() << QString();
    QTest::newRow("3,500 characters: the whole text is the tip") << sentence << QString() << sentence;
    QTest::newRow("one word of 3,500 characters: the whole word is the tip") << word << QString() << word;
    QTest::newRow("a tip of its own stays") << sentence << QStringLiteral("Own tip") << QStringLiteral("Own tip");
}

void TestElidedLabel::longTextAsksForNoWidth()
{
    QFETCH(QString, text);
    QFETCH(QString, ownTip);
    QFETCH(QString, tip);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new ElidedLabel(&window);
    // An empty string leaves the label without a tip of its own, as in all rows but the last.
    label->setToolTip(ownTip);
    layout->addWidget(label);
    label->setText(text);
    // The window is no wider for the text than for an ellipsis, and the text fits it.
    const int ellipsisWidth = label->fontMetrics().horizontalAdvance(ellipsis);
    const QMargins margins = layout->contentsMargins();
    // The layout adds its margins to the label's minimum width, so a label asking for room for its
    // text would push the window past this sum.
    QVERIFY2(window.minimumSizeHint().width() <= ellipsisWidth + margins.left() + margins.right(),
             qPrintable(QString::number(window.minimumSizeHint().width())));
    window.resize(300, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Compares two truth values: the 7 characters of "Payroll" must show whole in the 300 pixel
    // window, and the texts of thousands must not.
    QCOMPARE(label->elidedText() == text, text.size() < 100);

    // A help event sent directly stands in for a resting mouse; it is handled before sendEvent()
    // returns, so the tip can be read on the next line.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &hover);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
    QToolTip::hideText();
}

VU_TEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
