#include "base/ChildTeardown.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QWidget>

namespace ChildTeardown {

void disconnectTree(QObject* root, QObject* receiver)
{
    QObject::disconnect(root, nullptr, receiver, nullptr);
    const QList<QObject*> below = root->findChildren<QObject*>();
    for (QObject* object : below)
        QObject::disconnect(object, nullptr, receiver, nullptr);
}

void release(QWidget* owner)
{
    // Left to ~QWidget, the focus would leave the focused child as it is deleted, among
    // children half gone, and its focus-out would be heard by whatever listens.
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        if (widget == owner) {
            focus->clearFocus();
            break;
        }
    }
    disconnectTree(owner, owner);
}

} // namespace ChildTeardown
