#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

namespace vutest {

// Lets the event loop that runs the caller go round at least `turns` times (at most 3 s):
// for a test that keeps a modal box open while deferred work has its chance to run.
inline bool spinLoopTurns(int turns)
{
    int seen = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&seen] { ++seen; });
    tick.start(0);
    return QTest::qWaitFor([&seen, turns] { return seen >= turns; }, 3000);
}

} // namespace vutest
