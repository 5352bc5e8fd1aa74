#include "classic/VuGroupContainer.h"

VuGroupContainer::VuGroupContainer(QWidget* parent)
    : QWidget(parent)
{
    // Hidden before the loader sets anything: it carries data and is never shown.
    setVisible(false);
}

VuGroupContainer::~VuGroupContainer() = default;
