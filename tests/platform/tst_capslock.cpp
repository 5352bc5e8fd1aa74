/*
 * Checks on the offscreen platform that Caps Lock reads as off and that an override replaces that
 * answer until it is cleared.
 */
#include "platform/CapsLock.h"

#include "support/TestMain.h"

// Without an X display (the offscreen platform) Caps Lock reads as off; tests fix it.
class TestCapsLock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CapsLock::clearOverride(); }

    void offWithoutAnXDisplay();
    void overrideIsAnsweredUntilCleared();
};

void TestCapsLock::offWithoutAnXDisplay()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!CapsLock::isOn());
}

void TestCapsLock::overrideIsAnsweredUntilCleared()
{
    CapsLock::setOverride(true);
    QVERIFY(CapsLock::isOn());
    // Read twice, because answering must not use the override up.
    QVERIFY(CapsLock::isOn());
    CapsLock::setOverride(false);
    QVERIFY(!CapsLock::isOn());
    // Back to true first, so that the off reading after the clear cannot come from an override of
    // false.
    CapsLock::setOverride(true);
    CapsLock::clearOverride();
    QVERIFY(!CapsLock::isOn());
}

VU_TEST_MAIN(TestCapsLock)
#include "tst_capslock.moc"
