#pragma once

#include "classic/UndesignableProperties.h"

#include <QWidget>

#include <QString>

// Holds the hidden fields of a form description; never shown.
class VuHiddenFieldContainer : public QWidget
{
    Q_OBJECT
    // Inherited widget properties, hidden from a form designer's property editor.
    VU_UNDESIGNABLE_WIDGET_PROPERTIES
    VU_UNDESIGNABLE_GEOMETRY
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible DESIGNABLE true)

public:
    explicit VuHiddenFieldContainer(QWidget* parent = nullptr);
    ~VuHiddenFieldContainer() override;
};
