/*
 * Checks when a label works out its shortened text and that this text is what it paints. The text
 * is computed on resize events and when it is set on a shown label, so the tests show the label
 * before reading it. Painting is judged by comparing grabbed images with those of a second label.
 */
#include "shell/ElidedLabel.h"

#include "support/TestMain.h"

#include <QImage>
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
};

void TestElidedLabel::textFromTheConstructorWaitsForTheFirstResize()
{
    ElidedLabel label(longText, Qt::ElideMiddle);
    QCOMPARE(label.elideMode(), Qt::ElideMiddle);
    QCOMPARE(label.text(), longText);
    // Empty means not worked out yet, although text() already returns the whole text.
    QVERIFY(label.elidedText().isEmpty());

    // Qt holds back the resize event of a hidden widget until it is shown, so this call alone
    // computes nothing.
    label.resize(120, 20);
    QVERIFY(label.elidedText().isEmpty());
    // Shown, it gets its first resize event.
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(!label.elidedText().isEmpty());
    QVERIFY(label.elidedText().contains(ellipsis));
    // Eliding in the middle keeps the end of the text, so the ellipsis must not come last.
    QVERIFY(!label.elidedText().endsWith(ellipsis));
}

void TestElidedLabel::textFitsTheWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("a long text in a narrow label ends in an ellipsis") << longText << 120 << true;
    QTest::newRow("a short text in a wide label shows whole") << QStringLiteral("Payroll") << 300 << false;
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
    // Set after the label is shown, so no resize follows and setText() itself must shorten the
    // text.
    label.setText(text);
    if (shortened) {
        QVERIFY(label.elidedText().endsWith(ellipsis));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.elidedText()) <= width);
    } else {
        QCOMPARE(label.elidedText(), text);
    }

    // A resize works the text out again: wide enough, everything shows.
    label.resize(2000, 24);
    // No waiting is needed, as a visible widget gets its resize event within resize().
    QCOMPARE(label.elidedText(), text);

    // What is painted is the shortened text, not QLabel's.
    label.resize(width, 24);
    // The reference gets the already shortened text, which fits as it is, so equal images show
    // that the first label painted exactly that text.
    ElidedLabel reference;
    reference.resize(width, 24);
    reference.setText(label.elidedText());
    QCOMPARE(label.grab().toImage(), reference.grab().toImage());
}

void TestElidedLabel::elideNonePaintsLikeAPlainLabel()
{
    const QString text = QStringLiteral("Fees && Fines are due");
    ElidedLabel elided(text, Qt::ElideNone);
    QLabel plain(text);
    // The cast gives both list entries one type, without which the list's type could not be
    // deduced.
    for (QLabel* label : { static_cast<QLabel*>(&elided), &plain }) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->resize(90, 30);
    }
    const QImage a = elided.grab().toImage();
    QCOMPARE(a, plain.grab().toImage());

    // Against an eliding label the same text reads differently, so the comparison means something.
    ElidedLabel eliding(text);
    // Alignment and size match the labels above, so only the elide mode can make the images
    // differ.
    eliding.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eliding.resize(90, 30);
    QVERIFY(a != eliding.grab().toImage());
}

VU_TEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
