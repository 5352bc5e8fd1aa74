/*
 * Shows a fixed one-line notice through s_instance, which is cleared before a new flyout is built
 * and told when one is destroyed.
 */
#include "shell/ModalTaskButtonFlyout.h"

#include <QLabel>
#include <QVBoxLayout>

SingleFlyout<ModalTaskButtonFlyout> ModalTaskButtonFlyout::s_instance;

ModalTaskButtonFlyout::ModalTaskButtonFlyout()
    : Flyout(nullptr, true)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    auto* label = new QLabel(tr("Please complete this option before continuing"), this);
    label->setObjectName(QStringLiteral("singleLabel"));
    layout->addWidget(label);
}

ModalTaskButtonFlyout::~ModalTaskButtonFlyout()
{
    s_instance.release(this);
}

void ModalTaskButtonFlyout::showFlyout(QRect anchor)
{
    s_instance.clear();
    auto* flyout = new ModalTaskButtonFlyout;
    flyout->setObjectName(QStringLiteral("modalTaskButtonFlyout"));
    s_instance.replace(flyout);
    flyout->flyout(anchor);
}

void ModalTaskButtonFlyout::hideFlyout()
{
    s_instance.clear();
}

void ModalTaskButtonFlyout::mousePressEvent(QMouseEvent* event)
{
    // A press on the text arrives here too, since a plain label leaves mouse presses to its
    // parent.
    hideFlyout();
}
