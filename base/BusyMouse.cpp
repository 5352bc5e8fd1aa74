#include "base/BusyMouse.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>

#include <limits>

BusyMouse* BusyMouse::instance()
{
    static BusyMouse theInstance;
    return &theInstance;
}

void BusyMouse::setBusy(const QString& owner, unsigned int ms)
{
    instance()->p_setBusy(owner, ms);
}

void BusyMouse::clearBusy(const QString& owner)
{
    instance()->p_clearBusy(owner);
}

BusyMouse::BusyMouse()
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a twentieth of its interval late; the cursor must go on time.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BusyMouse::process);
}

BusyMouse::~BusyMouse()
{
    // At exit the application object may already be gone; its cursor stack with it.
    if (m_cursorOverridden && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

qint64 BusyMouse::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void BusyMouse::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void BusyMouse::p_setBusy(const QString& owner, unsigned int ms)
{
    const auto found = m_owners.constFind(owner);
    if (found != m_owners.constEnd())
        m_deadlines.remove(found.value());

    qint64 deadline = now() + ms;
    // Deadlines key the ordered map, so each must be unique.
    while (m_deadlines.contains(deadline))
        ++deadline;

    m_owners.insert(owner, deadline);
    m_deadlines.insert(deadline, owner);
    process();
}

void BusyMouse::p_clearBusy(const QString& owner)
{
    const auto found = m_owners.find(owner);
    if (found == m_owners.end())
        return;
    m_deadlines.remove(found.value());
    m_owners.erase(found);
    process();
}

void BusyMouse::p_reset()
{
    m_owners.clear();
    m_deadlines.clear();
    process();
}

void BusyMouse::process()
{
    const qint64 current = now();
    while (!m_deadlines.isEmpty() && m_deadlines.firstKey() <= current) {
        m_owners.remove(m_deadlines.first());
        m_deadlines.erase(m_deadlines.begin());
    }

    if (m_deadlines.isEmpty()) {
        m_timer.stop();
        if (m_cursorOverridden) {
            QGuiApplication::restoreOverrideCursor();
            m_cursorOverridden = false;
        }
        return;
    }

    if (!m_cursorOverridden) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_cursorOverridden = true;
    }
    // Aim at the latest deadline: earlier ones expire without changing the cursor and are
    // dropped at the next run. The limits in use are seconds, far below an int's range.
    const qint64 interval = m_deadlines.lastKey() - current + 1;
    m_timer.start(int(qMin<qint64>(interval, std::numeric_limits<int>::max())));
}
