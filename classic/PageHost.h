#pragma once

#include <QString>

class ClassicApplicationWidget;
class TaskPageWidget;

// What the window that shows a classic session's form pages offers the session, and all
// the session knows of it: it makes the pages, puts them on and takes them off its task
// bar, brings a detached one back, and names a menu path's entry. The host outlives its
// sessions.
class PageHost
{
public:
    virtual ~PageHost() = default;

    // A new form page of the window id, attached and belonging to the host, which also
    // serves the page's requests for help.
    virtual ClassicApplicationWidget* newAppWidget(unsigned int windowId, const QString& appName, bool soloApp) = 0;
    // Puts a page on the task bar (nothing for null).
    virtual void formAdd(TaskPageWidget* page) = 0;
    // Takes a page off the task bar, at once or after a short delay (nothing for null).
    virtual void formRemove(TaskPageWidget* page, bool delayed) = 0;
    // Puts a page (a detached one included) back into the task bar's page area.
    virtual void reattachForm(TaskPageWidget* page) = 0;
    // The title of the menu entry of a path; null when the menu has none.
    virtual QString menuTitle(const QString& menuPath) const = 0;
};
