/*
 * Runs a task bar in which a button's dynamic "page" property is its link to the page it stands
 * for. Three orders exist side by side: the button group keeps the order of adding, whose last
 * entry decides modality; the layout keeps the display order, which dragging changes; the history
 * keeps the order of use. Clicks end in taskButtonClicked, which shows the page in the stack or,
 * if it is not there, as a window. When a page goes, its button is dropped, then modality is
 * worked out again, and only then is another page selected, because selecting depends on which
 * buttons are enabled.
 */
#include "shell/TaskManager.h"

#include "base/BusyMouse.h"
#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "base/TaskPageWidget.h"
#include "base/UiHelpers.h"
#include "shell/CircleNumberWidget.h"
#include "shell/ModalTaskButtonFlyout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QButtonGroup>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace {
const char taskButtonMime[] = "VU_TASK_BUTTON";
const char removeDelayOwner[] = "appRemoveDelay";
constexpr int historyLength = 5;
constexpr int maxReattachMs = 500;

// The home mark is white, and a checked task button takes the page's background: checked,
// it is drawn in the page's text colour so that it stays visible in every theme.
QIcon homeIcon()
{
    QFile file(QStringLiteral(":/icons/quenmark_icon.svg"));
    const QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString checkedColour = StyleManager::varValue(QStringLiteral("color_page_text"));
    QIcon icon;
    // The button draws its icon at 32 pixels; the 64 pixel copy gives the icon a sharper source on
    // scaled displays.
    for (const int size : { 32, 64 }) {
        for (const QIcon::State state : { QIcon::Off, QIcon::On }) {
            // Without a colour from the style, the checked state gets the same drawing as the
            // unchecked one.
            const bool recolour = state == QIcon::On && !checkedColour.isEmpty();
            QSvgRenderer renderer(recolour ? colorizeSvg(svg, checkedColour) : svg);
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            // The drawing has to be finished before the icon takes its copy of the pixmap.
            painter.end();
            icon.addPixmap(pixmap, QIcon::Normal, state);
        }
    }
    return icon;
}

QPushButton* makeUtilityButton(const QString& icon, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("utilityButton"));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    return button;
}
} // namespace

TaskManager::TaskManager(QWidget* parent)
    : QWidget(parent)
    , m_homeButton(new QPushButton(this))
    , m_stack(new QStackedWidget(this))
    , m_group(new QButtonGroup(this))
    , m_mainLayout(new QHBoxLayout(this))
    , m_taskButtonLayout(new QVBoxLayout)
{
    // The style sheet colours the bar behind the buttons.
    setAttribute(Qt::WA_StyledBackground);

    m_homeButton->setObjectName(QStringLiteral("taskbarButton"));
    m_homeButton->setIcon(homeIcon());
    m_homeButton->setIconSize(QSize(32, 32));
    m_homeButton->setAutoFillBackground(true);
    m_homeButton->setCheckable(true);
    m_homeButton->setChecked(true);

    m_stack->setFrameShape(QFrame::NoFrame);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // Exclusive: checking one button unchecks the one before, so the code below only ever has to
    // check the new one.
    m_group->setExclusive(true);
    m_group->addButton(m_homeButton);
    // The group emits this for a user's click and for click(), but not for setChecked(). That is
    // why the check mark can be moved without switching pages.
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &TaskManager::taskButtonClicked);

    m_taskButtonLayout->setSpacing(8);
    m_taskButtonLayout->setContentsMargins(8, 8, 4, 8);
    m_taskButtonLayout->addWidget(m_homeButton);

    m_filesButton = makeUtilityButton(QStringLiteral("theme:file_taskbar.svg"), this);
    m_schedProcButton = makeUtilityButton(QStringLiteral("theme:clock_taskbar.svg"), this);
    connect(m_filesButton, &QPushButton::clicked, this, &TaskManager::filesActivated);
    connect(m_schedProcButton, &QPushButton::clicked, this, &TaskManager::schedProcActivated);

    // The badge keeps to the scheduled-process button's top-right corner.
    auto* corner = new QGridLayout(m_schedProcButton);
    corner->setOriginCorner(Qt::TopRightCorner);
    corner->setContentsMargins(0, 0, 0, 0);
    m_countBadge = new CircleNumberWidget(0, m_schedProcButton);
    m_countBadge->setObjectName(QStringLiteral("schedTaskCount"));
    m_countBadge->setMaximumSize(16, 16);
    m_countBadge->setMinimumSize(16, 16);
    corner->addWidget(m_countBadge, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // Columns count from the right here, so row 1, column 1 lies below and to the left of the
    // badge. The spacer takes up that room and keeps the badge in its corner.
    corner->addItem(new QSpacerItem(16, 16, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 8);
    column->addLayout(m_taskButtonLayout);
    column->addStretch();
    column->addWidget(m_filesButton);
    column->addWidget(m_schedProcButton);

    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addLayout(column);
    m_mainLayout->addWidget(m_stack);

    m_removalTimer.setSingleShot(true);
    m_removalTimer.setInterval(500);
    connect(&m_removalTimer, &QTimer::timeout, this, &TaskManager::delayedAppDestruct);

    // Home is checked from the start, so it is also the first entry in the history and the page to
    // return to when the first task page closes.
    m_history.append(m_homeButton);

    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &TaskManager::themeChanged);

    auto* nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // Works while the bar's own window is active; a detached page is a window of its own and does
    // not trigger it.
    nextPage->setContext(Qt::WindowShortcut);
    connect(nextPage, &QShortcut::activated, this, &TaskManager::switchToNextPage);
}

