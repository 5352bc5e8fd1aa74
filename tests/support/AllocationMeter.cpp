/*
 * Counts heap bytes across the whole process: sanitizer hooks feed shared atomic counters, and a
 * meter reports differences from the values start() recorded. The peak is shared too, so start()
 * on one meter resets it for others.
 */
#include "support/AllocationMeter.h"

#include <atomic>
#include <cstddef>

// From the sanitizer runtime; absent (null) in a build without it.
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                                    void (*freeHook)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// Can drop below zero, since blocks allocated before the hooks were installed still subtract when
// freed.
std::atomic<qint64> liveBytes { 0 };
std::atomic<qint64> peakBytes { 0 };
std::atomic<qint64> allocatedBytes { 0 };

void onMalloc(const volatile void*, size_t size)
{
    allocatedBytes.fetch_add(static_cast<qint64>(size));
    const qint64 now = liveBytes.fetch_add(static_cast<qint64>(size)) + static_cast<qint64>(size);
    qint64 peak = peakBytes.load();
    // A failed exchange reloads peak: with now 150, another thread storing 180 first ends the
    // loop.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) { }
}

void onFree(const volatile void* p)
{
    // Called while the block is still allocated, so its size can be asked.
    if (p)
        liveBytes.fetch_sub(static_cast<qint64>(__sanitizer_get_allocated_size(p)));
}

bool installHooks()
{
    // The null tests must precede the call; the static keeps the hooks from being installed twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size
        && __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
}

} // namespace

namespace vutest {

bool AllocationMeter::available()
{
    return installHooks();
}

void AllocationMeter::start()
{
    installHooks();
    m_base = liveBytes.load();
    peakBytes.store(m_base);
    m_allocatedBase = allocatedBytes.load();
}

qint64 AllocationMeter::peak() const
{
    return peakBytes.load() - m_base;
}

qint64 AllocationMeter::live() const
{
    return liveBytes.load() - m_base;
}

// Frees do not lower this: allocating 100, freeing it and allocating 50 gives 150, while live()
// gives 50.
qint64 AllocationMeter::allocated() const
{
    return allocatedBytes.load() - m_allocatedBase;
}

} // namespace vutest
