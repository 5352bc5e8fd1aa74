#include "base/DeferredModals.h"

#include "base/MessageBoxTexts.h"

#include <QDebug>
#include <QTimer>

#include <utility>

DeferredModals::DeferredModals(QObject* parent)
    : QObject(parent)
{
}

void DeferredModals::post(const QString& what, std::function<void()> show)
{
    if (m_waiting.size() >= MaxWaiting) {
        qWarning() << "DeferredModals::post() - too many boxes waiting; not shown:" << what;
        return;
    }
    m_waiting.append(qMakePair(what, std::move(show)));
    schedule();
}

void DeferredModals::setHeld(bool held)
{
    m_held = held;
    if (!held && !m_waiting.isEmpty())
        schedule();
}

void DeferredModals::schedule()
{
    // While one is open, the loop below takes the next one up when it closes.
    if (m_running || m_scheduled || m_held)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &DeferredModals::runWaiting);
}

void DeferredModals::runWaiting()
{
    m_scheduled = false;
    if (m_running)
        return;
    m_running = true;
    const QPointer<DeferredModals> self(this);
    while (!m_waiting.isEmpty() && !m_held) {
        const std::function<void()> show = m_waiting.takeFirst().second;
        show();
        // The owner, and this queue with it, may have gone while the box was open.
        if (!self)
            return;
    }
    m_running = false;
}

void DeferredModals::postMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                                 const QString& informativeText, QWidget* parent, const QString& styleSheet)
{
    const QPointer<QWidget> owner(parent);
    // A box that has to be dropped is at least in the log, with what it would have said.
    post(informativeText.isEmpty() ? text : text + QLatin1Char(' ') + informativeText,
         [icon, title, text, informativeText, owner, styleSheet] {
             // On the heap: a parent that goes while the box waits takes it along.
             const QPointer<QMessageBox> box = newPlainMessageBox(icon, title, text, informativeText, owner.data());
             if (!styleSheet.isEmpty())
                 box->setStyleSheet(styleSheet);
             box->raise();
             box->exec();
             delete box.data();
         });
}

QMessageBox* DeferredModals::newPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                const QString& informativeText, QWidget* parent)
{
    auto* box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
    MessageBoxTexts::set(box, text, informativeText);
    return box;
}
