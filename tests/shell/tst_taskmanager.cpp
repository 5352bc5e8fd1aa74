/*
 * Puts one TaskManager bar through its life in a real window and checks that its buttons, page
 * stack, click history, modal state and drag order stay in step. Qt Test calls init() and
 * cleanup() around each test function and each data row, so the window, bar and home page are new
 * each time, while the style, the busy state and the flyout are shared by the whole process and
 * have to be put back. Tests hand pages to the bar with addPage(), reach a page's button through
 * buttonOf(), and then act by mouse, key, page signal or direct call. Pages in the window's tree
 * die with it; detached ones have no parent and are deleted by the test that made them.
 */
#include "shell/TaskManager.h"

#include "TestPage.h"
#include "base/BusyMouse.h"
#include "base/StyleManager.h"
#include "resources/VuResources.h"
#include "shell/CircleNumberWidget.h"
#include "shell/ModalTaskButtonFlyout.h"
#include "support/LogCapture.h"
#include "support/FontScales.h"
#include "support/TestMain.h"
#include "VisibleWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDragMoveEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {
// Counts windows by object name instead of asking ModalTaskButtonFlyout::current(), which can name
// one flyout at most and so could not reveal a second one left on screen.
int visibleModalFlyouts()
{
    return visibleWindowsNamed(QStringLiteral("modalTaskButtonFlyout"));
}

// Gives the bar's order as plain strings, taken from displayedButtons(). The home button is
// recognised by its pointer and written as "home", so the expected lists do not depend on its
// text.
QStringList buttonTexts(const TaskManager& bar)
{
    QStringList texts;
    for (QAbstractButton* button : bar.displayedButtons())
        texts << (button == bar.homeButton() ? QStringLiteral("home") : button->text());
    return texts;
}
} // namespace

// The task bar in a window of its own under the application's real style sheet, with a
// plain home page and small pages that stand for the application pages.
class TestTaskManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsItsBar();
    void addingAPageTwiceMakesOneButton();
    void historyAndRemovalFollowTheButtonsUsed();
    void delayedRemovalCompletesBeforeTheNextAddition();
    void delayedRemovalDeletesThePageAfterHalfASecond();
    void pageDestroyedDuringTheDelayCausesNothing();
    void soloNewestPageMakesTheBarModal();
    void modalReleasesShowOneFlyoutAtTheNewestButton();
    void reattachingKeepsTheSoloPageShowing();
    void detachedGeometry_data();
    void detachedGeometry();
    void detachingMakesAWindowOfThePage();
    void reattachDuration_data();
    void reattachDuration();
    void reattachAnimatesThePageBackIntoTheStack();
    void dragOfATaskButton_data();
    void dragOfATaskButton();
    void dragSurvivesItsPagesGoingAway();
    void mouseDragOfATaskButtonRunsARealDrag();
    void ctrlTabGoesToTheNextAttachedPage_data();
    void ctrlTabGoesToTheNextAttachedPage();
    void pageSignalsReachTheirButtons();
    void badgeAndThemeOfTheUtilityButtons();
    void badgeNumberStaysInsideItsCircle_data();
    void badgeNumberStaysInsideItsCircle();

private:
    TestPage* addPage(const QString& acronym, bool solo = false);
    // Null when the page has no button, which is how the tests check that a removal has happened.
    QAbstractButton* buttonOf(TestPage* page) const { return m_bar->findButtonFor(page); }

    // Owns the bar, and through the widget tree the home page and the attached pages. The two raw
    // pointers below do not own anything and are stale from cleanup() until the next init().
    std::unique_ptr<QWidget> m_window;
    TaskManager* m_bar = nullptr;
    QWidget* m_home = nullptr;
};

// Runs once for the whole program. The theme and the font scale set through StyleManager therefore
// carry over from test to test, and the tests that change them set Default (Light), and where
// needed scale 100, at their end.
void TestTaskManager::initTestCase()
{
    vuInitResources();
    StyleManager::init();
}

void TestTaskManager::init()
{
    m_window.reset(new QWidget);
    m_window->setObjectName(QStringLiteral("taskWindow"));
    auto* layout = new QHBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new TaskManager(m_window.get());
    m_bar->setObjectName(QStringLiteral("taskManager"));
    layout->addWidget(m_bar);
    // Made without a parent: the page stack takes it in at index 0 when setHomepage() is called.
    // Several tests rely on home keeping that index.
    m_home = new QLabel(QStringLiteral("home page"));
    m_bar->setHomepage(m_home);
    // A margin of 40 pixels on each side keeps the window near the screen's top-left corner.
    // detachingMakesAWindowOfThePage() needs this, because the enlarged window of a detached page
    // must stick out there for its position to be corrected.
    m_window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -40, -40));
    m_window->show();
    // Global positions, sizes and mouse clicks mean something only once the window is shown and
    // laid out, so no test starts before that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTaskManager::cleanup()
{
    // The flyout is a window of its own that is reached through static functions, so it is hidden
    // while the bar it points at still exists.
    ModalTaskButtonFlyout::hideFlyout();
    m_window.reset();
    // Objects waiting in deleteLater() are destroyed here, so that none of them lives on into the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The singleton outlives the window, and a test may end with a removal still pending, as
    // delayedRemovalCompletesBeforeTheNextAddition() does. Without the reset its busy entry could
    // show up in the next test.
    BusyMouse::instance()->p_reset();
}

// The window is the page's parent at first, so a page that is never detached needs no delete in
// the test. On a bar that is not modal the added page becomes the current one and its button the
// checked one.
TestPage* TestTaskManager::addPage(const QString& acronym, bool solo)
{
    auto* page = new TestPage(acronym, solo, m_window.get());
    m_bar->addApplication(page);
    return page;
}

