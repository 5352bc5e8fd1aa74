#include "classic/VuHiddenField.h"

VuHiddenField::VuHiddenField(QWidget* parent)
    : VuProperties(parent)
{
    // Hidden before the loader sets anything: it carries data and is never shown.
    setVisible(false);
}

VuHiddenField::~VuHiddenField() = default;
