#pragma once

#include <QPointer>

// The one-at-a-time rule of a flyout class: the class keeps one of these as its class
// pointer. replace() hides the current flyout, schedules its deletion and makes the new
// one current; the flyout's destructor calls release(this), which forgets it only while
// it is still the current one, so a replaced flyout that dies later never orphans its
// successor.
template<class T> class SingleFlyout
{
public:
    T* current() const { return m_current; }

    // next may be null: the current flyout, if any, then goes and none is left.
    void replace(T* next)
    {
        T* previous = m_current;
        m_current = next;
        if (previous && previous != next) {
            previous->hide();
            previous->deleteLater();
        }
    }

    void clear() { replace(nullptr); }

    void release(const T* dying)
    {
        if (m_current == dying)
            m_current = nullptr;
    }

private:
    T* m_current = nullptr;
};
