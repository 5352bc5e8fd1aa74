#pragma once

class ClassicApplicationWidget;
class FormPageState;

// The form page's stack of saved screens: a push saves what the page shows, a pop deletes
// what was drawn since and brings the saved screen back, covered widgets, field values and
// attributes, texts, menu, help and form bar included. Also the server's clearing of rows.
// The saved screens themselves are kept in the page's shared state.
class ScreenStack
{
public:
    ScreenStack(ClassicApplicationWidget* page, FormPageState& state);

    void push();
    void pop();
    // Rows first to last in every column; a last row of -1 means first + 998. Rows outside
    // the grid's range are left out.
    void clearRows(int firstRow, int lastRow);

    int depth() const;

private:
    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
};
