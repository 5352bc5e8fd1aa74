/*
 * Keeps the open month calendar in one file-wide slot: showing fills it, hiding clears it, and the
 * destructor gives it up, so the slot does not outlast a calendar that is deleted some other way.
 */
#include "classic/CalendarFlyout.h"

#include "base/SingleFlyout.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace {
SingleFlyout<CalendarFlyout> g_openCalendar;
}

CalendarFlyout* CalendarFlyout::showCalendar(const QDate& date, QRect anchor)
{
    auto* flyout = new CalendarFlyout(date);
    // The slot is filled before the balloon is placed, so current() already answers with it then.
    g_openCalendar.replace(flyout);
    flyout->flyout(anchor);
    return flyout;
}

void CalendarFlyout::hideCalendar()
{
    g_openCalendar.clear();
}

CalendarFlyout* CalendarFlyout::current()
{
    return g_openCalendar.current();
}

CalendarFlyout::CalendarFlyout(const QDate& date)
    : Flyout(nullptr, false)
{
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setSelectedDate(date);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarFlyout::dateSelected);
    m_calendar->setFocus(Qt::OtherFocusReason);
}

CalendarFlyout::~CalendarFlyout()
{
    g_openCalendar.release(this);
}