TaskManager::~TaskManager()
{
    if (m_removalTimer.isActive()) {
        // The timer's slot normally clears the busy state, and it will not run any more.
        m_removalTimer.stop();
        BusyMouse::clearBusy(QString::fromLatin1(removeDelayOwner));
    }
    // Pages die with the bar from here on: nothing may come back to it. Detached pages
    // have no parent and would outlive the window; they go with the bar.
    for (int i = 0; i < m_stack->count(); ++i)
        disconnect(m_stack->widget(i), nullptr, this, nullptr);
    for (QAbstractButton* button : m_group->buttons()) {
        QWidget* page = pageOf(button);
        if (!page)
            continue;
        // Comes before the delete, because the page's destroyed signal would otherwise run
        // pageDestroyed and drop buttons in the middle of this loop.
        disconnect(page, nullptr, this, nullptr);
        // Attached pages are children of the stack and are deleted with it, so only those that are
        // windows need deleting here.
        if (button != m_homeButton && page->isWindow())
            delete page;
    }
}

QWidget* TaskManager::pageOf(const QAbstractButton* button)
{
    // The property is stored as a QObject pointer; the conversion yields null when nothing is
    // stored or the object is not a widget. The pointer does not clear itself when the page dies,
    // so the button has to be dropped at that moment, which pageDestroyed does.
    return button ? button->property("page").value<QWidget*>() : nullptr;
}

TaskPageWidget* TaskManager::taskPageOf(const QAbstractButton* button)
{
    return qobject_cast<TaskPageWidget*>(pageOf(button));
}

QAbstractButton* TaskManager::newestButton() const
{
    // The group lists its buttons in the order they were added. Dragging changes the layout alone,
    // so the last entry stays the newest page's button wherever it is displayed. With no task
    // pages it is the home button.
    const QList<QAbstractButton*> buttons = m_group->buttons();
    return buttons.isEmpty() ? nullptr : buttons.constLast();
}

QList<QAbstractButton*> TaskManager::displayedButtons() const
{
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < m_taskButtonLayout->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_taskButtonLayout->itemAt(i)->widget()))
            buttons.append(button);
    return buttons;
}

TaskPageWidget* TaskManager::pendingRemoval() const
{
    return m_removalTimer.property("aw").value<QPointer<TaskPageWidget>>().data();
}

