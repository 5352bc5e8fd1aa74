#pragma once

#include <QtGlobal>

// A microsecond stopwatch. It reads a monotonic clock, so that a change of the system
// time (by the user or by time synchronisation) cannot make it jump or run backwards.
class Timer
{
public:
    // Starts now.
    Timer();

    // Microseconds on the monotonic clock since an arbitrary fixed point.
    static quint64 now();

    // Microseconds since the start.
    quint64 elapsed() const;
    // When more than interval microseconds have passed since the start, moves the start on
    // by exactly interval (not to now, so that a periodic check keeps its rhythm) and
    // returns true; otherwise returns false.
    bool isElapsed(unsigned long long interval);
    // Returns the microseconds since the start and starts again now.
    quint64 restart();

    // The start, for tests that move it instead of waiting.
    quint64 start() const { return m_start; }
    void setStart(quint64 start) { m_start = start; }

private:
    quint64 m_start;
};
