#pragma once

// Whether Caps Lock is on, for the password hint of the log-in dialog. Read from the X
// server's keyboard indicator where the application runs on the xcb platform; off
// everywhere else. Tests can fix the answer.
class CapsLock
{
public:
    static bool isOn();

    // Makes isOn() answer on until clearOverride().
    static void setOverride(bool on);
    static void clearOverride();
};
