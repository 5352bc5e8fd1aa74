#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The windows of one user's session, for the main window: the viewers it opened (which
// have no parent, so that each is a window of its own on the task bar), and, while the
// link to the server is down, every window of the session that was on screen.
//
// A window belongs to the session when it, or a widget it lies in, is one of the roots
// the main window names (itself, its file browser and settings dialog), a viewer, or a
// task page (a detached one is a window of its own). While the log-in dialog asks, they
// are hidden: nothing of the session stays on screen for whoever logs in next. The same
// user gets them back as they were; another user's session is a new main window, and the
// viewers go with the old one. A window of the session that comes up while they are hidden
// (a detached page a removal selects, a question asked late) leaves the screen again at
// once, and comes back with the others.
class SessionWindows : public QObject
{
    Q_OBJECT
public:
    SessionWindows() = default;
    // Deletes the viewers still open.
    ~SessionWindows() override;
    SessionWindows(const SessionWindows&) = delete;
    SessionWindows& operator=(const SessionWindows&) = delete;

    // A viewer shown for the session; it goes when it is closed, or with the session.
    void addViewer(QWidget* viewer);
    QList<QWidget*> viewers() const;

    // Hides every window of the session on screen now, remembering each. Nothing happens
    // while they are hidden already.
    void hide(const QList<QWidget*>& roots);
    // Shows again, in the order they were on screen, the windows hidden that still live.
    void showAgain();
    bool isHidden() const { return m_hidden; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongs(QWidget* window) const;
    // A window that the session's own code shows while the others are hidden.
    void keepOff(QWidget* window);

    QList<QPointer<QWidget>> m_viewers;
    QList<QPointer<QWidget>> m_roots;
    QList<QPointer<QWidget>> m_hiddenWindows;
    bool m_hidden = false;
};
