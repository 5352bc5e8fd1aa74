#pragma once

#include "connection/AppTranceiver.h"

#include <functional>

class MainWindow;
class TaskPageWidget;

// The kinds of task page that an application channel can become, keyed by the type its
// handshake names. Each kind of page registers its maker here, so that a new kind plugs
// in without the main window knowing it. The classic application is not a maker: its
// session makes its own pages.
class AppPageRegistry
{
public:
    // Makes the page of a channel whose handshake named this kind. The page makes the
    // transceiver its child, has a disconnected() signal, and is given the window as its
    // parent. It is not yet attached nor on the task bar.
    using Maker = std::function<TaskPageWidget*(AppTranceiver* transceiver, MainWindow* window)>;

    // Replaces any maker registered for the type; an empty maker removes it.
    static void registerMaker(AppTranceiver::AppType type, Maker maker);
    // The maker of a type, empty when none is registered.
    static Maker maker(AppTranceiver::AppType type);
    // Registers the makers of the pages the client has built in. Safe to call again.
    static void registerBuiltIns();
};
