#pragma once

#include "classic/AbstractDraggableOverlay.h"
#include "uidlg.pb.h"

#include <QList>
#include <QScopedPointer>

class QAbstractButton;

namespace Ui {
class OverlayDialog;
}

// A question of a classic application with a row of option buttons. Every click answers
// with the option's key; the overlay stays until the page closes it.
class OverlayDialog : public AbstractDraggableOverlay
{
    Q_OBJECT

public:
    OverlayDialog(const Pb::Dialog& message, QWidget* parent);
    ~OverlayDialog() override;

signals:
    void buttonPressed(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void sizeBox() override;

private slots:
    void p_buttonPushed();
    void p_titleTextChanged(const QString& text);

private:
    QScopedPointer<Ui::OverlayDialog> m_form;
    QList<QAbstractButton*> m_buttons;
};
