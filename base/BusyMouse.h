#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The application-wide wait cursor. Every part of the program that waits for something
// names itself with an owner key and a time limit; the wait cursor stays while at least
// one owner is busy and within its limit, so a reply that never comes cannot leave the
// cursor stuck. One instance per process, created on first use.
class BusyMouse : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    static BusyMouse* instance();

    static void setBusy(const QString& owner, unsigned int ms = 8000);
    static void clearBusy(const QString& owner);

    // Marks the owner busy for ms milliseconds from now, replacing an earlier limit.
    void p_setBusy(const QString& owner, unsigned int ms);
    // The owner is no longer busy; an unknown owner changes nothing.
    void p_clearBusy(const QString& owner);
    // Forgets every owner.
    void p_reset();

    bool isCursorOverridden() const { return m_cursorOverridden; }
    bool isBusy(const QString& owner) const { return m_owners.contains(owner); }
    // The owner's deadline in milliseconds since the epoch, -1 when it is not busy.
    qint64 deadline(const QString& owner) const { return m_owners.value(owner, -1); }
    int ownerCount() const { return m_owners.size(); }
    // Milliseconds until the timer fires, -1 when it is stopped.
    int remainingTimerMs() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

    // Replaces the wall clock (milliseconds since the epoch); an empty function restores it.
    // Lets tests move time instead of waiting for it.
    void setClock(Clock clock);

public slots:
    // Drops expired owners, then sets the cursor and the timer.
    void process();

private:
    BusyMouse();
    ~BusyMouse() override;
    qint64 now() const;

    bool m_cursorOverridden = false;
    QHash<QString, qint64> m_owners;
    QMap<qint64, QString> m_deadlines;
    QTimer m_timer;
    Clock m_clock;
};
