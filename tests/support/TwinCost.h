#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace vutest {

// Where only a time can show what a piece of work costs: the work and a twin of known,
// benign cost run in turns, several times each, and each side keeps its least run. Load
// on the machine only ever adds time to a run, and the turns share a busy spell between
// both sides, so the least runs compare the work itself. A test then allows the work a
// margin over its twin far beyond what load does to two runs side by side (a few times)
// and far below what the fault it guards costs (a hundred times, or no end).
//
// Each side is a callable that does its own set-up and returns the microseconds of this
// thread's processor time (ThreadCpuTimer) that its timed part took, or a negative number
// when the work failed; a failed run leaves the result failed().
class TwinCost
{
public:
    template<typename Work, typename Twin> static TwinCost measure(int runs, Work&& work, Twin&& twin)
    {
        TwinCost cost;
        for (int run = 0; run < runs; ++run) {
            const qint64 twinUs = twin();
            const qint64 workUs = work();
            if (twinUs < 0 || workUs < 0)
                cost.m_failed = true;
            cost.m_twinUs = std::min(cost.m_twinUs, twinUs);
            cost.m_workUs = std::min(cost.m_workUs, workUs);
        }
        return cost;
    }

    bool failed() const { return m_failed; }
    qint64 workUs() const { return m_workUs; }
    qint64 twinUs() const { return m_twinUs; }
    // Whether the work's least run took at most times the twin's, plus slackUs (for work
    // too short to time).
    bool within(qint64 times, qint64 slackUs) const { return !m_failed && m_workUs <= times * m_twinUs + slackUs; }
    QString describe() const
    {
        return QStringLiteral("least of runs: %1 us against the twin's %2 us").arg(m_workUs).arg(m_twinUs);
    }

private:
    qint64 m_workUs = std::numeric_limits<qint64>::max();
    qint64 m_twinUs = std::numeric_limits<qint64>::max();
    bool m_failed = false;
};

} // namespace vutest
