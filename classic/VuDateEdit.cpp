#include "classic/VuDateEdit.h"

#include "classic/CalendarFlyout.h"

#include <QCursor>
#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSizePolicy>

VuDateEdit::VuDateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    m_calendarButton = new QPushButton(this);
    m_calendarButton->setObjectName(QStringLiteral("dateEditCalendarButton"));
    m_calendarButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Clicking the button leaves the focus in the entry.
    m_calendarButton->setFocusPolicy(Qt::NoFocus);
    m_calendarButton->setFlat(true);
    m_calendarButton->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addStretch(1);
    layout->addWidget(m_calendarButton);

    connect(m_calendarButton, &QPushButton::clicked, this, [this] { calendarClicked(); });
}

void VuDateEdit::calendarClicked()
{
    // Read leniently (month and day without leading zeros), written with two digits each.
    const QDate date = text().isEmpty() ? QDate() : QDate::fromString(text(), QStringLiteral("M/d/yyyy"));
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    CalendarFlyout* flyout = CalendarFlyout::showCalendar(date, anchor);
    connect(flyout, &CalendarFlyout::dateSelected, this, [this](const QDate& chosen) {
        setText(chosen.toString(QStringLiteral("MM/dd/yyyy")));
        CalendarFlyout::hideCalendar();
        // As if typed, so that the field's own rules (autonext) apply.
        emit textEdited(text());
    });
}
