#pragma once

#include "base/Flyout.h"
#include "base/SingleFlyout.h"

class QMouseEvent;

// Tells the user that the newest task page must be finished first. At most one is shown;
// it goes by itself after five seconds unless the mouse rests on it, or at a press on it.
class ModalTaskButtonFlyout : public Flyout
{
    Q_OBJECT
public:
    ~ModalTaskButtonFlyout() override;

    // Replaces the current one, if any, by a new one beside the anchor (global coordinates).
    static void showFlyout(QRect anchor);
    // Hides the current one and schedules its deletion; nothing when there is none.
    static void hideFlyout();
    static ModalTaskButtonFlyout* current() { return s_instance.current(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ModalTaskButtonFlyout();

    static SingleFlyout<ModalTaskButtonFlyout> s_instance;
};
