#pragma once

#include "classic/AbstractDraggableOverlay.h"
#include "uidlg.pb.h"

#include <QList>
#include <QScopedPointer>

class QAbstractButton;

namespace Ui {
class OverlaySelectorDialog;
}

// A titled list of choices of a classic application, one button per line, optionally
// cancellable (the abort key 2000). The list grows with its options until it would leave
// less than 232 pixels of the page, and scrolls beyond; it is as wide as its widest option
// up to the page's width, and options wider than that are elided. Keys its buttons and
// shortcuts do not take go on to the page, which routes them to the application.
class OverlaySelectorDialog : public AbstractDraggableOverlay
{
    Q_OBJECT

public:
    OverlaySelectorDialog(const Pb::Dialog& message, QWidget* parent);
    ~OverlaySelectorDialog() override;

signals:
    void selectionClicked(int key);

protected:
    void sizeBox() override;
    bool sizesWithPage() const override { return true; }

private slots:
    void p_selectionClicked();

private:
    QScopedPointer<Ui::OverlaySelectorDialog> m_form;
    QList<QAbstractButton*> m_options;
};