void TestTaskManager::buildsItsBar()
{
    QCOMPARE(m_bar->homeButton()->objectName(), QStringLiteral("taskbarButton"));
    QVERIFY(m_bar->homeButton()->isChecked());
    QCOMPARE(m_bar->homeButton()->iconSize(), QSize(32, 32));
    // Checked, the white mark on the page's background is drawn in the page's text colour.
    const QImage homeOn = m_bar->homeButton()->icon().pixmap(32, QIcon::Normal, QIcon::On).toImage();
    const QImage homeOff = m_bar->homeButton()->icon().pixmap(32, QIcon::Normal, QIcon::Off).toImage();
    QVERIFY(homeOn != homeOff);
    QCOMPARE(m_bar->pageStack()->currentWidget(), m_home);
    QCOMPARE(m_bar->pageStack()->indexOf(m_home), 0);
    QCOMPARE(m_bar->filesButton()->objectName(), QStringLiteral("utilityButton"));
    QCOMPARE(m_bar->schedProcButton()->objectName(), QStringLiteral("utilityButton"));
    // The history starts with home, so the first page to be removed already has a button to fall
    // back on.
    QCOMPARE(m_bar->history(), QList<QAbstractButton*>() << m_bar->homeButton());
    QVERIFY(!m_bar->isModalRequired());
    // These two values are the delay that the delayed removal tests wait for: one timeout, 500 ms
    // after the request.
    QVERIFY(m_bar->removalTimer()->isSingleShot());
    QCOMPARE(m_bar->removalTimer()->interval(), 500);

    CircleNumberWidget* badge = m_bar->scheduledTaskCountWidget();
    QCOMPARE(badge->objectName(), QStringLiteral("schedTaskCount"));
    QCOMPARE(badge->number(), 0);
    // The style sheet colours the disc and the digits.
    QCOMPARE(badge->palette().color(QPalette::Base), QColor(StyleManager::varValue("color_button_modal_bg")));
    QCOMPARE(badge->palette().color(QPalette::Text), QColor(StyleManager::varValue("color_button_modal_text")));
    QCOMPARE(badge->size(), QSize(16, 16));
    // In the scheduled-process button's top-right corner.
    QCOMPARE(badge->geometry().right(), m_bar->schedProcButton()->width() - 1);
    QCOMPARE(badge->geometry().top(), 0);

    // Both geometry getters answer in screen coordinates, since a flyout is a separate window and
    // cannot be placed in the bar's own coordinates.
    const QRect anchor = m_bar->schedProcGlobalGeometry();
    QCOMPARE(anchor.topLeft(), m_bar->schedProcButton()->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(anchor.size(), m_bar->schedProcButton()->size());
    QCOMPARE(m_bar->filesFlyoutGlobalGeometry().topLeft(), m_bar->filesButton()->mapToGlobal(QPoint(0, 0)));

    // On a bar that is not modal a click reaches the utility button's own signal.
    // modalReleasesShowOneFlyoutAtTheNewestButton() covers the opposite case.
    QSignalSpy files(m_bar, &TaskManager::filesActivated);
    QSignalSpy sched(m_bar, &TaskManager::schedProcActivated);
    QTest::mouseClick(m_bar->filesButton(), Qt::LeftButton);
    QTest::mouseClick(m_bar->schedProcButton(), Qt::LeftButton);
    QCOMPARE(files.count(), 1);
    QCOMPARE(sched.count(), 1);

    // A second home page replaces the first, which goes.
    QPointer<QWidget> first = m_home;
    m_home = new QLabel(QStringLiteral("second home"));
    m_bar->setHomepage(m_home);
    QCOMPARE(m_bar->pageStack()->currentWidget(), m_home);
    // The old home page has to leave the stack at once, but its deletion may come later through
    // the event loop, hence the waiting check that follows.
    QCOMPARE(m_bar->pageStack()->count(), 1);
    QTRY_VERIFY(first.isNull());
}

void TestTaskManager::addingAPageTwiceMakesOneButton()
{
    TestPage* page = addPage(QStringLiteral("SR"));
    m_bar->addApplication(page);
    // Two buttons are home and SR: addPage() has already added the page, so the second call must
    // find the existing button.
    QCOMPARE(m_bar->buttonGroup()->buttons().size(), 2);
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "SR");

    QAbstractButton* button = buttonOf(page);
    QVERIFY(button);
    QCOMPARE(button->objectName(), QStringLiteral("taskbarButton"));
    QCOMPARE(button->toolTip(), QStringLiteral("Page SR"));
    // This property is the link from a button back to its page. The Ctrl+Tab test uses it to find
    // the page of the checked button.
    QCOMPARE(button->property("page").value<QWidget*>(), page);
    // The property is absent for an ordinary page, not false. Only the isValid() check can tell
    // the two apart.
    QVERIFY(!button->property("isSoloApp").isValid());
    QVERIFY(button->isChecked());
    QVERIFY(button->isCheckable());
    QCOMPARE(m_bar->pageStack()->currentWidget(), page);
    QCOMPARE(m_bar->history().constLast(), button);

    // A page that reports itself detached stays a window of its own.
    auto* window = new TestPage(QStringLiteral("WN"));
    // The state has to be set before the page is added, because addApplication() decides by it
    // whether the page goes into the stack or is shown as a window.
    window->setAttached(false);
    m_bar->addApplication(window);
    QCOMPARE(m_bar->pageStack()->indexOf(window), -1);
    QVERIFY(window->isWindow());
    QVERIFY(window->isVisible());
    QVERIFY(buttonOf(window)->isChecked());
    // This page was made without a parent and never entered the stack, so nothing else deletes it.
    delete window;
    QVERIFY(!m_bar->findButtonFor(page) || buttonOf(page));
}

