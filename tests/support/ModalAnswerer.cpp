/*
 * Two timers drive the answer: a 5 ms poll looks for a visible active modal widget, and a
 * single-shot deadline gives up the search. Whichever comes first stops the other, so an instance
 * answers at most one modal. Both fire from the event loop, and a modal's own nested loop serves
 * them too, which is how a blocking exec() gets its answer.
 */
#include "support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

namespace vutest {

ModalAnswerer::ModalAnswerer(const QString& buttonTextOrName, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_action([buttonTextOrName](QWidget* modal) {
        if (!pressButton(modal, buttonTextOrName))
            qWarning("ModalAnswerer: no button \"%s\" in the modal widget", qPrintable(buttonTextOrName));
    })
{
    start(timeoutMs);
}

ModalAnswerer::ModalAnswerer(Action action, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    start(timeoutMs);
}

void ModalAnswerer::start(int timeoutMs)
{
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_poll.start();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_poll.stop();
        m_timedOut = true;
    });
    m_deadline.start(timeoutMs);
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Returning here leaves the poll running, so a modal not yet visible or an ignored progress
    // dialog is looked at again on the next tick.
    if (!modal || !modal->isVisible() || (m_ignoreProgress && qobject_cast<QProgressDialog*>(modal)))
        return;
    // Both timers stop before the action runs: it may spin an event loop, where another tick would
    // answer a second modal.
    m_poll.stop();
    m_deadline.stop();
    m_seenClass = QString::fromLatin1(modal->metaObject()->className());
    m_seenTitle = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        m_seenText = box->text();
    else
        m_seenText = modal->windowTitle();
    // The action may close the modal and end its nested event loop; mark first.
    m_answered = true;
    m_action(modal);
}

bool ModalAnswerer::pressButton(QWidget* w, const QString& buttonTextOrName)
{
    const auto buttons = w->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (b->objectName() == buttonTextOrName || text == buttonTextOrName) {
            // The click may close or delete w and its buttons, so nothing in the list is touched
            // afterwards.
            b->click();
            return true;
        }
    }
    return false;
}

int ModalAnswerer::countShown(const QString& windowTitle)
{
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == windowTitle)
            ++shown;
    }
    return shown;
}

} // namespace vutest
