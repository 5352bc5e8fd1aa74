#pragma once

#include "classic/VuFieldWidget.h"
#include "uidlg.pb.h"

#include <QList>
#include <QSet>
#include <QString>

class QWidget;

// One saved screen of a form page: what the page showed when the server opened a
// sub-window over it, so that closing the sub-window brings it back.
struct ScreenState
{
    // A widget taken out of the grid while this state was the top, with its place.
    struct Placement
    {
        QWidget* widget = nullptr;
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
    };

    QString title;
    QString errorText;
    QString statusText;
    Pb::ScreenMenu menu;
    QString helpUrl;
    QString screenTitle;
    // The widgets placed in the grid when the state was saved; grid clearing keeps these
    // aside (as covered widgets) instead of deleting them.
    QSet<QWidget*> widgets;
    QList<VuFieldState> fieldStates;
    QList<Placement> coveredWidgets;
    bool navEnabled = false;
    QList<int> pageBreaks;
    Pb::NavBarItemList tableList;
    int currentTable = 0;

    // Stands for the top of an empty stack. Its widget set stays empty, so clearing the
    // grid under it deletes every cleared widget and records nothing.
    static ScreenState& emptyState()
    {
        static ScreenState state;
        return state;
    }
};