// Follows the history through a full run. It holds at most five buttons, each once, with the
// latest last, and removing the page shown goes back to the last one left in it.
void TestTaskManager::historyAndRemovalFollowTheButtonsUsed()
{
    QList<TestPage*> pages;
    for (const char* name : { "P1", "P2", "P3", "P4", "P5", "P6" })
        pages << addPage(QString::fromLatin1(name));
    // Home and six pages make seven uses. The cap of five drops the oldest two, home and P1, which
    // leaves P2 to P6, the pages at indexes 1 to 5.
    QList<QAbstractButton*> lastFive;
    for (int i = 1; i < 6; ++i)
        lastFive << buttonOf(pages.at(i));
    QCOMPARE(m_bar->history(), lastFive);

    // Clicking an older one makes it the most recent, held once.
    QTest::mouseClick(buttonOf(pages.at(2)), Qt::LeftButton);
    // The click turns P2, P3, P4, P5, P6 into P2, P4, P5, P6, P3: the button moves to the end and
    // nothing is pushed out.
    QCOMPARE(m_bar->history().constLast(), buttonOf(pages.at(2)));
    QCOMPARE(m_bar->history().count(buttonOf(pages.at(2))), 1);
    QCOMPARE(m_bar->history().size(), 5);
    QCOMPARE(m_bar->pageStack()->currentWidget(), pages.at(2));

    // Removing the current page clicks the one used before it.
    m_bar->removeApplication(pages.at(2), false);
    QVERIFY(!buttonOf(pages.at(2)));
    QVERIFY(!pages.at(2)->isVisible());
    QCOMPARE(m_bar->pageStack()->indexOf(pages.at(2)), -1);
    // With P3 gone the history ends in P6, the page at index 5, so that one is shown and checked.
    QCOMPARE(m_bar->pageStack()->currentWidget(), pages.at(5));
    QVERIFY(buttonOf(pages.at(5))->isChecked());
    QVERIFY(pages.at(2)->parent()); // not deleted: its owner does that

    // Removing a page that is not shown keeps the current one.
    m_bar->removeApplication(pages.at(0), false);
    QCOMPARE(m_bar->pageStack()->currentWidget(), pages.at(5));

    // Removed from the newest back, so each page is the current one when it goes: P6 gives way to
    // P5, then P4, then P2. After P2 the history is used up and the bar must fall back on home,
    // although home was pushed out of the history long before.
    for (TestPage* page : { pages.at(5), pages.at(4), pages.at(3), pages.at(1) })
        m_bar->removeApplication(page, false);
    QCOMPARE(m_bar->buttonGroup()->buttons().size(), 1);
    QVERIFY(m_bar->homeButton()->isChecked());
    QCOMPARE(m_bar->pageStack()->currentWidget(), m_home);

    // A page without a button is only taken out of the stack.
    TestPage stray(QStringLiteral("ST"));
    // The lookup finds no button for this page, so the removal must neither fail nor disturb the
    // button and page that are current.
    m_bar->removeApplication(&stray, false);
    QCOMPARE(m_bar->pageStack()->currentWidget(), m_home);
}

// At most one delayed removal is pending at a time. A new addition or a new delayed removal first
// finishes the old one, instead of letting two overlap.
void TestTaskManager::delayedRemovalCompletesBeforeTheNextAddition()
{
    // A QPointer, because a delayed removal ends in the page's deletion, unlike an immediate one,
    // which leaves the page to its owner.
    QPointer<TestPage> first = addPage(QStringLiteral("P1"));
    m_bar->removeApplication(first, true);
    QVERIFY(m_bar->removalTimer()->isActive());
    QCOMPARE(m_bar->pendingRemoval(), first.data());
    QVERIFY(BusyMouse::instance()->isBusy(QStringLiteral("appRemoveDelay")));
    QVERIFY(buttonOf(first)); // still there during the delay

    auto* second = new TestPage(QStringLiteral("P2"), false, m_window.get());
    bool firstGoneWhenSecondAdded = false;
    // The hook runs inside addApplication(second) and records the state at that moment. Checking
    // after the call would not show whether the first page's button went before the second page
    // was taken in. The test on the pointer also asks that the page object itself still exists
    // then.
    second->onAcronym = [&] { firstGoneWhenSecondAdded = first && !m_bar->findButtonFor(first); };
    m_bar->addApplication(second);
    QVERIFY(firstGoneWhenSecondAdded);
    // The timer must be stopped as well, or its late timeout would act on a removal that is
    // already complete.
    QVERIFY(!m_bar->removalTimer()->isActive());
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("appRemoveDelay")));
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "P2");
    QTRY_VERIFY(first.isNull());

    // A second delayed removal completes a pending one first, too.
    QPointer<TestPage> third = addPage(QStringLiteral("P3"));
    // The second page waits for only a moment: the request for the third completes it at once, and
    // P3 stays on the bar as the one still waiting.
    m_bar->removeApplication(second, true);
    m_bar->removeApplication(third, true);
    QCOMPARE(m_bar->pendingRemoval(), third.data());
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "P3");
}

void TestTaskManager::delayedRemovalDeletesThePageAfterHalfASecond()
{
    QPointer<TestPage> page = addPage(QStringLiteral("P1"));
    QElapsedTimer clock;
    clock.start();
    m_bar->removeApplication(page, true);
    // Watching the bar's own timer ties the checks to the removal itself. When wait() returns, the
    // timeout has been delivered and the button, the busy state and the checked button can be
    // examined.
    QSignalSpy fired(m_bar->removalTimer(), &QTimer::timeout);
    QVERIFY(fired.wait(5000));
    // The limit is below 500 because a coarse QTimer may fire up to 5 % early, here at 475 ms. The
    // rest is margin for the clock.
    QVERIFY(clock.elapsed() >= 450);
    QVERIFY(!buttonOf(page));
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("appRemoveDelay")));
    QVERIFY(m_bar->homeButton()->isChecked());
    QTRY_VERIFY(page.isNull());
}

