#include "classic/VuGroup.h"

VuGroup::VuGroup(QWidget* parent)
    : VuProperties(parent)
{
    // Hidden before the loader sets anything: it carries data and is never shown.
    setVisible(false);
}

VuGroup::~VuGroup() = default;

void VuGroup::setMembers(const QStringList& members)
{
    m_members = members;
}
