/*
 * Checks where an overlay puts its box: centred on a resize, moved by a left-button drag, held
 * inside the overlay's edges, and left in place once the user has put it somewhere. Layer builds a
 * page, an overlay and a box for a test and sends mouse events straight to the overlay, so the
 * real pointer plays no part. The expected positions follow from the 400 x 300 overlay and the
 * box's size.
 */
#include "classic/AbstractDraggableOverlay.h"

#include "support/TestMain.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// An overlay of 400 x 300 on a page, with one box.
struct Layer
{
    // Held by value at the root of the widget tree: its destruction deletes the overlay, and the
    // overlay deletes the box, so the two raw pointers need no delete.
    QWidget page;
    AbstractDraggableOverlay* overlay;
    QFrame* box;

    explicit Layer(QSize boxSize)
    {
        page.resize(400, 300);
        overlay = new AbstractDraggableOverlay(&page);
        box = new QFrame(overlay);
        box->resize(boxSize);
        overlay->setWidget(box);
        page.show();
        // Sized last, with the box set and the page shown: Qt holds back the resize event of a
        // hidden widget, and the tests read the box's position as soon as the Layer is built.
        overlay->resize(400, 300);
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint local, QPoint global)
    {
        // A move reports the left button as held even when a test sends it after the release, so
        // the held button alone does not tell the overlay that a drag is running.
        QMouseEvent event(type, local, global, button, type == QEvent::MouseMove ? Qt::LeftButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(overlay, &event);
    }

    // A left-button drag from the box's top-left corner (+5, +5) by delta.
    void drag(QPoint delta)
    {
        const QPoint start = box->pos() + QPoint(5, 5);
        // A constant shift keeps the travel equal in local and global coordinates while making the
        // two positions differ.
        const QPoint global = start + QPoint(1000, 1000);
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, start, global);
        mouse(QEvent::MouseMove, Qt::NoButton, start + delta, global + delta);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, start + delta, global + delta);
    }
};

} // namespace

class TestAbstractOverlay : public QObject
{
    Q_OBJECT
private slots:
    void titleChangeIsSignalledOnce();
    void boxGetsItsShadow();
    void boxIsCentredOnResize_data();
    void boxIsCentredOnResize();
    void dragIsClampedToTheOverlay_data();
    void dragIsClampedToTheOverlay();
    void onlyALeftPressOnTheBoxStartsADrag_data();
    void onlyALeftPressOnTheBoxStartsADrag();
    void userPlacedBoxStaysUnlessItSticksOut();
};

void TestAbstractOverlay::titleChangeIsSignalledOnce()
{
    AbstractOverlay overlay;
    QSignalSpy spy(&overlay, &AbstractOverlay::titleTextChanged);
    overlay.setTitleText(QStringLiteral("Orders"));
    overlay.setTitleText(QStringLiteral("Orders"));
    // Setting the same title again must not signal a second time.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Orders"));
    QCOMPARE(overlay.property("titleText").toString(), QStringLiteral("Orders"));
}

void TestAbstractOverlay::boxGetsItsShadow()
{
    Layer layer(QSize(100, 60));
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(layer.box->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 8.0);
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 50));
    QCOMPARE(shadow->offset(), QPointF(4, 4));
    QCOMPARE(layer.box->parentWidget(), layer.overlay);
    QCOMPARE(layer.box->size(), QSize(100, 60));
}

void TestAbstractOverlay::boxIsCentredOnResize_data()
{
    QTest::addColumn<QSize>("boxSize");
    QTest::addColumn<QPoint>("expected");
    // x is (400 - 100) / 2 = 150 and y is (300 - 60) / 3 = 80.
    QTest::newRow("a small box sits centred, a third of the free height down") << QSize(100, 60) << QPoint(150, 80);
    // Centring would give (400 - 500) / 2 = -50, which is held at 0 so that the box's left side
    // stays in view.
    QTest::newRow("a box wider than the overlay sits at x 0") << QSize(500, 60) << QPoint(0, 80);
    QTest::newRow("a box taller than the overlay sits at y 0") << QSize(100, 400) << QPoint(150, 0);
}

