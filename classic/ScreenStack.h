#pragma once

#include "classic/ScreenState.h"

#include <QVector>

class ClassicApplicationWidget;

// The form page's stack of saved screens: a push saves what the page shows, a pop deletes
// what was drawn since and brings the saved screen back, covered widgets, field values and
// attributes, texts, menu, help and form bar included. Also the server's clearing of rows.
class ScreenStack
{
public:
    explicit ScreenStack(ClassicApplicationWidget* page);
    // Deletes the covered widgets still waiting in the stacked states.
    ~ScreenStack();
    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    void push();
    void pop();
    // Rows first to last in every column; a last row of -1 means first + 998. Rows outside
    // the grid's range are left out.
    void clearRows(int firstRow, int lastRow);

    int depth() const { return m_states.size(); }
    // The top of the stack, or the shared empty state.
    ScreenState& top();

private:
    ClassicApplicationWidget* m_page;
    QVector<ScreenState> m_states;
};
