/*
 * Switches Caps Lock on the X server through a connection of its own and checks that
 * CapsLock::isOn() follows it and that an override hides it. lock() makes the server change state,
 * then the tests poll until the platform layer reports it.
 */
#include "platform/CapsLock.h"

#include "support/TestMain.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Runs on a real X server (a virtual one in CTest): Caps Lock is switched through the
// server itself and read back through the platform layer.
class TestCapsLockX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void followsTheKeyboardIndicator();
    void overrideWinsOverTheIndicator();

private:
    void lock(bool on);

    Display* m_display = nullptr;
};

void TestCapsLockX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    QVERIFY(XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor));
}

void TestCapsLockX11::cleanupTestCase()
{
    if (m_display) {
        // The lock is state of the server and would outlast this connection, so it is released
        // before the connection closes.
        lock(false);
        XCloseDisplay(m_display);
    }
}

void TestCapsLockX11::cleanup()
{
    CapsLock::clearOverride();
}

void TestCapsLockX11::lock(bool on)
{
    XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    // Xlib may only queue the request; XSync sends it and waits until the server has processed it.
    XSync(m_display, False);
}

void TestCapsLockX11::followsTheKeyboardIndicator()
{
    lock(false);
    QTRY_VERIFY(!CapsLock::isOn());
    lock(true);
    QTRY_VERIFY(CapsLock::isOn());
    lock(false);
    QTRY_VERIFY(!CapsLock::isOn());
}

void TestCapsLockX11::overrideWinsOverTheIndicator()
{
    lock(true);
    QTRY_VERIFY(CapsLock::isOn());
    CapsLock::setOverride(false);
    QVERIFY(!CapsLock::isOn());
    CapsLock::clearOverride();
    // Still on with no further lock(): the override hid the indicator without changing it.
    QVERIFY(CapsLock::isOn());
    lock(false);
}

VU_TEST_MAIN(TestCapsLockX11)
#include "tst_capslock_x11.moc"
