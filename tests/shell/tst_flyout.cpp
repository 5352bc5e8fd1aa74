/*
 * Checks balloon-like popups placed beside an anchor, from the bare geometry up to real windows on
 * the primary screen. The static geometry functions are tested with fixed numbers, then the same
 * rules are followed through a shown flyout's size, mask and colour. Timer events are built by
 * hand and sent directly, so no test waits for a close timer to run out. The modal flyout keeps a
 * class-wide current instance, which cleanup() clears so that no test inherits one. Closed flyouts
 * delete themselves later, hence the QPointer guards.
 */
#include "base/Flyout.h"
#include "shell/ModalTaskButtonFlyout.h"

#include "base/StyleManager.h"
#include "resources/VuResources.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "VisibleWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Content of a known size hint and no minimum, so a flyout of it can be cut.
class HintWidget : public QWidget
{
public:
    explicit HintWidget(QSize hint, QWidget* parent)
        : QWidget(parent)
        , m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

private:
    QSize m_hint;
};

// A flyout whose size is known in advance: the layout adds no margins, so only the flyout's own
// contents margins come on top of the content.
class SizedFlyout : public Flyout
{
public:
    explicit SizedFlyout(QSize content, bool autoClose = false)
        : Flyout(nullptr, autoClose)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new HintWidget(content, this));
    }
};

int visibleModalFlyouts()
{
    return visibleWindowsNamed(QStringLiteral("modalTaskButtonFlyout"));
}

// Deferred deletes normally wait for control to return to the event loop. Naming their event type
// runs them here and now, so a test can choose the moment of destruction.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestFlyout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void placementAgainstTheAvailableArea_data();
    void placementAgainstTheAvailableArea();
    void outlinePointsItsTipAtTheAnchor();
    void flyoutOnTheScreen_data();
    void flyoutOnTheScreen();
    void anchorOnNoScreenShowsNothing();
    void closeTimerSparesAFlyoutUnderTheMouse();

    void modalFlyoutShowsOneAtATime();
    void replacedModalFlyoutDyingLaterKeepsTheCurrentOne();
    void pressOnTheModalFlyoutHidesAndDeletesIt();

private:
    QRect m_screen;
};

void TestFlyout::initTestCase()
{
    vuInitResources();
    StyleManager::init();
    m_screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected rectangles assume this much room. The left-hand anchor, for example, ends at
    // 107 and needs 200 + 8 more to its right, and its balloon reaches down to 172 + 104 = 276.
    QVERIFY(m_screen.width() >= 640 && m_screen.height() >= 480);
}

void TestFlyout::cleanup()
{
    // Hiding only schedules the deletion, so the deferred deletes are run after it.
    ModalTaskButtonFlyout::hideFlyout();
    processDeferredDeletes();
}

void TestFlyout::placementAgainstTheAvailableArea_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QRect>("expected");

    const QRect area(100, 50, 1000, 700); // right 1099, bottom 749
    // anchor.right + 200 + 8 against area.right = 1099
    QTest::newRow("room to spare goes right, starting at the anchor's right edge")
        << QRect(500, 300, 40, 40) << area << QSize(200, 100) << true << QRect(539, 270, 200, 100);
    // The anchor's right edge is 850 + 41 - 1 = 890, and 890 + 200 + 8 = 1098 is still below 1099.
    QTest::newRow("one pixel less than the right edge still goes right")
        << QRect(850, 300, 41, 40) << area << QSize(200, 100) << true << QRect(890, 270, 200, 100);
    // One pixel wider gives 1099, which no longer counts as fitting. On the left the flyout starts
    // at 850 - 200 - 8 = 642, with the 8 pixels kept between it and the anchor.
    QTest::newRow("reaching the right edge exactly goes left")
        << QRect(850, 300, 42, 40) << area << QSize(200, 100) << false << QRect(642, 270, 200, 100);
    // Both halves are rounded down: 301 + 20 - 50 = 271.
    QTest::newRow("an odd anchor height centres by integer division")
        << QRect(500, 301, 40, 41) << area << QSize(200, 101) << true << QRect(539, 271, 200, 101);
    // Centring gives 55 + 10 - 50 = 15, above the area's top at 50.
    QTest::newRow("above the top is moved down to the top")
        << QRect(500, 55, 40, 20) << area << QSize(200, 100) << true << QRect(539, 50, 200, 100);
    // Centring gives 730 + 10 - 50 = 690, which would end below 749, so the top becomes 749 - 100
    // = 649.
    QTest::newRow("below the bottom is moved up to the bottom")
        << QRect(500, 730, 40, 20) << area << QSize(200, 100) << true << QRect(539, 649, 200, 100);
    // Moving it up to the bottom edge gives 749 - 700 = 49, just above the area. The top limit
    // must therefore have the last word, giving 50.
    QTest::newRow("as tall as the area, anchored low, stays at the top")
        << QRect(500, 600, 40, 20) << area << QSize(200, 700) << true << QRect(539, 50, 200, 700);
    // The left side is taken whenever the right does not fit, without checking for room there: 110
    // - 2000 - 8 = -1898.
    QTest::newRow("never moved sideways, even off the area's left")
        << QRect(110, 300, 40, 40) << area << QSize(2000, 100) << false << QRect(-1898, 270, 2000, 100);
}

