#include "classic/FormPageState.h"

#include "classic/VuFieldWidget.h"

#include "support/TestMain.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

// The operations through which the form page's helpers change what they share keep the
// rules the scattered writes left to each caller.
class TestFormPageState : public QObject
{
    Q_OBJECT
private slots:
    void oneOverlayAtATime();
    void onlyWidgetsOfTheTopScreenAreSetAside();
    void forgettingAWidgetForgetsTheCurrentFieldInsideIt();
};

void TestFormPageState::oneOverlayAtATime()
{
    FormPageState state(nullptr, nullptr);
    QVERIFY(!state.enterOverlay(0));
    QVERIFY(!state.leaveOverlay(0));
    QVERIFY(state.enterOverlay(3));
    QCOMPARE(state.overlayMode(), 3);
    // Another show while the dialog is up, or the end of an overlay that is not up.
    QVERIFY(!state.enterOverlay(5));
    QVERIFY(!state.leaveOverlay(5));
    QCOMPARE(state.overlayMode(), 3);
    QVERIFY(state.leaveOverlay(3));
    QCOMPARE(state.overlayMode(), 0);
    QVERIFY(!state.leaveOverlay(3));
    QVERIFY(state.enterOverlay(5));
    QCOMPARE(state.overlayMode(), 5);
}

void TestFormPageState::onlyWidgetsOfTheTopScreenAreSetAside()
{
    QWidget page;
    auto* saved = new QWidget(&page);
    auto* later = new QWidget(&page);
    const QPointer<QWidget> savedAlive(saved);
    {
        FormPageState state(nullptr, nullptr);
        // Nothing is saved: the empty top keeps nothing, for this page or any other.
        QVERIFY(!state.setAside({ saved, 0, 0, 1, 1 }));
        QVERIFY(state.topScreen().coveredWidgets.isEmpty());

        ScreenState screen;
        screen.widgets.insert(saved, saved);
        state.pushScreen(screen);
        QVERIFY(!state.setAside({ later, 0, 0, 1, 1 }));
        QVERIFY(state.setAside({ saved, 2, 3, 1, 4 }));
        QCOMPARE(state.topScreen().coveredWidgets.size(), 1);
        QCOMPARE(state.topScreen().coveredWidgets.first().column, 3);
        saved->setParent(nullptr);
    }
    // A covered widget still waiting when the state goes goes with it.
    QVERIFY(!savedAlive);
    QCOMPARE(page.findChildren<QWidget*>(), QList<QWidget*>({ later }));
}

void TestFormPageState::forgettingAWidgetForgetsTheCurrentFieldInsideIt()
{
    QWidget page;
    auto* frame = new QWidget(&page);
    auto* field = new VuFieldWidget(frame);
    auto* other = new QWidget(&page);
    FormPageState state(nullptr, nullptr);
    state.setCurrentField(field);
    state.forgetWidget(other);
    QCOMPARE(state.currentField(), field);
    state.forgetWidget(frame);
    QVERIFY(!state.currentField());

    state.setCurrentField(field);
    state.forgetWidget(field);
    QVERIFY(!state.currentField());
}

VU_TEST_MAIN(TestFormPageState)
#include "tst_formpagestate.moc"