void TaskManager::setHomepage(QWidget* page)
{
    if (QWidget* previous = pageOf(m_homeButton)) {
        m_stack->removeWidget(previous);
        previous->deleteLater();
    }
    // With a null page the home button can still be clicked and enters the history, but
    // taskButtonClicked then has nothing to show.
    m_homeButton->setProperty("page", QVariant::fromValue<QObject*>(page));
    if (!page)
        return;
    m_stack->addWidget(page);
    // A home page installed while a task page is in use must not push that page aside.
    if (m_homeButton->isChecked())
        m_stack->setCurrentWidget(page);
}

void TaskManager::addApplication(TaskPageWidget* page)
{
    if (!page)
        return;
    if (m_removalTimer.isActive())
        delayedAppDestruct();
    if (findButtonFor(page))
        return;

    connect(page, &TaskPageWidget::detachClicked, this, &TaskManager::detachClicked, Qt::UniqueConnection);
    connect(page, &TaskPageWidget::titleChanged, this, &TaskManager::applicationTitleChanged, Qt::UniqueConnection);
    connect(page, &TaskPageWidget::iconChanged, this, &TaskManager::applicationIconChanged, Qt::UniqueConnection);
    connect(page, &TaskPageWidget::focusReceived, this, &TaskManager::detachedGotFocus, Qt::UniqueConnection);
    connect(page, &QObject::destroyed, this, &TaskManager::pageDestroyed, Qt::UniqueConnection);

    // A page that arrives detached stays out of the stack. taskButtonClicked recognises it by that
    // and brings up its window instead.
    if (page->isAttached()) {
        m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
    }

    auto* button = new QPushButton(page->acronym(), this);
    button->setObjectName(QStringLiteral("taskbarButton"));
    // The filter starts drags from this button and, while the bar is modal, opens the flyout on a
    // mouse release.
    button->installEventFilter(this);
    button->setAutoFillBackground(true);
    button->setCheckable(true);
    button->setToolTip(ServerText::forAutoText(page->title()));
    button->setProperty("page", QVariant::fromValue<QObject*>(page));
    if (page->isSoloApp())
        button->setProperty("isSoloApp", true);
    m_group->addButton(button);
    m_taskButtonLayout->addWidget(button);

    // Goes before select: a solo page's own button is disabled here, and select must already see
    // that to choose the path that works without a click.
    updateModality();
    select(button);
    page->activateWindow();
}

// A click, also on a button that modality has disabled (a new solo page's own button):
// the page shown and the button checked never disagree.
void TaskManager::select(QAbstractButton* button)
{
    if (button->isEnabled()) {
        button->click();
        return;
    }
    // click() does nothing on a disabled button and setChecked() does not emit buttonClicked, so
    // the slot is called directly.
    button->setChecked(true);
    taskButtonClicked(button);
}

void TaskManager::taskButtonClicked(QAbstractButton* button)
{
    // Recorded before the page is looked at, so the history follows the check mark even when there
    // is no page to show or its window has to stay off the screen.
    buttonHistoryAdd(button);
    QWidget* page = pageOf(button);
    if (!page)
        return;
    if (m_stack->indexOf(page) < 0) {
        // A detached page comes up with the bar only: while the bar's window is off the
        // screen (the link is down), its pages stay off it too.
        if (!window()->isVisible())
            return;
        // Brings a minimised window back; a maximised one returns to its normal size as well.
        page->showNormal();
        page->raise();
        page->activateWindow();
    } else {
        m_stack->setCurrentWidget(page);
    }
    page->setFocus();
}

void TaskManager::buttonHistoryAdd(QAbstractButton* button)
{
    if (!button)
        return;
    // Removing first keeps a button in the list at most once, the latest at the end: with home, A,
    // B, a click on A gives home, B, A. The oldest entry falls out once there are more than five,
    // and that can be home; showAfterRemoval therefore has its own way back to home when the list
    // is empty.
    m_history.removeAll(button);
    m_history.append(button);
    while (m_history.size() > historyLength)
        m_history.removeFirst();
}