void TestFlyout::placementAgainstTheAvailableArea()
{
    QFETCH(QRect, anchor);
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(bool, right);
    QFETCH(QRect, expected);

    QCOMPARE(Flyout::fitsRight(anchor, available, size.width()), right);
    QCOMPARE(Flyout::placement(anchor, available, size, right), expected);
}

void TestFlyout::outlinePointsItsTipAtTheAnchor()
{
    const QPainterPath toRight = Flyout::outline(200, 100, true, 30);
    // The tip spans the 8 pixels left of the body, 8 pixels up and down from its point.
    QVERIFY(toRight.contains(QPointF(4, 30)));
    // Halfway along the tip, at x = 4, it reaches only 4 pixels up and down from y = 30, so 40 is
    // outside.
    QVERIFY(!toRight.contains(QPointF(4, 40)));
    QVERIFY(toRight.contains(QPointF(196, 30)));
    // The path ends at width - 1 and height - 1, so the bounds are 199 by 99 for a size of 200 by
    // 100.
    QCOMPARE(toRight.boundingRect(), QRectF(0, 0, 199, 99));

    const QPainterPath toLeft = Flyout::outline(200, 100, false, 70);
    // Mirrored, the tip takes the last 8 pixels, from 191 to 199, and the body begins at x = 0.
    QVERIFY(toLeft.contains(QPointF(195, 70)));
    QVERIFY(!toLeft.contains(QPointF(195, 60)));
    QVERIFY(toLeft.contains(QPointF(3, 70)));
    QCOMPARE(toLeft.boundingRect(), QRectF(0, 0, 199, 99));
}

void TestFlyout::flyoutOnTheScreen_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QRect>("expected");

    // Qt Test runs initTestCase() before the data functions, so the screen's area is already known
    // here.
    const QRect s = m_screen;
    // The side is chosen on the content alone; the balloon then grows by its 10 pixels of margin.
    QTest::newRow("beside an anchor on the left half: right, tip on the left")
        << QRect(s.left() + 60, s.top() + 200, 48, 48) << QSize(200, 100) << true
        << QRect(s.left() + 107, s.top() + 172, 210, 104);
    // The balloon's full width of 210 counts for the position, plus the 8 pixels of distance from
    // the anchor's left edge.
    QTest::newRow("at the screen's right: left, tip on the right")
        << QRect(s.right() - 48, s.top() + 200, 48, 48) << QSize(200, 100) << false
        << QRect(s.right() - 48 - 210 - 8, s.top() + 172, 210, 104);
    // The height is cut to the available height, which leaves the top as the only place where it
    // fits.
    QTest::newRow("taller than the screen: cut and at the top")
        << QRect(s.left() + 60, s.bottom() - 100, 48, 48) << QSize(200, s.height() + 300) << true
        << QRect(s.left() + 107, s.top(), 210, s.height());
    // The anchor's top-left corner is off the screen, but its bottom-right one is 27 pixels
    // inside. Centring gives -20 + 24 - 52 = -48, so the flyout is moved down to the top.
    QTest::newRow("anchor off the top-left corner is found by its bottom-right corner")
        << QRect(s.left() - 20, s.top() - 20, 48, 48) << QSize(200, 100) << true
        << QRect(s.left() + 27, s.top(), 210, 104);
}