void TestAbstractOverlay::boxIsCentredOnResize()
{
    QFETCH(QSize, boxSize);
    QFETCH(QPoint, expected);
    Layer layer(boxSize);
    QCOMPARE(layer.box->pos(), expected);
}

void TestAbstractOverlay::dragIsClampedToTheOverlay_data()
{
    QTest::addColumn<QSize>("boxSize");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected");
    // From the centred (150, 80): 150 - 20 = 130 and 80 + 30 = 110.
    QTest::newRow("a short drag moves the box by the mouse's travel")
        << QSize(100, 60) << QPoint(-20, 30) << QPoint(130, 110);
    // The largest position that fits is 400 - 100 = 300 across and 300 - 60 = 240 down.
    QTest::newRow("far beyond the right and bottom edges stops flush with them")
        << QSize(100, 60) << QPoint(5000, 5000) << QPoint(300, 240);
    QTest::newRow("far beyond the left and top edges stops at 0")
        << QSize(100, 60) << QPoint(-5000, -5000) << QPoint(0, 0);
    // No x fits a box of 500 in 400, so 0 wins over the negative right limit; y still follows the
    // mouse, 80 + 10 = 90.
    QTest::newRow("a box wider than the overlay is held at x 0") << QSize(500, 60) << QPoint(50, 10) << QPoint(0, 90);
}

void TestAbstractOverlay::dragIsClampedToTheOverlay()
{
    QFETCH(QSize, boxSize);
    QFETCH(QPoint, delta);
    QFETCH(QPoint, expected);
    Layer layer(boxSize);
    layer.drag(delta);
    QCOMPARE(layer.box->pos(), expected);
    QVERIFY(layer.overlay->placedByUser());

    // The drag has ended: a later move leaves the box where it is.
    layer.mouse(QEvent::MouseMove, Qt::NoButton, QPoint(1, 1), QPoint(0, 0));
    QCOMPARE(layer.box->pos(), expected);
}

void TestAbstractOverlay::onlyALeftPressOnTheBoxStartsADrag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("a right press on the box") << int(Qt::RightButton) << QPoint(160, 90);
    // The box covers x 150 to 249 and y 80 to 139, so (10, 10) misses it.
    QTest::newRow("a left press outside the box") << int(Qt::LeftButton) << QPoint(10, 10);
}

void TestAbstractOverlay::onlyALeftPressOnTheBoxStartsADrag()
{
    QFETCH(int, button);
    QFETCH(QPoint, at);
    Layer layer(QSize(100, 60));
    layer.mouse(QEvent::MouseButtonPress, Qt::MouseButton(button), at, at);
    layer.mouse(QEvent::MouseMove, Qt::NoButton, at + QPoint(40, 40), at + QPoint(40, 40));
    QCOMPARE(layer.box->pos(), QPoint(150, 80));
    QVERIFY(!layer.overlay->placedByUser());

    // Automatic centring goes on.
    layer.overlay->resize(600, 300);
    // (600 - 100) / 2 = 250; the height is unchanged, so y stays 80.
    QCOMPARE(layer.box->pos(), QPoint(250, 80));
}

void TestAbstractOverlay::userPlacedBoxStaysUnlessItSticksOut()
{
    Layer layer(QSize(100, 60));
    // One press on the box's edge, without moving.
    layer.mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 80), QPoint(150, 80));
    layer.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 80), QPoint(150, 80));
    // A press on the box is enough to count as placing it, even without travel.
    QVERIFY(layer.overlay->placedByUser());

    layer.overlay->resize(800, 600);
    // Centring would have moved the box to (350, 180).
    QCOMPARE(layer.box->pos(), QPoint(150, 80));

    // Right edge 249 and bottom edge 139 still fit.
    layer.overlay->resize(249, 139);
    QCOMPARE(layer.box->pos(), QPoint(150, 80));

    layer.overlay->resize(200, 100);
    // Pulled back just far enough to fit, 200 - 100 = 100 and 100 - 60 = 40, rather than centred
    // again, which would give x 50.
    QCOMPARE(layer.box->pos(), QPoint(100, 40));
}

VU_TEST_MAIN(TestAbstractOverlay)
#include "tst_abstractoverlay.moc"
