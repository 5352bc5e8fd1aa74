/*
 * Checks a round number badge by painting it into an off-screen image and reading pixels back, and
 * by counting the paint events it gets. The palette gives disc and digits colours that differ
 * strongly in green, so one channel tells them apart. Painting tests never show the badge, while
 * the repaint and layout tests need it exposed in a real window first.
 */
#include "shell/CircleNumberWidget.h"

#include "support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the badge, so counting does not stop the
        // painting.
        return false;
    }
};

// What the badge itself paints, on a transparent ground.
QImage paintedBy(CircleNumberWidget& badge)
{
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the transparency checks would read
    // garbage.
    image.fill(Qt::transparent);
    // Empty flags leave out the window background that render() draws by default, which would
    // cover the transparent ground.
    badge.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}
} // namespace

class TestCircleNumberWidget : public QObject
{
    Q_OBJECT
private slots:
    void zeroPaintsNothing();
    void numberIsDrawnOnADisc();
    void numberTooLargeForTheDiscIsDrawnSmaller_data();
    void numberTooLargeForTheDiscIsDrawnSmaller();
    void onlyAChangedNumberRepaints();
    void staysSquare();
};

void TestCircleNumberWidget::zeroPaintsNothing()
{
    CircleNumberWidget badge(0);
    badge.resize(32, 32);
    QCOMPARE(badge.number(), 0);
    const QImage image = paintedBy(badge);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgba(0, 0, 0, 0));
}

void TestCircleNumberWidget::numberIsDrawnOnADisc()
{
    CircleNumberWidget badge(7);
    QPalette palette = badge.palette();
    palette.setColor(QPalette::Base, QColor(200, 0, 0));
    palette.setColor(QPalette::Text, QColor(255, 255, 255));
    badge.setPalette(palette);
    badge.resize(32, 32);
    const QImage image = paintedBy(badge);
    // The pixel is inside the disc but left of the digit. The corner (0, 0) is about 22 pixels
    // from the centre, beyond the radius of 16.
    QCOMPARE(image.pixelColor(5, 16), QColor(200, 0, 0));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    int light = 0;
    // Only the middle 16 by 16 pixels are searched. The disc has green 0, so a value over 100
    // comes from the digit, smoothed edges included.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            if (image.pixelColor(x, y).green() > 100)
                ++light;
    QVERIFY2(light > 3, "the digit is drawn in the Text colour");
}

void TestCircleNumberWidget::numberTooLargeForTheDiscIsDrawnSmaller_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("one digit") << 7;
    QTest::newRow("two digits") << 42;
    QTest::newRow("three digits") << 100;
}

// A font far too large for the badge (as a large font scale makes it): the digits are drawn
// smaller, inside the disc and about its centre, where the font's own size would have
// filled the square past the disc's edge and cut the digits at the square's.
void TestCircleNumberWidget::numberTooLargeForTheDiscIsDrawnSmaller()
{
    QFETCH(int, number);
    CircleNumberWidget badge(number);
    QPalette palette = badge.palette();
    palette.setColor(QPalette::Base, QColor(200, 0, 0));
    palette.setColor(QPalette::Text, QColor(255, 255, 255));
    badge.setPalette(palette);
    QFont font = badge.font();
    font.setPixelSize(40);
    badge.setFont(font);
    badge.resize(16, 16);
    const QImage image = paintedBy(badge);
    int digits = 0;
    QRect inked;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Half a pixel is added to measure from the pixel's centre. Pixel (1, 1) gives 6.5 *
            // 6.5 * 2 = 84.5, over 81, so it must be clear, while (2, 2) gives 60.5 and may be
            // painted.
            const qreal dx = x + 0.5 - 8;
            const qreal dy = y + 0.5 - 8;
            // Outside the disc (and its edge's smoothing) nothing is drawn.
            if (dx * dx + dy * dy > 9 * 9)
                QVERIFY2(pixel.alpha() == 0, qPrintable(QStringLiteral("drawn at %1, %2").arg(x).arg(y)));
            if (pixel.green() > 100) {
                ++digits;
                // Uniting with a null QRect yields the other one, so the first digit pixel starts
                // the bounds.
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY2(digits > 3, "the number is drawn");
    // About the disc's centre.
    QVERIFY2(qAbs(inked.center().x() - 7.5) <= 1.5 && qAbs(inked.center().y() - 7.5) <= 1.5,
             qPrintable(QStringLiteral("digits over %1, %2, %3 x %4")
                            .arg(inked.x())
                            .arg(inked.y())
                            .arg(inked.width())
                            .arg(inked.height())));
}

void TestCircleNumberWidget::onlyAChangedNumberRepaints()
{
    CircleNumberWidget badge(3);
    badge.resize(16, 16);
    badge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&badge));
    PaintCounter counter;
    // Installed after the window is exposed, so the first paint is not counted.
    badge.installEventFilter(&counter);

    badge.setNumber(4);
    QTRY_COMPARE(counter.paints, 1);
    QCOMPARE(badge.number(), 4);

    badge.setNumber(4);
    // Gives a wrongly requested repaint the chance to arrive; comparing at once would pass without
    // proving anything.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(counter.paints, 1);

    // Zero draws nothing, yet changing to it must repaint to remove the old digits.
    badge.setNumber(0);
    QTRY_COMPARE(counter.paints, 2);
}

void TestCircleNumberWidget::staysSquare()
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    // With margins the badge would get less than the column's 16 pixels of width.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* badge = new CircleNumberWidget(12, &column);
    badge->setMaximumSize(16, 16);
    layout->addWidget(badge);
    QVERIFY(badge->hasHeightForWidth());
    QCOMPARE(badge->heightForWidth(16), 16);
    // 23 is over the maximum of 16, so the answer follows the width asked about and not the size
    // limit.
    QCOMPARE(badge->heightForWidth(23), 23);
    column.resize(16, 40);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    QCOMPARE(badge->width(), 16);
    QCOMPARE(badge->height(), 16);
}

VU_TEST_MAIN(TestCircleNumberWidget)
#include "tst_circlenumberwidget.moc"