void TaskManager::removeApplication(TaskPageWidget* page, bool delayed)
{
    if (!page)
        return;
    // The timer holds a single page, so a removal still waiting is carried out before this one
    // begins.
    if (m_removalTimer.isActive())
        delayedAppDestruct();

    if (delayed) {
        // The page and its button stay on the bar and usable until the timer fires. The guarded
        // pointer becomes null if the page is destroyed in the meantime.
        m_removalTimer.setProperty("aw", QVariant::fromValue(QPointer<TaskPageWidget>(page)));
        m_removalTimer.start();
        BusyMouse::setBusy(QString::fromLatin1(removeDelayOwner));
        return;
    }

    // An animation left running would go on moving the window of a page that is leaving.
    stopAnimatingBack(page);
    // Taking a widget out of the stack does not delete it, so the page lives on for its owner or
    // for the deleteLater in delayedAppDestruct.
    m_stack->removeWidget(page);
    page->hide();
    // A page off the bar is no longer heard, whoever keeps it.
    disconnect(page, nullptr, this, nullptr);
    QAbstractButton* button = findButtonFor(page);
    if (button)
        dropButton(button);
    // Removing the newest solo page ends modality and enables the buttons again, and
    // showAfterRemoval needs both to be settled. A page that had no button leaves the page on
    // display as it is.
    updateModality();
    if (button)
        showAfterRemoval();
}

void TaskManager::dropButton(QAbstractButton* button)
{
    // The button object lives on until the event loop deletes it, so it must leave the history and
    // the group now. Otherwise showAfterRemoval, newestButton or findButtonFor could still return
    // it.
    m_history.removeAll(button);
    m_group->removeButton(button);
    m_taskButtonLayout->removeWidget(button);
    button->hide();
    // Later, not now: the removal may run inside this button's own event (a drag, a click).
    button->deleteLater();
}

// After a page's button went: the solo page that keeps the bar modal, else the most
// recently used page, else home.
void TaskManager::showAfterRemoval()
{
    // Relies on updateModality having run since the button was dropped: only then does m_modal
    // mean that the newest remaining button belongs to a solo page.
    if (m_modal) {
        if (QAbstractButton* newest = newestButton()) {
            select(newest);
            return;
        }
    }
    select(m_history.isEmpty() ? m_homeButton : m_history.constLast());
}

void TaskManager::delayedAppDestruct()
{
    // Stopped before removeApplication is called, which would otherwise find the timer active and
    // call back into this method. Adding or removing another page also comes here early, without
    // waiting for the timeout.
    m_removalTimer.stop();
    BusyMouse::clearBusy(QString::fromLatin1(removeDelayOwner));
    // Guarded: a page its owner destroyed during the delay is neither removed nor deleted again.
    const QPointer<TaskPageWidget> page = m_removalTimer.property("aw").value<QPointer<TaskPageWidget>>();
    m_removalTimer.setProperty("aw", QVariant());
    if (!page)
        return;
    removeApplication(page, false);
    // removeApplication has disconnected the page, so its later destruction does not reach
    // pageDestroyed.
    page->deleteLater();
}

void TaskManager::pageDestroyed(QObject* page)
{
    QAbstractButton* button = nullptr;
    // Compares bare addresses instead of using pageOf: when destroyed is emitted the widget part
    // of the page is already gone, so a cast to a widget type would no longer succeed.
    for (QAbstractButton* candidate : m_group->buttons())
        if (candidate != m_homeButton && candidate->property("page").value<QObject*>() == page)
            button = candidate;
    if (!button)
        return;
    const bool wasShown = button->isChecked();
    dropButton(button);
    updateModality();
    // If another page was checked, the user is still working there and the display stays as it is.
    if (wasShown)
        showAfterRemoval();
}

QAbstractButton* TaskManager::findButtonFor(QWidget* page) const
{
    // Needed because a home button without a page has a null page too and would match. Callers do
    // pass null, for instance when the stack is empty.
    if (!page)
        return nullptr;
    for (QAbstractButton* button : m_group->buttons())
        if (pageOf(button) == page)
            return button;
    return nullptr;
}

