#pragma once

#include <QtGlobal>

#include <time.h>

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

private:
    static qint64 now()
    {
        timespec time {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    qint64 m_start = now();
};

} // namespace vutest