// The owner may delete a page while its removal is pending. The bar then has to forget the pointer
// at once and later let the timeout pass without a page to remove.
void TestTaskManager::pageDestroyedDuringTheDelayCausesNothing()
{
    TestPage* keep = addPage(QStringLiteral("KP"));
    auto* doomed = addPage(QStringLiteral("DM"));
    m_bar->removeApplication(doomed, true);
    delete doomed;
    QVERIFY(!m_bar->pendingRemoval());
    // Its button went with it; the page used before it shows.
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "KP");
    QCOMPARE(m_bar->pageStack()->currentWidget(), keep);

    QSignalSpy fired(m_bar->removalTimer(), &QTimer::timeout);
    // The timer is not stopped by the page's end. It still fires, finds nothing to remove, and by
    // then the busy state must have been released.
    QVERIFY(fired.wait(5000));
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "KP");
    QCOMPARE(m_bar->pageStack()->currentWidget(), keep);
    QVERIFY(!BusyMouse::instance()->isBusy(QStringLiteral("appRemoveDelay")));
}

// The bar is modal while its newest page is a solo one. The test counts the change signals to show
// that they come only when the state really flips.
void TestTaskManager::soloNewestPageMakesTheBarModal()
{
    TestPage* plain = addPage(QStringLiteral("PL"));
    // Created after the plain page was added, so the count covers only what the solo pages cause.
    QSignalSpy modal(m_bar, &TaskManager::isModalRequiredChanged);
    TestPage* solo = addPage(QStringLiteral("SO"), true);

    QCOMPARE(modal.count(), 1);
    QCOMPARE(modal.at(0).at(0).toBool(), true);
    QVERIFY(m_bar->isModalRequired());
    QCOMPARE(buttonOf(solo)->property("isSoloApp").toBool(), true);
    for (QAbstractButton* button : m_bar->buttonGroup()->buttons())
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    QVERIFY(!m_bar->filesButton()->isEnabled());
    QVERIFY(!m_bar->schedProcButton()->isEnabled());
    // Its own button is disabled, yet it is the one checked for the page shown.
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);
    QVERIFY(buttonOf(solo)->isChecked());

    // A page added while the bar stays modal is disabled too.
    TestPage* another = addPage(QStringLiteral("S2"), true);
    QVERIFY(!buttonOf(another)->isEnabled());
    // Still one signal: S2 is added to a bar that is modal already, and taking it away leaves SO
    // as the newest page, so the state is true throughout.
    QCOMPARE(modal.count(), 1);
    m_bar->removeApplication(another, false);
    QCOMPARE(modal.count(), 1);
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    // Ctrl+Tab goes nowhere while modal.
    QVERIFY(QMetaObject::invokeMethod(m_bar, "switchToNextPage"));
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    m_bar->removeApplication(solo, false);
    QCOMPARE(modal.count(), 2);
    QCOMPARE(modal.at(1).at(0).toBool(), false);
    QVERIFY(!m_bar->isModalRequired());
    for (QAbstractButton* button : m_bar->buttonGroup()->buttons())
        QVERIFY(button->isEnabled());
    QVERIFY(m_bar->filesButton()->isEnabled());
    QVERIFY(m_bar->schedProcButton()->isEnabled());
    // Leaving the modal state goes through the ordinary removal, so the page used before the solo
    // one comes back.
    QCOMPARE(m_bar->pageStack()->currentWidget(), plain);

    // The utility buttons work normally again: no flyout, their signal.
    QSignalSpy files(m_bar, &TaskManager::filesActivated);
    QTest::mouseClick(m_bar->filesButton(), Qt::LeftButton);
    QCOMPARE(files.count(), 1);
    QCOMPARE(visibleModalFlyouts(), 0);
}

