#pragma once

#include "classic/UndesignableProperties.h"

#include <QWidget>

#include <QString>

// Holds the groups of a form description; never shown.
class VuGroupContainer : public QWidget
{
    Q_OBJECT
    // Inherited widget properties, hidden from a form designer's property editor.
    VU_UNDESIGNABLE_WIDGET_PROPERTIES
    VU_UNDESIGNABLE_GEOMETRY
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible DESIGNABLE true)

public:
    explicit VuGroupContainer(QWidget* parent = nullptr);
    ~VuGroupContainer() override;
};
