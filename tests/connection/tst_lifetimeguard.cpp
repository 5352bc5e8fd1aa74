// The shared keep-alive of objects deleted under their own signals.
#include "connection/LifetimeGuard.h"

#include "support/LoopTurns.h"
#include "support/TestMain.h"

#include <QPointer>

class TestLifetimeGuard : public QObject
{
    Q_OBJECT
private slots:
    void releasedWhileFreeGoesAtOnce();
    void releasedUnderFramesOutlivesThemAndNestedLoops();
    void ownerDyingMeanwhileDoesNotTakeIt();
};

void TestLifetimeGuard::releasedWhileFreeGoesAtOnce()
{
    // The QPointer turns null when the object is destroyed, so it shows the deletion without
    // touching freed memory.
    QPointer<QObject> object = new QObject;
    {
        const LifetimeGuard::Frame frame(object);
        QVERIFY(LifetimeGuard::isHeld(object));
    }
    // Ending a frame does not delete by itself. With no frame left, release deletes on the spot,
    // so the pointer is null without a loop turn.
    QVERIFY(!LifetimeGuard::isHeld(object));
    LifetimeGuard::release(object);
    QVERIFY(object.isNull());
}

void TestLifetimeGuard::releasedUnderFramesOutlivesThemAndNestedLoops()
{
    QPointer<QObject> object = new QObject;
    // A failing QVERIFY leaves the function at once, so the states are recorded as the frames end
    // and checked after both are gone.
    bool aliveInNestedLoop = false;
    bool aliveAfterInnerFrame = false;
    bool aliveAtOutermostEnd = false;
    {
        const LifetimeGuard::Frame outer(object);
        {
            const LifetimeGuard::Frame inner(object);
            LifetimeGuard::release(object);
            // A modal box's loop turns here: it runs posted deletions, but not this one.
            vutest::spinLoopTurns(5);
            aliveInNestedLoop = !object.isNull();
        }
        // Release came under the inner frame, yet the outer one alone still holds the object.
        vutest::spinLoopTurns(5);
        aliveAfterInnerFrame = !object.isNull();
    }
    aliveAtOutermostEnd = !object.isNull();
    QVERIFY(aliveInNestedLoop);
    QVERIFY(aliveAfterInnerFrame);
    QVERIFY2(aliveAtOutermostEnd, "the code that emitted the signal still runs when the last frame ends");
    // The end of the last frame leaves the deletion to the event loop, which QTRY_VERIFY keeps
    // turning.
    QTRY_VERIFY(object.isNull());
}

void TestLifetimeGuard::ownerDyingMeanwhileDoesNotTakeIt()
{
    auto* owner = new QObject;
    QPointer<QObject> object = new QObject(owner);
    {
        const LifetimeGuard::Frame frame(object);
        LifetimeGuard::release(object);
        // A QObject deletes its children, so the object survives this only if it is no longer a
        // child of owner.
        delete owner;
        QVERIFY(!object.isNull());
    }
    QTRY_VERIFY(object.isNull());
}

VU_TEST_MAIN(TestLifetimeGuard)
#include "tst_lifetimeguard.moc"
