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
    // The most screens saved at once. Applications nest a few sub-windows (a popup over a
    // screen, a lookup over the popup); each saved screen keeps every widget it covers, its
    // field states and its ring menu, so a server that pushes without end would hold the
    // page's memory and time without bound. A push past this is refused.
    static constexpr int MaxDepth = 64;

    ScreenStack(ClassicApplicationWidget* page, FormPageState& state);

    // False when the push was refused: the stack is full. The pop that matches a refused
    // push restores nothing, so the pops after it still find the screens of their pushes.
    bool push();
    void pop();
    // Rows first to last in every column; a last row of -1 means first + 998. Rows outside
    // the grid's range are left out.
    void clearRows(int firstRow, int lastRow);

    int depth() const;

private:
    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
    // Refused pushes whose pops have not come yet; each such pop only counts one off.
    int m_refusedPushes = 0;
};
