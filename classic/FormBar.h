#pragma once

#include "uidlg.pb.h"

#include <QString>

class ClassicApplicationWidget;
class FormPageState;
class QGridLayout;
class QResizeEvent;

// What surrounds the rendered screen of a form page: the form bar (table chooser,
// previous and next, row counter), the status line (error, status text or the focused
// ring-menu item's prompt), the ring menu's rendering, and the width of the character
// grid's columns as the page is resized.
class FormBar
{
public:
    FormBar(ClassicApplicationWidget* page, FormPageState& state);

    // Connects the form bar's buttons and chooser; called once the page's form is set up.
    void connectActions();

    void setTableList(const Pb::NavBarItemList& msg);
    void setCurrentTable(int index);
    void setRowCount(int current, int maximum);
    void setNavEnabled(bool enabled);

    void setErrorText(const QString& error);
    void setStatusText(const QString& status);
    void setRingMenuPrompt(const QString& prompt);
    void updateStatusDisplay();

    void renderMenu(const Pb::ScreenMenu& menu);
    // Fits the grid's column width to a page of that width.
    void fitColumns(int width);
    // Gives a page made after the last fitting the column width of the others.
    void fitNewPage(QGridLayout* grid);

private:
    static void setColumnWidth(QGridLayout* grid, int width);
    // Reports a form-bar key as a ring-menu key; focusKey > 0 also moves the ring menu's
    // focus to the item of that shortcut.
    void sendKey(int key, bool moveFocus);

    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
    int m_current = 0;
    int m_maximum = 0;
    // The column width of the last fitting; 0 before the first.
    int m_columnWidth = 0;
};
