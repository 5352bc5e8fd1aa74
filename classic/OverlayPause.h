#pragma once

#include "classic/AbstractDraggableOverlay.h"

#include <QScopedPointer>

namespace Ui {
class OverlayPause;
}

// A message of a classic application that waits for one key: a printable character as its
// (upper-case) code, another key as its logical key code 2000 to 2023. Keys the mapping
// does not know are ignored; no key passes on to the page.
class OverlayPause : public AbstractDraggableOverlay
{
    Q_OBJECT

public:
    OverlayPause(const QString& message, QWidget* parent);
    ~OverlayPause() override;

signals:
    void keyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScopedPointer<Ui::OverlayPause> m_form;
};
