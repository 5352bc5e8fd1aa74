#pragma once

#include "base/Flyout.h"

#include <QDate>
#include <QRect>

class QCalendarWidget;

// A month calendar in a pop-up balloon beside a date entry. At most one is open in the
// whole client: opening another replaces it.
class CalendarFlyout : public Flyout
{
    Q_OBJECT
public:
    // Replaces the open calendar, if any, by a new one showing the date (an invalid date
    // keeps the calendar's own selection), placed beside the anchor (global coordinates).
    static CalendarFlyout* showCalendar(const QDate& date, QRect anchor);
    // Hides the open calendar and schedules its deletion; nothing when none is open.
    static void hideCalendar();
    // The calendar open now, or null.
    static CalendarFlyout* current();

    explicit CalendarFlyout(const QDate& date);
    ~CalendarFlyout() override;

    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void dateSelected(QDate date);

private:
    QCalendarWidget* m_calendar = nullptr;
};