void TaskManager::updateModality()
{
    const QAbstractButton* newest = newestButton();
    const TaskPageWidget* page = newest == m_homeButton ? nullptr : taskPageOf(newest);
    // Only the newest page counts: after A and then solo page S the bar is modal, and if an
    // ordinary page B is added after S it is not, until B goes and S is newest again.
    const bool wanted = page && page->isSoloApp();

    // Buttons added while the bar stays modal are disabled too.
    m_filesButton->setEnabled(!wanted);
    m_schedProcButton->setEnabled(!wanted);
    for (QAbstractButton* button : m_group->buttons())
        button->setEnabled(!wanted);

    // The enabling above is repeated on each call, but the filters and the signal follow only a
    // real change.
    if (wanted == m_modal)
        return;
    m_modal = wanted;
    if (wanted) {
        // Task buttons carry the filter from the time they are added; these two need it only while
        // modal, for the flyout.
        m_filesButton->installEventFilter(this);
        m_schedProcButton->installEventFilter(this);
    } else {
        m_filesButton->removeEventFilter(this);
        m_schedProcButton->removeEventFilter(this);
    }
    emit isModalRequiredChanged(wanted);
}

void TaskManager::showModalFlyout()
{
    QAbstractButton* newest = newestButton();
    const TaskPageWidget* page = newest == m_homeButton ? nullptr : taskPageOf(newest);
    if (!page || !page->isSoloApp())
        return;
    // The flyout is anchored at the solo page's button, whichever button was clicked.
    ModalTaskButtonFlyout::showFlyout(QRect(newest->mapToGlobal(QPoint(0, 0)), newest->size()));
}

QRect TaskManager::schedProcGlobalGeometry() const
{
    return QRect(m_schedProcButton->mapToGlobal(QPoint(0, 0)), m_schedProcButton->size());
}

QRect TaskManager::filesFlyoutGlobalGeometry() const
{
    return QRect(m_filesButton->mapToGlobal(QPoint(0, 0)), m_filesButton->size());
}

void TaskManager::resetButtonToContents()
{
    QAbstractButton* button = findButtonFor(m_stack->currentWidget());
    if (!button)
        return;
    // Moves the check mark only. The page is already on display, so neither the stack nor the
    // focus is touched.
    button->setChecked(true);
    buttonHistoryAdd(button);
}

void TaskManager::setScheduledTaskCount(int count)
{
    m_countBadge->setNumber(count);
}

void TaskManager::themeChanged()
{
    // The home icon has the page's text colour drawn into its pixels and must be drawn anew to
    // follow the theme.
    m_homeButton->setIcon(homeIcon());
    m_filesButton->setIcon(QIcon(QStringLiteral("theme:file_taskbar.svg")));
    m_schedProcButton->setIcon(QIcon(QStringLiteral("theme:clock_taskbar.svg")));
}

void TaskManager::applicationTitleChanged(QString title)
{
    if (QAbstractButton* button = findButtonFor(qobject_cast<TaskPageWidget*>(sender())))
        button->setToolTip(ServerText::forAutoText(title));
}

void TaskManager::applicationIconChanged(QIcon icon) { }

void TaskManager::detachedGotFocus()
{
    auto* page = qobject_cast<TaskPageWidget*>(sender());
    QAbstractButton* button = findButtonFor(page);
    // An attached page is marked through its button's click, so only a detached window gaining
    // focus has to move the check mark. A null page has no button, so the test stops before using
    // it.
    if (!button || page->isAttached())
        return;
    // Not a click, which would raise the window and set the focus again in response to the focus
    // just received.
    button->setChecked(true);
    buttonHistoryAdd(button);
}

void TaskManager::switchToNextPage()
{
    const QList<QAbstractButton*> buttons = displayedButtons();
    // The search goes down the display order and skips detached pages. With home, A, B detached
    // and C, it goes from A to C, and from C, where nothing follows, to home. If no button is
    // checked the index is -1 and home is the target.
    const int current = buttons.indexOf(m_group->checkedButton());
    QAbstractButton* target = m_homeButton;
    if (current >= 0) {
        for (int i = current + 1; i < buttons.size(); ++i) {
            const TaskPageWidget* page = taskPageOf(buttons.at(i));
            if (page && page->isAttached()) {
                target = buttons.at(i);
                break;
            }
        }
    }
    // A click on a disabled button has no effect, so the shortcut does nothing while the bar is
    // modal.
    target->click();
}

