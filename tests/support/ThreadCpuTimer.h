#pragma once

#include <QtGlobal>

#include <time.h>

#include <functional>
#include <limits>

namespace vutest {

// The processor time the calling thread has spent since start(): the work that code run on
// this thread did, which other processes on a busy machine do not stretch as they stretch
// the wall clock (though they still slow it, through the caches and the cores they share).
// For bounds that catch work that grows out of proportion, compared with a twin
// (TwinCost), not for measuring speed.
class ThreadCpuTimer
{
public:
    void start() { m_start = now(); }
    // Milliseconds since start().
    qint64 elapsed() const { return (now() - m_start) / 1000000; }
    // Microseconds since start().
    qint64 elapsedUs() const { return (now() - m_start) / 1000; }

    // Nanoseconds of processor time this thread has spent.
    static qint64 now()
    {
        timespec time {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

private:
    qint64 m_start = now();
};

// The least processor time, in microseconds, that work takes on this thread over a few
// runs: what it costs, with what a busy machine adds to a run left out. For comparing work
// with its twin measured in the same test.
inline qint64 leastCpuMicroseconds(const std::function<void()>& work, int runs = 3)
{
    qint64 least = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        const qint64 start = ThreadCpuTimer::now();
        work();
        least = qMin(least, (ThreadCpuTimer::now() - start) / 1000);
    }
    return least;
}

} // namespace vutest
