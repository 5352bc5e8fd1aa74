#pragma once

#include "classic/UndesignableProperties.h"
#include "classic/VuProperties.h"

#include <QString>
#include <QStringList>

// A group of fields of the form description: it names its member fields and is never shown.
class VuGroup : public VuProperties
{
    Q_OBJECT
    // Inherited widget properties, hidden from a form designer's property editor.
    VU_UNDESIGNABLE_WIDGET_PROPERTIES
    VU_UNDESIGNABLE_GEOMETRY
    Q_PROPERTY(QStringList members READ members WRITE setMembers)

public:
    explicit VuGroup(QWidget* parent = nullptr);
    ~VuGroup() override;

    QStringList members() const { return m_members; }
    void setMembers(const QStringList& members);

private:
    QStringList m_members;
};
