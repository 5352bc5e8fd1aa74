#include "InputBudget.h"

#include "FuzzSupport.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<std::size_t> allocationBase { vufuzz::InputBudget::AllocationBase };
std::atomic<std::size_t> receivedBytes { 0 };
// The bound while an input runs; none (the largest size) between inputs and in set-up.
std::atomic<std::size_t> allocationBound { SIZE_MAX };

// Keeps the twin's result, so that its work is not optimised away.
std::atomic<unsigned> twinSink { 0 };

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

long threadCpuUs()
{
    std::timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000L + now.tv_nsec / 1000L;
}

// The twin of a step: a fixed piece of work of the kind steps do (filling, copying and
// scanning memory, and computing), the least of runs of it in microseconds of this
// thread's CPU time.
long twinUs(int runs)
{
    static std::vector<unsigned char> block(std::size_t(4) << 20);
    long least = LONG_MAX;
    for (int run = 0; run < runs; ++run) {
        const long start = threadCpuUs();
        unsigned state = 12345;
        for (unsigned char& byte : block) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 16);
        }
        std::vector<unsigned char> copy(block);
        std::sort(copy.begin(), copy.begin() + (copy.size() / 8));
        unsigned sum = 0;
        for (unsigned char byte : copy)
            sum = sum * 31u + byte;
        twinSink.store(sum, std::memory_order_relaxed);
        least = std::min(least, threadCpuUs() - start);
    }
    return std::max(least, 1L);
}

// The twin's time when the process started (when the first input that checks its steps
// began).
long referenceTwinUs()
{
    static const long reference = twinUs(5);
    return reference;
}

void setBound()
{
    allocationBound.store(receivedBytes.load() * vufuzz::InputBudget::AllocationPerByte + allocationBase.load());
}

} // namespace

namespace vufuzz {

InputBudget::InputBudget(std::size_t received)
{
    // Timed before the input starts: the twin's time is the machine's, not the input's.
    if (stepCpuMs() > 0)
        referenceTwinUs();
    m_stepStartUs = threadCpuUs();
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
    const long spentMs = (threadCpuUs() - m_stepStartUs) / 1000L;
    if (stepCpuMs() > 0 && spentMs > stepCpuMs()) {
        const long reference = referenceTwinUs();
        const long now = twinUs(3);
        const long boundMs = stepCpuMs() * std::max(now, reference) / reference;
        if (spentMs > boundMs) {
            std::fprintf(stderr,
                         "property broken: %s cost the GUI thread %ld ms of CPU time; the bound is %ld ms "
                         "(%ld ms with the twin's %ld us against its %ld us at the start)\n",
                         what, spentMs, boundMs, stepCpuMs(), now, reference);
            std::abort();
        }
    }
    m_stepStartUs = threadCpuUs();
}

void InputBudget::setAllocationBase(std::size_t bytes)
{
    allocationBase.store(bytes);
}

} // namespace vufuzz