// ---- Detaching and re-attaching ------------------------------------------------------

QRect TaskManager::detachedGeometry(const QRect& pageGlobal)
{
    // A quarter of the difference goes to each side, so the size covers half the way. A 900 x 500
    // page at (200, 150) gives dx = 100 and dy = 100, and so 1100 x 700 at (100, 50). For a page
    // larger than 1300 x 900 the values are negative and the window shrinks instead.
    const int dx = (1300 - pageGlobal.width()) / 4;
    const int dy = (900 - pageGlobal.height()) / 4;
    return QRect(pageGlobal.left() - dx, pageGlobal.top() - dy, pageGlobal.width() + 2 * dx,
                 pageGlobal.height() + 2 * dy);
}

QPoint TaskManager::withinLeftTop(const QRect& window, const QRect& available)
{
    // With the available area starting at (0, 24), a window at (-40, 10) goes to (0, 24), while
    // one at (300, 200) stays where it is.
    QPoint position = window.topLeft();
    if (position.x() < available.left())
        position.setX(available.left());
    if (position.y() < available.top())
        position.setY(available.top());
    return position;
}

int TaskManager::reattachDuration(const QRect& from, const QRect& to)
{
    const QPoint shift = to.topLeft() - from.topLeft();
    const int distance = static_cast<int>(std::hypot(shift.x(), shift.y()));
    const int resize = static_cast<int>(std::hypot(to.width() - from.width(), to.height() - from.height()));
    // One millisecond per pixel of the larger change, at most 500. A shift of (30, 40) is 50 and a
    // size change of (60, 80) is 100, so the animation takes 100 ms. Equal rectangles give 0.
    return qMin(qMax(distance, resize), maxReattachMs);
}

void TaskManager::detachClicked()
{
    auto* page = qobject_cast<TaskPageWidget*>(sender());
    if (!page || !findButtonFor(page))
        return;
    // The same signal serves both directions; the page's attached state decides which one is
    // meant.
    if (page->isAttached())
        detach(page);
    else
        animateBack(page);
}

void TaskManager::detach(TaskPageWidget* page)
{
    // Taken first, while the page still has its place in the stack; afterwards its position on the
    // screen is lost.
    const QRect geometry = detachedGeometry(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()));
    m_stack->removeWidget(page);
    // The bar no longer owns the page after this, which is why the destructor deletes detached
    // pages itself. The flags ask for a title bar with minimise and maximise buttons but no close
    // button. Changing the parent also hides the page, hence the show() below.
    page->setParent(nullptr,
                    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                        | Qt::WindowMaximizeButtonHint);
    page->setAttached(false);
    page->setGeometry(geometry);
    page->show();
    const QRect available = screen()->availableGeometry();
    const QPoint position = withinLeftTop(page->geometry(), available);
    if (position != page->geometry().topLeft())
        page->move(position);
    page->activateWindow();
    page->setFocus();
    // Index 0 is the home page, provided it was installed before any task page. The check mark is
    // not moved by this.
    m_stack->setCurrentIndex(0);
}

void TaskManager::animateBack(TaskPageWidget* page)
{
    const QRect target(m_stack->mapToGlobal(QPoint(0, 0)), m_stack->size());
    // The page remains a window of its own while it moves, so both rectangles are in screen
    // coordinates. Making the bar the animation's parent lets stopAnimatingBack find it among the
    // bar's children.
    auto* animation = new QPropertyAnimation(page, "geometry", this);
    animation->setDuration(reattachDuration(page->geometry(), target));
    animation->setStartValue(page->geometry());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::OutQuart);
    // Connected before the start, because an animation of zero length can finish inside start().
    connect(animation, &QPropertyAnimation::finished, this, &TaskManager::formReattachAnimationFinished);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TaskManager::stopAnimatingBack(TaskPageWidget* page)
{
    for (QPropertyAnimation* animation : findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (animation->targetObject() != page)
            continue;
        // With the signal cut off first, ending the animation cannot lead to reattachForm. The
        // animation object then deletes itself, as it was started with DeleteWhenStopped.
        disconnect(animation, nullptr, this, nullptr);
        animation->stop();
    }
}

