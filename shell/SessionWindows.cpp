/*
 * Tracks a session's windows and takes them off the screen as a group. hide() collects the visible
 * top-level windows that belong to the session, hides them and installs an event filter on the
 * application. Until showAgain(), the filter catches further windows of the session as they are
 * shown and adds them to the same list.
 */
#include "shell/SessionWindows.h"

#include "base/TaskPageWidget.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

bool isSessionWindowType(const QWidget* window)
{
    // A pop-up or a tool tip is no window of the session's: it closes of its own.
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && type != Qt::Popup && type != Qt::ToolTip;
}

} // namespace

SessionWindows::~SessionWindows()
{
    if (m_hidden)
        qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& viewer : qAsConst(m_viewers))
        delete viewer.data();
}

void SessionWindows::addViewer(QWidget* viewer)
{
    // Pointers to viewers deleted since have become null and are dropped here.
    m_viewers.removeAll(QPointer<QWidget>());
    m_viewers.append(viewer);
}

QList<QWidget*> SessionWindows::viewers() const
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& viewer : m_viewers) {
        if (viewer)
            open.append(viewer);
    }
    return open;
}

bool SessionWindows::belongs(QWidget* window) const
{
    // parentWidget() also leads out of a window to its owner, so a dialog opened over a viewer or
    // a root belongs as well.
    for (QWidget* widget = window; widget; widget = widget->parentWidget()) {
        if (m_roots.contains(widget) || m_viewers.contains(widget) || qobject_cast<TaskPageWidget*>(widget))
            return true;
    }
    return false;
}

void SessionWindows::hide(const QList<QWidget*>& roots)
{
    // A second run would find the windows already hidden and replace the remembered list with an
    // empty one.
    if (m_hidden)
        return;
    m_hidden = true;
    m_roots.clear();
    for (QWidget* root : roots)
        m_roots.append(root);
    m_hiddenWindows.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isSessionWindowType(window) && belongs(window))
            m_hiddenWindows.append(window);
    }
    // The roots first, in the order given: they are shown again before what lies over them.
    std::stable_sort(m_hiddenWindows.begin(), m_hiddenWindows.end(),
                     [&roots](const QPointer<QWidget>& a, const QPointer<QWidget>& b) {
                         const int ia = roots.indexOf(a.data());
                         const int ib = roots.indexOf(b.data());
                         // With two roots, these rank 0 and 1 and every other window ranks 2; the
                         // stable sort leaves those others in the order they were collected.
                         return (ia < 0 ? roots.size() : ia) < (ib < 0 ? roots.size() : ib);
                     });
    for (const QPointer<QWidget>& window : qAsConst(m_hiddenWindows))
        window->hide();
    qApp->installEventFilter(this);
}

void SessionWindows::showAgain()
{
    // The filter and the flag go first: otherwise the filter would catch the show() calls below,
    // and a keepOff() timer still waiting would hide a window again.
    if (m_hidden)
        qApp->removeEventFilter(this);
    m_hidden = false;
    // A copy, because show() can run code that changes the member list during the loop.
    const QList<QPointer<QWidget>> windows = m_hiddenWindows;
    m_hiddenWindows.clear();
    for (const QPointer<QWidget>& window : windows) {
        if (window && !window->isVisible())
            window->show();
    }
}

bool SessionWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (isSessionWindowType(window) && belongs(window))
            keepOff(window);
    }
    return QObject::eventFilter(watched, event);
}

void SessionWindows::keepOff(QWidget* window)
{
    if (!m_hiddenWindows.contains(window))
        m_hiddenWindows.append(window);
    // Not inside its own show: the window is hidden once that is over.
    QTimer::singleShot(0, window, [self = QPointer<SessionWindows>(this), window] {
        // The session may have ended or been shown again before the timer fires. The window is the
        // timer's context object, so the call is dropped if the window is deleted first.
        if (self && self->m_hidden)
            window->hide();
    });
}
