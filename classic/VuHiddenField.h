#pragma once

#include "classic/UndesignableProperties.h"
#include "classic/VuProperties.h"

#include <QString>

// A field of the form description that has no place on screen; it only carries its properties.
class VuHiddenField : public VuProperties
{
    Q_OBJECT
    // Inherited widget properties, hidden from a form designer's property editor.
    VU_UNDESIGNABLE_WIDGET_PROPERTIES
    VU_UNDESIGNABLE_GEOMETRY

public:
    explicit VuHiddenField(QWidget* parent = nullptr);
    ~VuHiddenField() override;
};
