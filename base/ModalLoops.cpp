#include "base/ModalLoops.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

// More than any run of nested questions the client asks; a window that will not go is
// hidden, so the loops below end all the same.
constexpr int MaxEnded = 64;

void cancel(QWidget* modal)
{
    const QPointer<QWidget> guard(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Esc presses the box's escape button: the answer a user cancelling it gives.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
        if (!guard || !guard->isVisible())
            return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
        dialog->reject();
    else if (guard)
        guard->close();
    // Hiding a dialog also ends its loop.
    if (guard && guard->isVisible())
        guard->hide();
}

} // namespace

int ModalLoops::cancelAll()
{
    int ended = 0;
    // A popup first: it may be open over a dialog (a list of a combo box in it).
    while (ended < MaxEnded) {
        const QPointer<QWidget> popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        if (popup && popup->isVisible())
            popup->hide();
        ++ended;
    }
    // The innermost first: an outer dialog's answer may depend on an inner one's.
    while (ended < MaxEnded) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        cancel(modal);
        ++ended;
    }
    return ended;
}
