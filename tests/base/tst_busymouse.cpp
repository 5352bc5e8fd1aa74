/*
 * Tests BusyMouse, a single shared instance that shows the wait cursor while named owners are
 * busy, each until it is cleared or its deadline passes. The tests share that instance and the
 * application's stack of override cursors, so both must be empty again when a test ends. Moving
 * the test's clock drops nothing by itself: an expired owner stays until process() is called.
 */
#include "base/BusyMouse.h"

#include "support/TestMain.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QtTest>

// Most cases run on a clock the test moves by hand, so that deadlines are exact and
// nothing waits; the expiry cases use the wall clock with limits of a few milliseconds.
class TestBusyMouse : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test and cleanup() after each, so no test depends on the one
    // before.
    void init();
    void cleanup();

    void waitCursorStaysUntilLastOwnerCleared();
    void settingAnOwnerAgainReplacesItsDeadline();
    void clearingAnUnknownOwnerDoesNotReevaluate();
    void ownersSetInTheSameMillisecondGetDistinctDeadlines();
    void timerAimsAtTheLatestDeadline();
    void expiredOwnersAreDroppedWithoutChangingTheCursor();
    void ownerNeverClearedExpiresAtItsLimit();
    void waitCursorIsPushedOnceAndPoppedOnce();
    void resetForgetsEveryOwner();
    void classLevelCallsUseTheInstance();

private:
    // Sees only the topmost override cursor; there is none, and so a null pointer, when nothing is
    // overridden.
    static bool showsWaitCursor()
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::WaitCursor;
    }

    // The time in milliseconds that the instance's clock returns during a test.
    qint64 m_now = 0;
};

void TestBusyMouse::init()
{
    m_now = 1700000000000;
    // The clock reads the member through the captured pointer, so tests move time just by adding
    // to it. The shared instance keeps this function, so cleanup() must replace it before the test
    // object is gone.
    BusyMouse::instance()->setClock([this] { return m_now; });
    BusyMouse::instance()->p_reset();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusyMouse::cleanup()
{
    BusyMouse::instance()->p_reset();
    // An empty function puts the instance back on the wall clock.
    BusyMouse::instance()->setClock({});
}

void TestBusyMouse::waitCursorStaysUntilLastOwnerCleared()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("HubConnection"), 8000);
    busy->p_setBusy(QStringLiteral("mainConnection"), 8000);
    QVERIFY(showsWaitCursor());

    busy->p_clearBusy(QStringLiteral("HubConnection"));
    QVERIFY(showsWaitCursor());
    QCOMPARE(busy->ownerCount(), 1);

    busy->p_clearBusy(QStringLiteral("mainConnection"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!busy->isCursorOverridden());
    // -1 means that no timer is left running.
    QCOMPARE(busy->remainingTimerMs(), -1);
}

void TestBusyMouse::settingAnOwnerAgainReplacesItsDeadline()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("tableLookup"), 8000);
    m_now += 500;
    busy->p_setBusy(QStringLiteral("tableLookup"), 8000);
    // The new deadline counts from the second call, 8500 ms after the first, and the owner is
    // still counted once.
    QCOMPARE(busy->deadline(QStringLiteral("tableLookup")), m_now + 8000);
    QCOMPARE(busy->ownerCount(), 1);

    // One clear is enough after two sets: calls are not counted.
    busy->p_clearBusy(QStringLiteral("tableLookup"));
    QVERIFY(!busy->isBusy(QStringLiteral("tableLookup")));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusyMouse::clearingAnUnknownOwnerDoesNotReevaluate()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("gridLookup"), 100);
    m_now += 200; // expired, but nothing has looked yet

    // Clearing an unknown name must return without looking at the other owners, so the expired one
    // is still reported busy.
    busy->p_clearBusy(QStringLiteral("nobody"));
    QVERIFY(busy->isBusy(QStringLiteral("gridLookup")));
    QVERIFY(showsWaitCursor());

    busy->process();
    QVERIFY(!busy->isBusy(QStringLiteral("gridLookup")));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusyMouse::ownersSetInTheSameMillisecondGetDistinctDeadlines()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("tableLookup"), 8000);
    busy->p_setBusy(QStringLiteral("gridLookup"), 8000);
    busy->p_setBusy(QStringLiteral("classicAppLoading"), 7999);

    QCOMPARE(busy->deadline(QStringLiteral("tableLookup")), m_now + 8000);
    // The first owner holds 8000, so the second moves on to the next free millisecond, 8001.
    QCOMPARE(busy->deadline(QStringLiteral("gridLookup")), m_now + 8001);
    // 7999 is free, so it is kept as it is.
    QCOMPARE(busy->deadline(QStringLiteral("classicAppLoading")), m_now + 7999);
    QCOMPARE(busy->ownerCount(), 3);

    // Replacing the first owner's deadline frees its slot without disturbing the others.
    busy->p_clearBusy(QStringLiteral("tableLookup"));
    QCOMPARE(busy->deadline(QStringLiteral("gridLookup")), m_now + 8001);
    QCOMPARE(busy->ownerCount(), 2);
}

