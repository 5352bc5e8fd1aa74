#include "InputBudget.h"

#include "FuzzSupport.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::atomic<std::size_t> allocationBase { vufuzz::InputBudget::AllocationBase };
std::atomic<std::size_t> receivedBytes { 0 };
// The bound while an input runs; none (the largest size) between inputs and in set-up.
std::atomic<std::size_t> allocationBound { SIZE_MAX };

long stepCpuMs()
{
    static const long bound = [] {
        const char* value = std::getenv("VU_FUZZ_STEP_CPU_MS");
        return value ? std::atol(value) : 0L;
    }();
    return bound;
}

// Called by the sanitizer's allocator for every allocation, on any thread: it may not
// allocate, so the message is written by hand.
void onMalloc(const volatile void*, std::size_t size)
{
    const std::size_t bound = allocationBound.load(std::memory_order_relaxed);
    if (size <= bound)
        return;
    char message[256];
    const int length = std::snprintf(message, sizeof message,
                                     "property broken: one allocation of %zu bytes from %zu bytes received; "
                                     "the bound is %zu bytes a byte received plus %zu bytes, %zu bytes\n",
                                     size, receivedBytes.load(), vufuzz::InputBudget::AllocationPerByte,
                                     allocationBase.load(), bound);
    if (length > 0 && ::write(STDERR_FILENO, message, std::size_t(length)) < 0)
        std::abort();
    std::abort();
}

void onFree(const volatile void*) { }

// Installed before libFuzzer installs its own, so that an allocation past both this bound
// and libFuzzer's limit on one allocation is reported as past this one.
const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

std::timespec threadCpuNow()
{
    std::timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now;
}

void setBound()
{
    allocationBound.store(receivedBytes.load() * vufuzz::InputBudget::AllocationPerByte + allocationBase.load());
}

} // namespace

namespace vufuzz {

InputBudget::InputBudget(std::size_t received)
    : m_stepStart(threadCpuNow())
{
    if (!installed)
        fail("the allocation hook could not be installed");
    receivedBytes.store(received);
    setBound();
}

InputBudget::~InputBudget()
{
    endStep("the end of the input");
    allocationBound.store(SIZE_MAX);
}

void InputBudget::received(std::size_t bytes)
{
    receivedBytes.fetch_add(bytes);
    setBound();
}

void InputBudget::endStep(const char* what)
{
    const std::timespec now = threadCpuNow();
    const long spentMs = (now.tv_sec - m_stepStart.tv_sec) * 1000L + (now.tv_nsec - m_stepStart.tv_nsec) / 1000000L;
    m_stepStart = now;
    if (stepCpuMs() > 0 && spentMs > stepCpuMs()) {
        std::fprintf(stderr, "property broken: %s cost the GUI thread %ld ms of CPU time; the bound is %ld ms\n", what,
                     spentMs, stepCpuMs());
        std::abort();
    }
}

void InputBudget::setAllocationBase(std::size_t bytes)
{
    allocationBase.store(bytes);
}

} // namespace vufuzz
