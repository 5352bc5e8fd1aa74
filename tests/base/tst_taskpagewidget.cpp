/*
 * Checks the base task page through its public interface: the defaults it reports, the 16 by 16
 * size grip held in its bottom right corner, and the attached flag with its change signal. The
 * last test overrides the virtuals in a small subclass and reaches them through Qt's property
 * system and a base pointer. The tests share no state, since each builds its own page.
 */
#include "base/TaskPageWidget.h"

#include "support/TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QtTest>

class TestTaskPageWidget : public QObject
{
    Q_OBJECT
private slots:
    void baseReportsItsDefaults();
    void gripFollowsEveryResize_data();
    void gripFollowsEveryResize();
    void setAttachedActsOnlyOnChange();
    void attachedPropertyGoesThroughTheVirtuals();
};

void TestTaskPageWidget::baseReportsItsDefaults()
{
    QWidget parent;
    TaskPageWidget page(&parent);
    QCOMPARE(page.parentWidget(), &parent);
    QVERIFY(!page.isWindow());
    QCOMPARE(page.title(), QStringLiteral("Title"));
    QCOMPARE(page.acronym(), QStringLiteral("**"));
    QVERIFY(!page.isAttached());
    QVERIFY(!page.isSoloApp());
    QVERIFY(page.sizeGrip());
    QCOMPARE(page.sizeGrip()->parentWidget(), &page);
}

void TestTaskPageWidget::gripFollowsEveryResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("a usual page") << QSize(640, 480);
    // The expected corner is (0, 0), as 16 - 16 = 0, so the grip covers the whole page.
    QTest::newRow("a page as small as its grip") << QSize(16, 16);
    // The expected corner is (-16, -16): the grip keeps its size and lies outside the page instead
    // of being clamped to it.
    QTest::newRow("a page of no size") << QSize(0, 0);
    QTest::newRow("a wide flat page") << QSize(1900, 20);
}

void TestTaskPageWidget::gripFollowsEveryResize()
{
    QFETCH(QSize, size);
    QWidget window;
    window.resize(800, 600);
    TaskPageWidget page(&window);
    // Children added after the grip would cover it, were it not raised on each placement.
    auto* content = new QLabel(QStringLiteral("content"), &page);
    content->setGeometry(0, 0, 2000, 2000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // No row uses 300 by 200, so the second resize is a real change of size in every row.
    for (const QSize& step : { QSize(300, 200), size }) {
        page.resize(step);
        QCOMPARE(page.sizeGrip()->geometry(), QRect(step.width() - 16, step.height() - 16, 16, 16));
        // Qt keeps sibling widgets in stacking order and raise() moves one to the end, so the last
        // child is the topmost.
        QCOMPARE(page.children().constLast(), page.sizeGrip());
    }
}

void TestTaskPageWidget::setAttachedActsOnlyOnChange()
{
    TaskPageWidget page;
    page.resize(200, 100);
    new QLabel(QStringLiteral("content"), &page);
    QSignalSpy changed(&page, &TaskPageWidget::attachedChanged);

    // A QPointer turns null when its object is deleted. No events run between the call and the
    // check, so the old grip must be gone at once; deleteLater() would fail here.
    QPointer<QSizeGrip> first = page.sizeGrip();
    page.setAttached(true);
    QVERIFY(first.isNull());
    QPointer<QSizeGrip> second = page.sizeGrip();
    QVERIFY(second);
    // 200 - 16 = 184 and 100 - 16 = 84: the new grip is placed without waiting for another resize.
    QCOMPARE(second->geometry(), QRect(184, 84, 16, 16));
    QCOMPARE(page.children().constLast(), second.data());

    // The same value again must neither replace the grip nor emit the signal, so the count stays
    // at 1.
    page.setAttached(true);
    QCOMPARE(page.sizeGrip(), second.data());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QVERIFY(page.isAttached());

    page.setAttached(false);
    QVERIFY(second.isNull());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

namespace {
class SoloPage : public TaskPageWidget
{
public:
    QString title() const override { return QStringLiteral("Student Records"); }
    bool isSoloApp() const override { return true; }
    void setAttached(bool attached) override
    {
        ++calls;
        TaskPageWidget::setAttached(attached);
    }
    int calls = 0;
};
} // namespace

void TestTaskPageWidget::attachedPropertyGoesThroughTheVirtuals()
{
    SoloPage page;
    // setProperty() returns true only for a declared property; a merely dynamic one would return
    // false and leave calls at 0.
    QVERIFY(page.setProperty("attached", true));
    QCOMPARE(page.calls, 1);
    QCOMPARE(page.property("attached").toBool(), true);
    TaskPageWidget* base = &page;
    QCOMPARE(base->title(), QStringLiteral("Student Records"));
    QVERIFY(base->isSoloApp());
}

VU_TEST_MAIN(TestTaskPageWidget)
#include "tst_taskpagewidget.moc"