// Checks what a person gets for clicking a disabled button on a modal bar: a flyout pointing at
// the newest page's button, however often and on whichever watched button they click.
void TestTaskManager::modalReleasesShowOneFlyoutAtTheNewestButton()
{
    TestPage* plain = addPage(QStringLiteral("PL"));
    TestPage* solo = addPage(QStringLiteral("SO"), true);
    QAbstractButton* soloButton = buttonOf(solo);

    // Home is not watched: a release there shows nothing.
    QTest::mouseClick(m_bar->homeButton(), Qt::LeftButton);
    QCOMPARE(visibleModalFlyouts(), 0);

    QSignalSpy files(m_bar, &TaskManager::filesActivated);
    // All three targets are disabled and so do not emit a click. The flyout has to come from the
    // mouse release that the bar sees on them.
    for (QWidget* target : { static_cast<QWidget*>(buttonOf(plain)), static_cast<QWidget*>(m_bar->filesButton()),
                             static_cast<QWidget*>(m_bar->schedProcButton()) }) {
        QTest::mouseClick(target, Qt::LeftButton);
        // The count is one on every pass, so the flyout of the previous pass must already be off
        // the screen when the next one shows.
        QCOMPARE(visibleModalFlyouts(), 1);
        ModalTaskButtonFlyout* flyout = ModalTaskButtonFlyout::current();
        QVERIFY(flyout);
        // Beside the newest button, its tip at the button's middle.
        const QRect anchor(soloButton->mapToGlobal(QPoint(0, 0)), soloButton->size());
        // QRect::right() is left + width - 1, so the flyout's first column lies on the button's
        // last one. A button at x = 0 with a width of 56 would put it at 55, not 56.
        QCOMPARE(flyout->geometry().left(), anchor.right());
        QVERIFY(flyout->geometry().top() <= anchor.center().y());
        QVERIFY(flyout->geometry().bottom() >= anchor.center().y());
    }
    QCOMPARE(files.count(), 0);
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    // Kept in a QPointer to show that a replaced flyout is destroyed, not merely hidden, so
    // repeated clicks do not pile up windows.
    QPointer<ModalTaskButtonFlyout> earlier = ModalTaskButtonFlyout::current();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(buttonOf(plain), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QCOMPARE(visibleModalFlyouts(), 1);
    QTRY_VERIFY(earlier.isNull());
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    m_bar->removeApplication(solo, false);
    // Hides the flyout left from the modal phase, so the count after the last click can only show
    // a new one.
    ModalTaskButtonFlyout::hideFlyout();
    QTest::mouseClick(buttonOf(plain), Qt::LeftButton);
    QCOMPARE(visibleModalFlyouts(), 0);
}

void TestTaskManager::reattachingKeepsTheSoloPageShowing()
{
    TestPage* page = addPage(QStringLiteral("DT"));
    page->askToDetach();
    QVERIFY(page->isWindow());
    TestPage* solo = addPage(QStringLiteral("SO"), true);
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    // Called directly, so the page is back in the stack when the call returns. When the page
    // itself asks to return, the test has to wait for the signal, as in
    // reattachAnimatesThePageBackIntoTheStack().
    m_bar->reattachForm(page);
    QVERIFY(page->isAttached());
    QVERIFY(!page->isWindow());
    // Above 0, because index 0 belongs to the home page. The page is in the stack, yet the solo
    // page must stay on top.
    QVERIFY(m_bar->pageStack()->indexOf(page) > 0);
    QCOMPARE(m_bar->pageStack()->currentWidget(), solo);

    // Without a solo page, the re-attached page shows.
    m_bar->removeApplication(solo, false);
    page->askToDetach();
    m_bar->reattachForm(page);
    QCOMPARE(m_bar->pageStack()->currentWidget(), page);
}

void TestTaskManager::detachedGeometry_data()
{
    QTest::addColumn<QRect>("page");
    QTest::addColumn<QRect>("window");
    // Each edge moves by a quarter of the gap: (1300 - 1000) / 4 = 75 and (900 - 700) / 4 = 50.
    // That gives left 25, top 0, width 1000 + 150 and height 700 + 100.
    QTest::newRow("a smaller page grows half-way toward 1300 x 900 about its centre")
        << QRect(100, 50, 1000, 700) << QRect(25, 0, 1150, 800);
    // The gaps are negative here: -400 / 4 = -100 and -100 / 4 = -25, so the edges move inwards to
    // left 200 and top 75, and the size falls to 1500 x 950.
    QTest::newRow("a larger page shrinks the same way") << QRect(100, 50, 1700, 1000) << QRect(200, 75, 1500, 950);
    // Gaps of 3 and -3 divided by 4 both give 0, so nothing moves. Rounding down would turn the
    // second into -1 and shrink the height to 901.
    QTest::newRow("steps are divided toward zero") << QRect(0, 0, 1297, 903) << QRect(0, 0, 1297, 903);
}

void TestTaskManager::detachedGeometry()
{
    QFETCH(QRect, page);
    QFETCH(QRect, window);
    const QRect result = TaskManager::detachedGeometry(page);
    QCOMPARE(result, window);
    // The centre stays exact because opposite edges move by the same whole number of pixels.
    QCOMPARE(result.center(), page.center());

    // The area starts at y = 20 so that a limit taken from its top differs from plain zero. Only
    // the left and top are limited: the last rectangle runs past the right and bottom edges and
    // still keeps its position.
    const QRect area(0, 20, 1280, 1000);
    QCOMPARE(TaskManager::withinLeftTop(QRect(-30, 5, 900, 600), area), QPoint(0, 20));
    QCOMPARE(TaskManager::withinLeftTop(QRect(10, -300, 900, 600), area), QPoint(10, 20));
    QCOMPARE(TaskManager::withinLeftTop(QRect(1000, 900, 900, 600), area), QPoint(1000, 900));
}

void TestTaskManager::detachingMakesAWindowOfThePage()
{
    TestPage* page = addPage(QStringLiteral("DT"));
    QSignalSpy attached(page, &TaskPageWidget::attachedChanged);
    // Taken while the page is still in the stack, because the new window's geometry is derived
    // from where the page was on the screen.
    const QRect before(page->mapToGlobal(QPoint(0, 0)), page->size());
    const QRect available = m_window->screen()->availableGeometry();

    page->askToDetach();
    QVERIFY(page->isWindow());
    // Without a parent the page no longer dies with the main window, which is why this test
    // deletes it at the end.
    QVERIFY(!page->parent());
    QVERIFY(!page->isAttached());
    QCOMPARE(attached.count(), 1);
    // CustomizeWindowHint switches off the default set of title bar buttons, so just the ones
    // named are there. The close button is left out on purpose of the flags: the window can be
    // minimised and maximised, but not closed from its title bar.
    const Qt::WindowFlags flags = page->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(page->isVisible());

    const QRect expected = TaskManager::detachedGeometry(before);
    QCOMPARE(page->size(), expected.size());
    // The page sat near the screen's top-left: its window is pulled onto the screen there.
    QVERIFY(expected.left() < available.left() || expected.top() < available.top());
    QCOMPARE(page->pos(), TaskManager::withinLeftTop(expected, available));

    // With its page taken out, the stack shows home, while the page's button stays on the bar and
    // stays checked until the bar is told to follow the stack again.
    QCOMPARE(m_bar->pageStack()->currentIndex(), 0);
    QVERIFY(buttonOf(page));
    QVERIFY(buttonOf(page)->isChecked());
    m_bar->resetButtonToContents();
    QVERIFY(m_bar->homeButton()->isChecked());

    // Its button brings the window up; a focus report checks the button.
    QTest::mouseClick(buttonOf(page), Qt::LeftButton);
    // For a detached page the click must leave the stack alone, since the page is not in it.
    QCOMPARE(m_bar->pageStack()->currentIndex(), 0);
    m_bar->homeButton()->click();
    // A focus report counts for a detached page only. pageSignalsReachTheirButtons() shows the
    // same report being ignored for an attached one.
    page->reportFocus();
    QVERIFY(buttonOf(page)->isChecked());
    QCOMPARE(m_bar->history().constLast(), buttonOf(page));
    delete page;
    QCOMPARE(m_bar->buttonGroup()->buttons().size(), 1);
}

void TestTaskManager::reattachDuration_data()
{
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QRect>("to");
    QTest::addColumn<int>("ms");
    const QRect stack(56, 0, 1000, 800);
    // The time in milliseconds is the longer of two distances in pixels, the shift of the corner
    // and the change in size, and is capped at 500. Here the shift is 1444 by 900, about 1701, so
    // the cap applies.
    QTest::newRow("far away lasts the longest, 500 ms") << QRect(1500, 900, 1000, 800) << stack << 500;
    QTest::newRow("from the stack's own geometry, no time") << stack << stack << 0;
    QTest::newRow("a shift of 3, 4 lasts 5 ms") << QRect(59, 4, 1000, 800) << stack << 5;
    // The corner moves by 1 but the size changes by 100 in both directions: the square root of
    // 20000 is 141.4, cut to 141.
    QTest::newRow("a resize longer than the shift decides, truncated") << QRect(57, 0, 1100, 900) << stack << 141;
}

void TestTaskManager::reattachDuration()
{
    QFETCH(QRect, from);
    QFETCH(QRect, to);
    QFETCH(int, ms);
    QCOMPARE(TaskManager::reattachDuration(from, to), ms);
}

void TestTaskManager::reattachAnimatesThePageBackIntoTheStack()
{
    TestPage* page = addPage(QStringLiteral("DT"));
    page->askToDetach();
    QVERIFY(!page->isAttached());
    // Created after the page was detached, so the first signal it records is the one for the
    // return.
    QSignalSpy attached(page, &TaskPageWidget::attachedChanged);

    page->askToDetach(); // now it asks to come back
    // The signal arrives through the event loop once the page is back, so the state, the parent
    // and the size can be checked only after this wait.
    QVERIFY(attached.wait(5000));
    QCOMPARE(attached.constLast().at(0).toBool(), true);
    QVERIFY(page->isAttached());
    QVERIFY(!page->isWindow());
    QCOMPARE(m_bar->pageStack()->currentWidget(), page);
    // The page came back from a window of another size, so this shows that it has taken the
    // stack's size again.
    QCOMPARE(page->size(), m_bar->pageStack()->size());
}

void TestTaskManager::dragOfATaskButton_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("over");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QStringList>("order");

    const QStringList start = QStringList() << "home"
                                            << "AA"
                                            << "BB"
                                            << "CC";
    QTest::newRow("a drop over the last button moves the first there") << "AA"
                                                                       << "CC" << true
                                                                       << (QStringList() << "home"
                                                                                         << "BB"
                                                                                         << "CC"
                                                                                         << "AA");
    QTest::newRow("a cancelled drag restores the order") << "AA"
                                                         << "CC" << false << start;
    // Home keeps the first place. A position over it gives no target index, so even a completed
    // drop leaves the order as it was.
    QTest::newRow("nothing goes above home") << "CC"
                                             << "home" << true << start;
    QTest::newRow("below the last button gives the last index") << "AA"
                                                                << "below" << true
                                                                << (QStringList() << "home"
                                                                                  << "BB"
                                                                                  << "CC"
                                                                                  << "AA");
    // The dragged button takes the index of the one under the pointer: CC over AA gets index 1,
    // and AA and BB move down by one.
    QTest::newRow("over the second button moves the last up") << "CC"
                                                              << "AA" << true
                                                              << (QStringList() << "home"
                                                                                << "CC"
                                                                                << "AA"
                                                                                << "BB");
}

