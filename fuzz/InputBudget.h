#pragma once

#include <cstddef>

namespace vufuzz {

// What one input may cost the client, whatever a server makes of it: a harness that drives
// windows keeps one for each input and tells it every byte the client receives (the
// input's size, where the input is what the client receives, or each message delivered).
//
// No single allocation, on any thread, may be larger than AllocationPerByte bytes for each
// byte received plus the base (AllocationBase unless a harness states its own): what a
// page, its widgets and their pixmaps need is part of the base, so an allocation past the
// bound is one that grows with the server's words (a box as large as its title, a pixmap
// as large as that box). The process stops at that allocation, with its size, the bytes
// received and the bound.
//
// No step of the input (an envelope, what the event loop runs after it, the input as a
// whole where the harness names no steps) may cost the thread that drives the windows more
// CPU time than VU_FUZZ_STEP_CPU_MS milliseconds at the machine's pace: its own CPU time,
// not the wall clock's, so that time the machine gives to other work is not counted, and
// measured against a twin, so that a machine slowed by other work (sharing its caches and
// cores) is not taken for a slow step. The twin is a fixed piece of work timed when the
// process starts; a step past the bound has the twin timed again at once, and the bound
// grows by as much as the twin has slowed (each the least of a few runs). The faults this
// catches cost many times the bound; a busy machine, a few times the twin. Without that
// variable (the short runs of CI) the time is not checked.
class InputBudget
{
public:
    static constexpr std::size_t AllocationPerByte = 2048;
    static constexpr std::size_t AllocationBase = std::size_t(32) << 20;

    explicit InputBudget(std::size_t received = 0);
    ~InputBudget();
    InputBudget(const InputBudget&) = delete;
    InputBudget& operator=(const InputBudget&) = delete;

    // The client received that many more bytes, in the input that runs.
    static void received(std::size_t bytes);
    // Ends a step, named in the message should it cost too much; the next begins.
    void endStep(const char* what);

    // For a harness whose client allocates more by design, called in its set-up.
    static void setAllocationBase(std::size_t bytes);

private:
    long m_stepStartUs;
};

} // namespace vufuzz
