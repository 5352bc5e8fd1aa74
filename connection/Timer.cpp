/*
 * Measures microseconds as unsigned differences from m_start, which isElapsed() and restart() move
 * forward.
 */
#include "connection/Timer.h"

#include <chrono>

Timer::Timer()
    : m_start(now())
{
}

quint64 Timer::now()
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint64>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

quint64 Timer::elapsed() const
{
    return now() - m_start;
}

bool Timer::isElapsed(unsigned long long interval)
{
    // With start 0 and interval 100, calls at 250 return true twice, moving the start to 100 and
    // 200, then false.
    if (now() - m_start > interval) {
        m_start += interval;
        return true;
    }
    return false;
}

quint64 Timer::restart()
{
    const quint64 current = now();
    const quint64 passed = current - m_start;
    m_start = current;
    return passed;
}