// Plays a drag by sending the drag events by hand between beginButtonDrag() and endButtonDrag(),
// because a real QDrag would block and could not be steered to a position. The buttons move during
// the drag itself; the end either keeps that order or restores the old one.
void TestTaskManager::dragOfATaskButton()
{
    QFETCH(QString, dragged);
    QFETCH(QString, over);
    QFETCH(bool, dropped);
    QFETCH(QStringList, order);

    QHash<QString, QAbstractButton*> buttons;
    buttons.insert(QStringLiteral("home"), m_bar->homeButton());
    for (const char* name : { "AA", "BB", "CC" }) {
        TestPage* page = addPage(QString::fromLatin1(name));
        buttons.insert(page->acronym(), buttonOf(page));
    }
    // This is CC, the page added last. Dragging any button must leave it checked.
    QAbstractButton* checked = m_bar->buttonGroup()->checkedButton();
    // The layout has to place the new buttons first, or the positions computed below would be
    // wrong.
    QCoreApplication::processEvents();

    QPoint position;
    if (over == QLatin1String("below")) {
        QAbstractButton* last = buttons.value(QStringLiteral("CC"));
        // Six pixels under the lower edge of the last button, so the point lies on no button at
        // all and the target must be the last index.
        position = last->mapTo(m_bar, QPoint(last->width() / 2, last->height() + 6));
    } else {
        QAbstractButton* target = buttons.value(over);
        position = target->mapTo(m_bar, QPoint(target->width() / 2, target->height() / 2));
    }

    QAbstractButton* button = buttons.value(dragged);
    // Asked before the drag starts, since the move below rearranges the buttons and the same point
    // could then lie over another one.
    const int target = m_bar->dragTargetIndex(QRect(position, QSize(1, 1)));
    m_bar->beginButtonDrag(button);
    // The bar takes drops only between the begin and the end of a drag; the check after the end is
    // the other half of this.
    QVERIFY(m_bar->acceptDrops());
    // The events keep only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setData(QStringLiteral("VU_TASK_BUTTON"), QByteArray());
    QDragEnterEvent enter(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &move);
    QCOMPARE(move.isAccepted(), over != QLatin1String("home"));
    // The button must already be in its new place here, before the drop. The drop itself only
    // confirms what the move has done.
    if (over != QLatin1String("home"))
        QCOMPARE(m_bar->displayedButtons().indexOf(button), target);
    else
        QCOMPARE(target, -1);

    // Starts just before the end of the drag, so the single line it must find comes from that
    // call.
    vutest::LogCapture log;
    m_bar->endButtonDrag(dropped ? Qt::MoveAction : Qt::IgnoreAction);
    QVERIFY(!m_bar->acceptDrops());
    QCOMPARE(buttonTexts(*m_bar), order);
    // The drag marks its button with a graphics effect, which must not remain after the end,
    // whether the button was dropped or not.
    QVERIFY(!button->graphicsEffect());
    QCOMPARE(m_bar->buttonGroup()->checkedButton(), checked);
    QCOMPARE(log.countContaining(QtDebugMsg, QStringLiteral("TaskManager::eventFilter() - drop action:")), 1);
}

