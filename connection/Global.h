#pragma once

#include <QUuid>

// The two identifiers the client introduces itself with to the hub: one for the
// installation on this computer (kept in the system-wide settings) and one for the local
// user (kept in the user's settings). Both survive restarts; start-up creates the one
// instance right after the application object, whose names select the settings store.
struct Global
{
    // Reads both identifiers, or creates and stores those that are missing. A system
    // identifier that cannot be stored is still created, used for this run only, and a
    // warning says so; the next run creates another.
    Global();
    ~Global();

    // The null UUID when a stored value does not parse.
    QUuid systemUuid;
    QUuid userUuid;

    // The one process-wide instance; null before start-up creates it and after shutdown.
    static Global* g_global_struct;
};