void TaskManager::formReattachAnimationFinished()
{
    auto* animation = qobject_cast<QPropertyAnimation*>(sender());
    if (!animation)
        return;
    // The animation's target becomes null if the page was destroyed on the way.
    auto* page = qobject_cast<TaskPageWidget*>(animation->targetObject());
    // Only a page still on the bar comes back into the page area.
    if (page && findButtonFor(page))
        reattachForm(page);
}

void TaskManager::reattachForm(TaskPageWidget* aw)
{
    if (!aw)
        return;
    // The task bar's window takes the keyboard before the page's own window goes: once the
    // window that has it is gone, the display hands it to no window at all.
    window()->raise();
    window()->activateWindow();
    if (m_stack->indexOf(aw) < 0) {
        // Qt::Widget strips the window flags given by detach; without that the page would remain a
        // separate window despite its parent.
        aw->setParent(m_stack, Qt::Widget);
        aw->setAttached(true);
        m_stack->addWidget(aw);
    } else {
        aw->setAttached(true);
    }
    // A solo page that is newest keeps the page area.
    QAbstractButton* newest = newestButton();
    TaskPageWidget* solo = newest == m_homeButton ? nullptr : taskPageOf(newest);
    // A solo page that is itself detached is not in the stack and so cannot be made its current
    // widget.
    if (solo && solo->isSoloApp() && m_stack->indexOf(solo) >= 0)
        m_stack->setCurrentWidget(solo);
    else
        m_stack->setCurrentWidget(aw);
    // Qt drops its active window with the page's own; when the display has already handed
    // the keyboard to the task bar's window, no new activation follows, and the window
    // would take no keys until it was activated again some other way.
    if (!QApplication::activeWindow() && QGuiApplication::focusWindow()
        && QGuiApplication::focusWindow() == window()->windowHandle())
        QApplication::setActiveWindow(window());
    // The page shown takes the keys, as after a click on its button.
    if (QWidget* shown = m_stack->currentWidget())
        shown->setFocus(Qt::OtherFocusReason);
}

// ---- Dragging task buttons -----------------------------------------------------------