// Pages can go while a drag runs. The bar remembers the dragged button, the checked one and the
// old order, and must cope when some of these no longer exist.
void TestTaskManager::dragSurvivesItsPagesGoingAway()
{
    TestPage* shown = addPage(QStringLiteral("AA"));
    TestPage* dragged = addPage(QStringLiteral("BB"));
    TestPage* other = addPage(QStringLiteral("CC"));
    // Makes the checked page a different one from the dragged page, so that both remembered
    // buttons can be taken away below.
    QTest::mouseClick(buttonOf(shown), Qt::LeftButton);
    QCoreApplication::processEvents();

    QAbstractButton* button = buttonOf(dragged);
    m_bar->beginButtonDrag(button);
    QMimeData data;
    data.setData(QStringLiteral("VU_TASK_BUTTON"), QByteArray());
    const QPoint position = buttonOf(other)->mapTo(m_bar, QPoint(5, 5));
    QDragEnterEvent enter(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &enter);
    QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &move);
    QVERIFY(move.isAccepted());
    // The move has already put BB last, so ending the drag has an old order to restore.
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "AA"
                           << "CC"
                           << "BB");

    // While the drag runs, the dragged page and the checked one are removed and deleted.
    m_bar->removeApplication(dragged, false);
    m_bar->removeApplication(shown, false);
    // An immediate removal leaves the pages to their owner, so they are deleted here, and their
    // buttons must be gone for good as well.
    delete dragged;
    delete shown;
    // Carries out waiting deferred deletions now. The next move and the end of the drag then run
    // as they would after a turn of the event loop, with no removed button kept alive by chance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendEvent(m_bar, &move);

    // Cancelling restores the old order, but only for buttons that are still there: home, AA, BB,
    // CC becomes home, CC.
    m_bar->endButtonDrag(Qt::IgnoreAction);
    QCOMPARE(buttonTexts(*m_bar),
             QStringList() << "home"
                           << "CC");
    // The button checked when the drag began no longer exists, so another one has to be checked in
    // its place.
    QVERIFY(m_bar->buttonGroup()->checkedButton());
}

void TestTaskManager::mouseDragOfATaskButtonRunsARealDrag()
{
    addPage(QStringLiteral("AA"));
    TestPage* dragged = addPage(QStringLiteral("BB"));
    QAbstractButton* button = buttonOf(dragged);
    const QStringList order = buttonTexts(*m_bar);

    // A move shorter than the drag distance starts nothing.
    vutest::LogCapture log;
    const QPoint start(10, 10);
    QTest::mousePress(button, Qt::LeftButton, {}, start);
    // A move while a button is held names no changed button but lists the left one as held;
    // without that the bar could not tell it from plain hovering. The step of 1, 1 is only 2
    // pixels long in all.
    QMouseEvent nearby(QEvent::MouseMove, QPointF(start + QPoint(1, 1)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &nearby);
    const QString dropLine = QStringLiteral("TaskManager::eventFilter() - drop action:");
    QCOMPARE(log.countContaining(QtDebugMsg, dropLine), 0);

    // Past it, the drag runs (the headless platform ends it at once, as a cancelled one)
    // and the bar is left as before.
    const QPoint far = start + QPoint(0, QApplication::startDragDistance() + 10);
    QMouseEvent away(QEvent::MouseMove, QPointF(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The drag runs inside this call, so when it returns the drag is over and its result can be
    // checked straight away.
    QCoreApplication::sendEvent(button, &away);
    QCOMPARE(log.countContaining(QtDebugMsg, dropLine), 1);
    QVERIFY(!m_bar->acceptDrops());
    QVERIFY(!button->graphicsEffect());
    // No release is ever sent to the button, as a drag swallows it. The bar has to lift the button
    // itself, or it would stay pressed.
    QVERIFY(!button->isDown());
    QCOMPARE(buttonTexts(*m_bar), order);
}

void TestTaskManager::ctrlTabGoesToTheNextAttachedPage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("detached");
    QTest::addColumn<QString>("to");
    QTest::newRow("home goes to the first page") << "home" << QStringList() << "AA";
    QTest::newRow("a page goes to the next") << "AA" << QStringList() << "BB";
    QTest::newRow("detached pages are skipped") << "AA" << (QStringList() << "BB") << "CC";
    QTest::newRow("the last page goes home, no wrapping") << "CC" << QStringList() << "home";
    QTest::newRow("only detached pages after it goes home") << "AA"
                                                            << (QStringList() << "BB"
                                                                              << "CC")
                                                            << "home";
}

void TestTaskManager::ctrlTabGoesToTheNextAttachedPage()
{
    QFETCH(QString, from);
    QFETCH(QStringList, detached);
    QFETCH(QString, to);

    QHash<QString, QAbstractButton*> buttons;
    buttons.insert(QStringLiteral("home"), m_bar->homeButton());
    for (const char* name : { "AA", "BB", "CC" }) {
        TestPage* page = addPage(QString::fromLatin1(name));
        buttons.insert(page->acronym(), buttonOf(page));
        // Detached right after it was added: the page leaves the stack while its button stays on
        // the bar, which is the gap the key has to step over.
        if (detached.contains(page->acronym()))
            page->askToDetach();
    }
    buttons.value(from)->click();
    // Detached pages are windows of their own and may have taken the activation, and a shortcut
    // works only in the active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    QTest::keyClick(m_window.get(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(buttons.value(to)->isChecked());
    // Compares the page shown with the page of the checked button, so a switch that changed only
    // one of the two would fail. Home's button carries the same property, so the rows that end
    // there are covered too.
    QCOMPARE(m_bar->pageStack()->currentWidget(),
             m_bar->buttonGroup()->checkedButton()->property("page").value<QWidget*>());

    // Detached pages have no parent to delete them. Deleting one takes its button with it, and
    // since each name is looked up only once, no stale button is used.
    for (const QString& name : detached)
        delete buttons.value(name)->property("page").value<QWidget*>();
}

void TestTaskManager::pageSignalsReachTheirButtons()
{
    TestPage* page = addPage(QStringLiteral("TT"));
    page->renameTo(QStringLiteral("Timetable 2026"));
    QCOMPARE(buttonOf(page)->toolTip(), QStringLiteral("Timetable 2026"));

    // A focus report of an attached page changes nothing.
    m_bar->homeButton()->click();
    // The page is in the stack and home was chosen after it, so the report must not take the check
    // mark back.
    page->reportFocus();
    QVERIFY(m_bar->homeButton()->isChecked());

    // The main window's activation re-checks the button of the page shown.
    m_bar->pageStack()->setCurrentWidget(page);
    // The stack was switched directly, without a click. The bar has to find the button from the
    // page shown, check it and enter it in the history.
    m_bar->resetButtonToContents();
    QVERIFY(buttonOf(page)->isChecked());
    QCOMPARE(m_bar->history().constLast(), buttonOf(page));

    // Pages that are not on the bar are ignored.
    TestPage stray(QStringLiteral("ST"));
    connect(&stray, &TaskPageWidget::detachClicked, m_bar, [] {});
    stray.renameTo(QStringLiteral("x"));
    m_bar->pageStack()->addWidget(&stray);
    m_bar->pageStack()->setCurrentWidget(&stray);
    // The page now shown has no button, so the button checked before must stay checked instead of
    // none or a wrong one.
    m_bar->resetButtonToContents();
    QVERIFY(buttonOf(page)->isChecked());
    // The page is a local object, so it is taken out of the stack before it goes out of scope.
    m_bar->pageStack()->removeWidget(&stray);
}

void TestTaskManager::badgeAndThemeOfTheUtilityButtons()
{
    m_bar->setScheduledTaskCount(3);
    QCOMPARE(m_bar->scheduledTaskCountWidget()->number(), 3);

    // An icon's cache key changes when its contents do, so a different key after the theme change
    // shows that the icon was made anew for that theme.
    const qint64 files = m_bar->filesButton()->icon().cacheKey();
    const qint64 clock = m_bar->schedProcButton()->icon().cacheKey();
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Dark)"));
    QVERIFY(m_bar->filesButton()->icon().cacheKey() != files);
    QVERIFY(m_bar->schedProcButton()->icon().cacheKey() != clock);
    QVERIFY(!m_bar->schedProcButton()->icon().pixmap(32, 32).isNull());
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Light)"));
}

