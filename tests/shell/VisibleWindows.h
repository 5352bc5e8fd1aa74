#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

// How many top-level widgets of this object name are on screen (flyouts, detached pages).
inline int visibleWindowsNamed(const QString& objectName)
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            ++count;
    return count;
}
