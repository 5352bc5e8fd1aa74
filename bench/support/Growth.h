#pragma once

// The growth the size benchmarks print: each size's time and memory against the size
// before it.

#include <QtGlobal>

#include <cstdio>

namespace vubench {

class Growth
{
public:
    // Ends the line of a size (entries, ms, KiB held) with its growth against the size
    // before, when there was one.
    void endLine(int entries, double ms, double heldKiB)
    {
        if (m_entries > 0)
            std::printf("; growth x%.1f entries: x%.2f time, x%.2f memory", double(entries) / m_entries, ms / m_ms,
                        heldKiB / qMax(1.0, m_heldKiB));
        std::printf("\n");
        std::fflush(stdout);
        m_entries = entries;
        m_ms = ms;
        m_heldKiB = heldKiB;
    }

private:
    int m_entries = 0;
    double m_ms = 0;
    double m_heldKiB = 0;
};

} // namespace vubench