void TestTaskManager::badgeNumberStaysInsideItsCircle_data()
{
    vutest::addFontScaleRows();
}

// At every font scale, in every theme, the badge keeps its 16 x 16 in the button's corner
// and its number's ink lies inside its circle: in the style sheet's font wherever that
// fits, in a smaller one where the scaled font would overflow the circle.
void TestTaskManager::badgeNumberStaysInsideItsCircle()
{
    QFETCH(int, scale);
    CircleNumberWidget* badge = m_bar->scheduledTaskCountWidget();
    for (const QString& theme : StyleManager::availableThemeNames()) {
        StyleManager::instance()->updateThemeName(theme);
        StyleManager::updateFontScale(scale);
        // One number for each length from one to four digits, as the width of the text decides
        // whether the style's font still fits.
        for (int count : { 7, 42, 100, 9999 }) {
            m_bar->setScheduledTaskCount(count);
            // Delivers waiting layout requests, so that the badge's geometry below is the one for
            // this theme, scale and number.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString text = QString::number(count);
            // Measures the drawn ink, not the advance width. A centred box fits a circle of
            // diameter 17 when the squares of its sides add up to at most 289: 14 x 8 gives 260
            // and fits, 16 x 8 gives 320 and does not.
            const QRectF ink = QFontMetricsF(badge->numberFont()).tightBoundingRect(text);
            const QString seen = QStringLiteral("%1, %2: \"%3\" in %4 px is %5 x %6 on a disc of %7 x %8")
                                     .arg(theme)
                                     .arg(scale)
                                     .arg(text)
                                     .arg(QFontInfo(badge->numberFont()).pixelSize())
                                     .arg(ink.width())
                                     .arg(ink.height())
                                     .arg(badge->width())
                                     .arg(badge->height());
            QCOMPARE(badge->size(), QSize(16, 16));
            QVERIFY2(m_bar->schedProcButton()->rect().contains(badge->geometry()), qPrintable(seen));
            // The disc's edge lies half a pixel outside its square's inscribed circle (the
            // pen's half); the ink's corners within it.
            QVERIFY2(ink.width() * ink.width() + ink.height() * ink.height() <= 17 * 17, qPrintable(seen));
            // Where the style's font fits, it is the one drawn.
            const QRectF styleInk = QFontMetricsF(badge->font()).tightBoundingRect(text);
            // A smaller font is accepted only where the style's own one breaks the limit, so
            // shrinking every number would fail here. QFontInfo gives the size really used, which
            // makes fonts set in points and in pixels comparable.
            if (styleInk.width() * styleInk.width() + styleInk.height() * styleInk.height() <= 17 * 17)
                QCOMPARE(QFontInfo(badge->numberFont()).pixelSize(), QFontInfo(badge->font()).pixelSize());
        }
    }
    StyleManager::updateFontScale(100);
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Light)"));
}

VU_TEST_MAIN(TestTaskManager)
#include "tst_taskmanager.moc"
