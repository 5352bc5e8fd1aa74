#include "classic/VuHiddenFieldContainer.h"

VuHiddenFieldContainer::VuHiddenFieldContainer(QWidget* parent)
    : QWidget(parent)
{
    // Hidden before the loader sets anything: it carries data and is never shown.
    setVisible(false);
}

VuHiddenFieldContainer::~VuHiddenFieldContainer() = default;
