#pragma once

#include <QtGlobal>

namespace vutest {

// Measures the heap bytes taken by the code between start() and a reading, through the
// sanitizer allocator's hooks: the live bytes and their peak, both counted from what was
// live at start(). Only in a build with AddressSanitizer (available() tells); the hooks
// count every thread's allocations, so measure while nothing else runs.
class AllocationMeter
{
public:
    static bool available();

    void start();
    // The most that was live at once since start(), above what was live then.
    qint64 peak() const;
    // What is live now above what was live at start().
    qint64 live() const;
    // Every byte allocated since start(), freed or not: the work of building and dropping.
    qint64 allocated() const;

private:
    qint64 m_base = 0;
    qint64 m_allocatedBase = 0;
};

} // namespace vutest
