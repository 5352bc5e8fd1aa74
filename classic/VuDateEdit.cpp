#include "classic/VuDateEdit.h"

#include <QCursor>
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
    // The calendar pop-up comes with the flyout base; until then the button does nothing.
}
