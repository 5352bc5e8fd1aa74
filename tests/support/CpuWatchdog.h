#pragma once

#include <QtGlobal>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vutest {

// Stops the test program, with a message, when the thread that made the watchdog spends
// more than the given processor time before the watchdog goes: code that loops for ever
// fails at once, named, instead of holding the test until its time-out. Processor time,
// not the wall clock's, so that a busy machine does not set it off.
class CpuWatchdog
{
public:
    CpuWatchdog(const char* what, qint64 limitMs)
        : m_what(what)
        , m_limitMs(limitMs)
    {
        if (pthread_getcpuclockid(pthread_self(), &m_clock) != 0)
            return;
        m_start = cpuMs(m_clock);
        m_thread = std::thread([this] { watch(); });
    }
    ~CpuWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    CpuWatchdog(const CpuWatchdog&) = delete;
    CpuWatchdog& operator=(const CpuWatchdog&) = delete;

private:
    static qint64 cpuMs(clockid_t clock)
    {
        timespec time {};
        clock_gettime(clock, &time);
        return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
            const qint64 spent = cpuMs(m_clock) - m_start;
            if (spent > m_limitMs) {
                std::fprintf(stderr, "CpuWatchdog: %s took more than %lld ms of processor time\n", m_what,
                             static_cast<long long>(m_limitMs));
                std::abort();
            }
        }
    }

    const char* m_what;
    qint64 m_limitMs;
    clockid_t m_clock {};
    qint64 m_start = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace vutest
