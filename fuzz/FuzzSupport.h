#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>

class QDialog;

namespace vufuzz {

// What a fuzzer keeps for its process (the application, a main window, a log-in road, a
// peer) is made by its LLVMFuzzerInitialize, before libFuzzer starts timing inputs: one-time
// set-up is no input's work, and must not count against an input's time limit.

// Makes the one application of a fuzzer process, once: offscreen, isolated from the
// machine (temporary home and settings, in memory where the machine offers it), quiet
// (log lines cost more than the code they describe), and with every dialog a handler
// opens modally answered from its own event loop (rejected unless a harness says
// otherwise).
void startApplication();

// How long a step that needs only the event loop and loopback (a log-in, a document's
// loading) may take before a harness calls it broken: far more than it needs, even under
// the sanitizers on a busy machine. A step that never ends is caught by libFuzzer's limit
// on an input's time, which is shorter in the long runs.
constexpr int StepBoundMs = 30000;

// Switches of the fuzz step's own check (tests/scripts/fuzz_step_check.sh), set by nothing
// else. VU_FUZZ_CHECK_SLOW_SETUP=<seconds> makes the application's set-up that much slower;
// VU_FUZZ_CHECK_HANG=<fuzzer> makes every input of that fuzzer that drives windows (a
// WindowSweep) never end.
void hangIfCheckAsks();

// How a modal dialog is answered once it shows, from the event loop; an empty function
// restores the default, which rejects it. The dialog is alive, shown and modal when it is
// called.
using DialogAnswer = std::function<void(QDialog*)>;
void setDialogAnswer(DialogAnswer answer);

// Runs what the event loop holds (posted events, timers due, deferred deletions) until it
// is empty, a bounded number of rounds.
void settle();

// Runs the event loop until done() holds, waking on every event and at the latest after
// boundMs; returns whether done() held. Unlike QTest::qWaitFor it never sleeps between
// events, so that a link on loopback takes as long as its round trips do.
bool waitFor(const std::function<bool()>& done, int boundMs);

// Reads every byte, so that the sanitizers see a read past the end of what a receiver
// was given; returns a value that depends on all of them.
unsigned touch(const char* data, int size);

// Stops the process with a message: a property of the code under test does not hold.
[[noreturn]] void fail(const char* what);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Keeps one input from leaving windows to the next: the windows without a parent that
// appear while it lives (viewers, boxes, pop-ups, a file browser) are closed and deleted
// when it goes, and the event loop is settled.
class WindowSweep
{
public:
    WindowSweep();
    ~WindowSweep();
    WindowSweep(const WindowSweep&) = delete;
    WindowSweep& operator=(const WindowSweep&) = delete;

    // The windows without a parent that appeared since the sweep began, alive.
    QList<QWidget*> newWindows() const;
    // A window made during the input that outlives it (one a harness keeps for the process).
    void keep(QWidget* window) { m_before.append(window); }

private:
    QList<QPointer<QWidget>> m_before;
};

} // namespace vufuzz
