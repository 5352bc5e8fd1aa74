#include "platform/CapsLock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

enum class Override
{
    Unset,
    On,
    Off
};
Override s_override = Override::Unset;

// A connection of our own to the application's display, opened on first use and kept: the
// log-in dialog asks on every event it receives.
Display* display()
{
    static Display* connection = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        connection = XOpenDisplay(nullptr);
    }
    return connection;
}

bool readIndicator(Display* dpy)
{
    const Atom name = XInternAtom(dpy, "Caps Lock", True);
    Bool on = False;
    if (name != None && XkbGetNamedIndicator(dpy, name, nullptr, &on, nullptr, nullptr))
        return on;
    // A keymap without that indicator still locks the modifier.
    XkbStateRec state;
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success)
        return state.locked_mods & LockMask;
    return false;
}

} // namespace

bool CapsLock::isOn()
{
    if (s_override != Override::Unset)
        return s_override == Override::On;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display* dpy = display();
    return dpy && readIndicator(dpy);
}

void CapsLock::setOverride(bool on)
{
    s_override = on ? Override::On : Override::Off;
}

void CapsLock::clearOverride()
{
    s_override = Override::Unset;
}
