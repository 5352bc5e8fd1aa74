#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The modal boxes and dialogs that code reached from a network handler wants to show.
//
// A modal box runs a nested event loop; opened inside the handler of a frame, it would
// hold the link's reader (which takes frames one at a time) until the user answers, and
// nothing more would be read from that link meanwhile. Such code posts the box here
// instead: each opens from the event loop once the handler has returned, one at a time,
// in the order posted, so one box never opens inside another's loop. At most MaxWaiting
// wait at once; a further one is dropped with a warning, so that a server cannot pile up
// boxes (and the memory they hold) without bound.
//
// The owner of a queue (its Qt parent) may be deleted while one of its boxes is open;
// what a posted function does after its box closes must check what it uses.
class DeferredModals : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaiting = 16;

    explicit DeferredModals(QObject* parent);

    // Runs show from the event loop after what was posted before it. what names the box
    // in the warning when it has to be dropped.
    void post(const QString& what, std::function<void()> show);

    // A message box whose texts are shown as plain text (they may come from the server):
    // title, text and informative text, one OK button, the given style sheet. parent may
    // be gone when the box opens; it then opens without one. A text too long for the box
    // shows its start, and the whole of it is in the box's details (MessageBoxTexts).
    void postMessage(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& informativeText,
                     QWidget* parent = nullptr, const QString& styleSheet = QString());

    // The boxes posted and not yet opened.
    int waiting() const { return m_waiting.size(); }

    // While held, no box opens: those posted wait, in order, until the queue is let go
    // (the owner's windows are off the screen meanwhile, say). A box open already is its
    // opener's to end.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

private:
    // Builds the box postMessage shows; the caller owns it.
    static QMessageBox* newPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           const QString& informativeText, QWidget* parent);
    void schedule();
    void runWaiting();

    QList<QPair<QString, std::function<void()>>> m_waiting;
    bool m_running = false;
    bool m_scheduled = false;
    bool m_held = false;
};