void TestFlyout::flyoutOnTheScreen()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, content);
    QFETCH(bool, right);
    QFETCH(QRect, expected);
    // The side with the tip has 8 pixels more than the other. Together the margins add 10 to the
    // width and 4 to the height, making 210 by 104 from 200 by 100.
    const QMargins margins = right ? QMargins(9, 2, 1, 2) : QMargins(1, 2, 9, 2);

    QPointer<SizedFlyout> flyout = new SizedFlyout(content);
    QVERIFY(flyout->windowFlags() & Qt::Popup);
    QVERIFY(flyout->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(flyout->testAttribute(Qt::WA_DeleteOnClose));
    // The balloon is made by flyout(), since its shape depends on the anchor and the side chosen.
    QVERIFY(flyout->balloon().isNull());

    flyout->flyout(anchor);
    QVERIFY(flyout->isVisible());
    QCOMPARE(flyout->contentsMargins(), margins);
    QCOMPARE(flyout->geometry(), expected);
    QCOMPARE(flyout->balloon().size(), expected.size());
    // Without autoClose no timer is started, and -1 stands for none.
    QCOMPARE(flyout->closeTimerId(), -1);
    // The mask is the balloon: the body's middle is in, the corner opposite the tip is out.
    QVERIFY(flyout->mask().contains(QPoint(expected.width() / 2, expected.height() / 2)));
    // The point lies near the top of the 8-pixel strip on the tip's side, which the body leaves
    // free and the tip does not reach at that height.
    QVERIFY(!flyout->mask().contains(right ? QPoint(2, 1) : QPoint(expected.width() - 2, 1)));

    // The balloon's inside takes the palette's window colour.
    const QImage picture = flyout->grab().toImage();
    QCOMPARE(picture.pixelColor(expected.width() / 2, expected.height() / 2),
             flyout->palette().color(QPalette::Window));

    // WA_DeleteOnClose deletes through the event loop, so the pointer is waited for and not
    // checked at once.
    flyout->close();
    QTRY_VERIFY(flyout.isNull());
}

void TestFlyout::anchorOnNoScreenShowsNothing()
{
    vutest::LogCapture log;
    // With autoClose on, the missing timer below shows that the failed call stopped before
    // starting one. The flyout may live on the stack because it is never shown or closed, so it
    // never deletes itself.
    SizedFlyout flyout(QSize(100, 50), true);
    flyout.flyout(QRect(-5000, -5000, 40, 40));
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("Flyout::flyout() - Could not find screen for flyout.")));
    QVERIFY(!flyout.isVisible());
    QVERIFY(flyout.balloon().isNull());
    QCOMPARE(flyout.closeTimerId(), -1);
}

void TestFlyout::closeTimerSparesAFlyoutUnderTheMouse()
{
    QPointer<SizedFlyout> flyout = new SizedFlyout(QSize(100, 50), true);
    flyout->flyout(QRect(m_screen.left() + 50, m_screen.top() + 50, 40, 40));
    const int timerId = flyout->closeTimerId();
    QVERIFY(timerId > 0);

    // Another timer's event changes nothing.
    QTimerEvent other(timerId + 1000);
    // The flyout must compare the event's id with its own timer's before it acts.
    QCoreApplication::sendEvent(flyout, &other);
    QCOMPARE(flyout->closeTimerId(), timerId);

    // The attribute is set by hand, so the result does not depend on where the real pointer is.
    flyout->setAttribute(Qt::WA_UnderMouse, true);
    QTimerEvent due(timerId);
    QCoreApplication::sendEvent(flyout, &due);
    QVERIFY(flyout->isVisible());
    // The timer is given up even though the flyout stays open, so it does not fire again.
    QCOMPARE(flyout->closeTimerId(), -1);

    flyout->setAttribute(Qt::WA_UnderMouse, false);
    // The same event is sent again with the mouse away. The stored id is -1 by now, so it no
    // longer matches and the flyout stays open.
    QCoreApplication::sendEvent(flyout, &due);
    QVERIFY(flyout->isVisible());
    flyout->close();
    QTRY_VERIFY(flyout.isNull());

    // Fired with the mouse elsewhere, it closes the flyout, which deletes itself.
    SizedFlyout* second = new SizedFlyout(QSize(100, 50), true);
    QPointer<SizedFlyout> guard = second;
    second->flyout(QRect(m_screen.left() + 50, m_screen.top() + 50, 40, 40));
    QTimerEvent secondDue(second->closeTimerId());
    QCoreApplication::sendEvent(second, &secondDue);
    // Reading through the plain pointer works here because closing only schedules the deletion.
    QVERIFY(!second->isVisible());
    QTRY_VERIFY(guard.isNull());
}

