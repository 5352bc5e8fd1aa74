#pragma once

#include <QLineEdit>

class QPushButton;

// The entry of an editable date field: a line edit with a calendar button at its right
// end. A day picked in the calendar is written as "MM/dd/yyyy" and reported through the
// line edit's own textEdited, as if typed.
class VuDateEdit : public QLineEdit
{
public:
    explicit VuDateEdit(QWidget* parent = nullptr);

    QPushButton* calendarButton() const { return m_calendarButton; }

    // Opens the calendar beside the entry on the date it holds ("M/d/yyyy").
    void calendarClicked();

private:
    QPushButton* m_calendarButton = nullptr;
};
