#pragma once

// Loads the SSL library on a thread of its own as the process starts, so that the start-up
// does not wait for it; the first user of the library waits only for what is left of the
// loading. Whatever the loading logs is kept back until finish(), the point where the
// start-up asks for the library's version, so the log reads as if it were loaded there.
class SslLibraryLoader
{
public:
    // Starts the loading; the log file must be open. Once per process.
    static void start();
    // Waits for the loading to end and writes its log lines. Does nothing when the loading
    // was never started or has been finished already.
    static void finish();
};