void TestFlyout::modalFlyoutShowsOneAtATime()
{
    QVERIFY(!ModalTaskButtonFlyout::current());
    ModalTaskButtonFlyout::hideFlyout(); // nothing to hide

    const QRect anchor(m_screen.left() + 10, m_screen.top() + 100, 48, 48);
    ModalTaskButtonFlyout::showFlyout(anchor);
    QPointer<ModalTaskButtonFlyout> first = ModalTaskButtonFlyout::current();
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("modalTaskButtonFlyout"));
    auto* label = first->findChild<QLabel*>(QStringLiteral("singleLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Please complete this option before continuing"));
    QVERIFY(first->closeTimerId() > 0);
    QVERIFY(first->isVisible());
    // The anchor is near the screen's left edge, so there is room for the flyout on its right.
    QVERIFY(first->geometry().left() >= anchor.right());

    ModalTaskButtonFlyout::showFlyout(anchor);
    // The first flyout must be hidden before showFlyout() returns, although its deletion may come
    // later.
    QCOMPARE(visibleModalFlyouts(), 1);
    QVERIFY(ModalTaskButtonFlyout::current() != first);
    QTRY_VERIFY(first.isNull());

    // Fired with the mouse on it, its close timer leaves it open and starts no other.
    ModalTaskButtonFlyout* current = ModalTaskButtonFlyout::current();
    current->setAttribute(Qt::WA_UnderMouse, true);
    QTimerEvent due(current->closeTimerId());
    QCoreApplication::sendEvent(current, &due);
    QCOMPARE(ModalTaskButtonFlyout::current(), current);
    QVERIFY(current->isVisible());
    // The modal flyout keeps the base rule: a timer that fires under the mouse is used up.
    QCOMPARE(current->closeTimerId(), -1);

    ModalTaskButtonFlyout::hideFlyout();
    QVERIFY(!ModalTaskButtonFlyout::current());
    QCOMPARE(visibleModalFlyouts(), 0);
}

void TestFlyout::replacedModalFlyoutDyingLaterKeepsTheCurrentOne()
{
    const QRect anchor(m_screen.left() + 10, m_screen.top() + 100, 48, 48);
    ModalTaskButtonFlyout::showFlyout(anchor);
    QPointer<ModalTaskButtonFlyout> replaced = ModalTaskButtonFlyout::current();
    ModalTaskButtonFlyout::showFlyout(anchor);
    ModalTaskButtonFlyout* newest = ModalTaskButtonFlyout::current();
    // The replaced flyout must still exist here, or its destructor would not run after the newer
    // one has become current, which is the case under test.
    QVERIFY(replaced);
    processDeferredDeletes();
    QVERIFY(replaced.isNull());
    // A dying flyout may clear the class pointer only if that pointer is its own. Clearing it
    // regardless would lose the newest flyout, which is still showing.
    QCOMPARE(ModalTaskButtonFlyout::current(), newest);

    // A flyout closed by its own timer leaves no stale class pointer behind.
    QTimerEvent due(newest->closeTimerId());
    QCoreApplication::sendEvent(newest, &due);
    processDeferredDeletes();
    QVERIFY(!ModalTaskButtonFlyout::current());
}

void TestFlyout::pressOnTheModalFlyoutHidesAndDeletesIt()
{
    ModalTaskButtonFlyout::showFlyout(QRect(m_screen.left() + 10, m_screen.top() + 100, 48, 48));
    QPointer<ModalTaskButtonFlyout> flyout = ModalTaskButtonFlyout::current();
    // The press may lead to the flyout's deletion, so it is watched through a QPointer from here
    // on.
    QTest::mousePress(flyout, Qt::LeftButton, {}, QPoint(flyout->width() / 2, flyout->height() / 2));
    QVERIFY(!ModalTaskButtonFlyout::current());
    // The null test comes first, as the flyout may already be gone when its visibility is asked
    // for.
    QVERIFY(flyout.isNull() || !flyout->isVisible());
    QTRY_VERIFY(flyout.isNull());
}

VU_TEST_MAIN(TestFlyout)
#include "tst_flyout.moc"
