#pragma once

#include "classic/VuFieldWidget.h"
#include "uidlg.pb.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

// One saved screen of a form page: what the page showed when the server opened a
// sub-window over it, so that closing the sub-window brings it back. Widgets are held by
// guarded pointers: a widget may die while the state is stacked (with a page dropped by
// new page breaks, say), and is then skipped.
struct ScreenState
{
    // A widget taken out of the grid while this state was the top, with its place. It has
    // no parent while it waits, so the state's owner deletes it if it is never put back.
    struct Placement
    {
        QPointer<QWidget> widget;
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
    };

    // A field's state with the field it belongs to.
    struct SavedField
    {
        QPointer<VuFieldWidget> field;
        VuFieldState state;
    };

    QString title;
    QString errorText;
    QString statusText;
    Pb::ScreenMenu menu;
    QString helpUrl;
    QString screenTitle;
    // The widgets placed in the grid when the state was saved, by address; grid clearing
    // keeps these aside (as covered widgets) instead of deleting them.
    QHash<QWidget*, QPointer<QWidget>> widgets;
    QList<SavedField> fieldStates;
    QList<Placement> coveredWidgets;
    bool navEnabled = false;
    QList<int> pageBreaks;
    Pb::NavBarItemList tableList;
    int currentTable = 0;

    // True when widget is alive and one of the saved widgets; a new widget at the address
    // of a dead one is not.
    bool holds(QWidget* widget) const
    {
        const auto it = widgets.constFind(widget);
        return widget && it != widgets.constEnd() && it.value() == widget;
    }
};