void TestBusyMouse::timerAimsAtTheLatestDeadline()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("lookupStatus"), 24000);
    busy->p_setBusy(QStringLiteral("fileRequested"), 8000);
    const int remaining = busy->remainingTimerMs();
    // A timer aimed at the earlier deadline would show at most about 8000. The lower limit leaves
    // almost a second for a slow run.
    QVERIFY2(remaining > 23000 && remaining <= 24001, qPrintable(QString::number(remaining)));
}

void TestBusyMouse::expiredOwnersAreDroppedWithoutChangingTheCursor()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("lookupStatus"), 24000);
    busy->p_setBusy(QStringLiteral("fileRequested"), 8000);

    // A deadline equal to the present time already counts as expired.
    m_now += 8000; // the earlier deadline has come
    busy->process();
    QVERIFY(!busy->isBusy(QStringLiteral("fileRequested")));
    QVERIFY(busy->isBusy(QStringLiteral("lookupStatus")));
    QVERIFY(showsWaitCursor());

    // Brings the time to 23999, one millisecond short of the later deadline, so the cursor must
    // stay.
    m_now += 15999;
    busy->process();
    QVERIFY(showsWaitCursor());
    m_now += 1;
    busy->process();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusyMouse::ownerNeverClearedExpiresAtItsLimit()
{
    BusyMouse* busy = BusyMouse::instance();
    // On the clock moved by hand the deadline would never come.
    busy->setClock({});
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    busy->p_setBusy(QStringLiteral("appRemoveDelay"), 40);
    QVERIFY(showsWaitCursor());

    // Runs the event loop while it waits, which lets the timer fire.
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 5000);
    QVERIFY(QDateTime::currentMSecsSinceEpoch() - started >= 40);
    QCOMPARE(busy->ownerCount(), 0);
    QCOMPARE(busy->remainingTimerMs(), -1);
}

void TestBusyMouse::waitCursorIsPushedOnceAndPoppedOnce()
{
    // A cursor of our own beneath shows how many cursors the busy cursor pushed and popped.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("a"), 8000);
    busy->p_setBusy(QStringLiteral("b"), 8000);
    busy->p_setBusy(QStringLiteral("c"), 8000);
    busy->p_setBusy(QStringLiteral("a"), 9000);

    // Taking off one cursor must uncover the cross: four calls for three owners pushed a single
    // wait cursor.
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); // put back what was taken

    busy->p_clearBusy(QStringLiteral("a"));
    busy->p_clearBusy(QStringLiteral("b"));
    QVERIFY(showsWaitCursor());
    busy->p_clearBusy(QStringLiteral("c"));
    // Must come before the shape is read, as the pointer is null if one cursor too many was
    // popped.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Removes the test's own cursor, which the next init() would otherwise find.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestBusyMouse::resetForgetsEveryOwner()
{
    BusyMouse* busy = BusyMouse::instance();
    busy->p_setBusy(QStringLiteral("a"), 8000);
    busy->p_setBusy(QStringLiteral("b"), 24000);
    busy->p_reset();
    QCOMPARE(busy->ownerCount(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(busy->remainingTimerMs(), -1);
}

void TestBusyMouse::classLevelCallsUseTheInstance()
{
    BusyMouse::setBusy(QStringLiteral("fetchScheduledProcesses"));
    // Without a limit in the call the deadline is 8000 ms ahead.
    QCOMPARE(BusyMouse::instance()->deadline(QStringLiteral("fetchScheduledProcesses")), m_now + 8000);
    QVERIFY(showsWaitCursor());
    BusyMouse::clearBusy(QStringLiteral("fetchScheduledProcesses"));
    QVERIFY(!QGuiApplication::overrideCursor());
}

VU_TEST_MAIN(TestBusyMouse)
#include "tst_busymouse.moc"
