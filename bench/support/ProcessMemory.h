#pragma once

// What the benchmarks share: the process's memory figures from /proc, resetting the peak
// before a measured case, a bounded wait that keeps the event loop running, and the
// calling thread's CPU time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <functional>

#include <ctime>

#include <malloc.h>

namespace vubench {

// A "key: value kB" line of /proc/self/status (VmRSS:, VmHWM:), in KiB; -1 when unread.
inline qint64 statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the peak resident size (VmHWM) to the current one, after freed memory is handed
// back to the system, so that a case's own memory shows. False when it cannot be reset.
inline bool resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Runs the event loop until condition holds; false after ms milliseconds. Between events
// the loop sleeps (a timer wakes it every sliceMs to look at the condition), so the wait
// takes no core of its own from what it measures.
inline bool waitFor(const std::function<bool()>& condition, int ms, int sliceMs = 50)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(sliceMs);
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The calling thread's CPU time in milliseconds: on a machine shared with other work the
// wall clock counts the waits for a core too.
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace vubench