bool TaskManager::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled button ignores mouse events, but they pass through its filters first, so the
    // release can still open the flyout here. Returning at this point also means that no drag
    // starts while modal.
    if (m_modal) {
        if (event->type() == QEvent::MouseButtonRelease)
            showModalFlyout();
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // The group numbers its buttons from -2 downwards, so -1 means that the object is not in the
    // group. Home is excluded because it keeps its place at the top.
    if (!button || button == m_homeButton || m_group->id(button) == -1)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only remembered: the button still receives the press, so a short movement ends as an
        // ordinary click.
        if (mouse->buttons() & Qt::LeftButton)
            m_dragStartPoint = mouse->localPos().toPoint();
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton)
            && (mouse->localPos().toPoint() - m_dragStartPoint).manhattanLength() > QApplication::startDragDistance()) {
            QPointer<TaskManager> self = this;
            beginButtonDrag(button);
            auto* drag = new QDrag(this);
            QPixmap picture(button->size());
            button->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            drag->setPixmap(picture);
            auto* data = new QMimeData;
            // The format name is all the drop handlers check, so the data stays empty; the button
            // being dragged is kept in m_draggedButton.
            data->setData(QString::fromLatin1(taskButtonMime), QByteArray());
            drag->setMimeData(data);
            // Blocks until the drop or cancel. Meanwhile dragMoveEvent already reorders the
            // buttons, so the result only decides whether the new order stays.
            const Qt::DropAction action = drag->exec(Qt::MoveAction);
            // The drag's own event loop may have deleted anything, the bar included.
            if (self) {
                endButtonDrag(action);
                drag->deleteLater();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskManager::beginButtonDrag(QAbstractButton* button)
{
    m_draggedButton = button;
    m_checkedBeforeDrag = m_group->checkedButton();
    // The original place is kept so that a cancelled drag can be undone.
    m_dragOriginIndex = m_dragCurrentIndex = m_taskButtonLayout->indexOf(button);
    auto* effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(0.4);
    button->setGraphicsEffect(effect);
    // The bar takes drops only while one of its own buttons is being dragged.
    setAcceptDrops(true);
}

void TaskManager::endButtonDrag(Qt::DropAction action)
{
    setAcceptDrops(false);
    // A page, and with it its button, may have gone while the drag ran.
    if (m_draggedButton) {
        const int current = m_taskButtonLayout->indexOf(m_draggedButton);
        // Undoes the moves of a drag that was not dropped on the bar. The original index is
        // limited because buttons may have gone: from index 4, with four items left, the button
        // goes to 3. Index 0 stays with home.
        if (action != Qt::MoveAction && current > 0 && current != m_dragOriginIndex)
            moveTaskButton(current, qBound(1, m_dragOriginIndex, m_taskButtonLayout->count() - 1));
        m_draggedButton->setGraphicsEffect(nullptr);
        // The drag swallowed the mouse release, so the button would otherwise keep looking
        // pressed.
        m_draggedButton->setDown(false);
        // An exclusive group ignores this for its checked button, so a page that was current
        // before the drag stays checked.
        m_draggedButton->setChecked(false);
    }
    qDebug() << "TaskManager::eventFilter() - drop action:" << action;
    if (m_checkedBeforeDrag)
        m_checkedBeforeDrag->setChecked(true);
    m_draggedButton.clear();
    m_checkedBeforeDrag.clear();
    m_dragOriginIndex = m_dragCurrentIndex = -1;
}

void TaskManager::moveTaskButton(int from, int to)
{
    QLayoutItem* item = m_taskButtonLayout->takeAt(from);
    if (!item)
        return;
    // The target index counts without the item just taken, so it is the item's final place. Moving
    // 1 to 3 in home, A, B, C leaves home, B, C and then gives home, B, C, A.
    m_taskButtonLayout->insertItem(to, item);
    // The next drag move reads the buttons' new places.
    m_mainLayout->activate();
}

int TaskManager::dragTargetIndex(const QRect& answerRect) const
{
    const int count = m_taskButtonLayout->count();
    if (count < 2 || !answerRect.intersects(m_taskButtonLayout->geometry()))
        return -1;
    // Nothing goes above home.
    if (answerRect.top() <= m_taskButtonLayout->itemAt(0)->geometry().bottom())
        return -1;
    // The last button whose top edge is not below the pointer's wins. With tops at 8, 56, 104 and
    // 152 and buttons 40 high, a pointer at 30 is over home and gives -1, 60 gives 1, 110 gives 2,
    // and 160 runs past the loop to the last index, 3.
    for (int i = 1; i + 1 < count; ++i)
        if (answerRect.top() < m_taskButtonLayout->itemAt(i + 1)->geometry().top())
            return i;
    return qMin(m_group->buttons().size(), count) - 1;
}

void TaskManager::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(taskButtonMime)))
        event->acceptProposedAction();
}

void TaskManager::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(taskButtonMime)))
        return;
    const int target = dragTargetIndex(event->answerRect());
    if (target < 0) {
        // A drop here is refused, so the drag ends without a move action and endButtonDrag
        // restores the old order.
        event->ignore();
        return;
    }
    // The dragged button's place now, not a remembered index: buttons may come and go
    // while the drag runs.
    if (m_draggedButton)
        m_dragCurrentIndex = m_taskButtonLayout->indexOf(m_draggedButton);
    // When the button has reached its target, further moves over the same place change nothing.
    if (m_dragCurrentIndex > 0 && target != m_dragCurrentIndex) {
        moveTaskButton(m_dragCurrentIndex, target);
        m_dragCurrentIndex = target;
    }
    event->accept();
}

void TaskManager::dropEvent(QDropEvent* event)
{
    // The buttons were already put in order during the drag, so accepting is all that is left. It
    // makes exec() return the move action, on which endButtonDrag keeps the new order. The bar is
    // the source of its own drags.
    if (event->source() == this && event->proposedAction() == Qt::MoveAction) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}
