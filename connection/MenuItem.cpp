/*
 * Links nodes by parent pointers and owned child lists; keys and rows are worked out from those
 * links on each call.
 */
#include "connection/MenuItem.h"

#include <QVarLengthArray>

MenuItem::MenuItem(MenuItem* parent)
    : m_parent(parent)
    , m_depth(parent ? parent->m_depth + 1 : 0)
{
}

MenuItem::~MenuItem()
{
    // A child deleted elsewhere would stay in this list and be deleted twice.
    for (MenuItem* child : qAsConst(m_children))
        delete child;
}

void MenuItem::appendChild(MenuItem* child)
{
    if (!child)
        return;
    child->m_parent = this;
    m_children.append(child);
}

QString MenuItem::launchKey() const
{
    QVarLengthArray<const MenuItem*, 16> chain;
    // Starts at -1 because n keys need n - 1 separators: "a" under "bc" gives -1 + 2 + 3 = 4, the
    // size of "bc|a".
    int length = -1;
    for (const MenuItem* node = this; node; node = node->m_parent) {
        chain.append(node);
        length += node->ownKey().size() + 1;
    }
    QString key;
    key.reserve(length);
    for (int i = chain.size() - 1; i >= 0; --i) {
        key += chain.at(i)->ownKey();
        if (i > 0)
            key += QLatin1Char('|');
    }
    return key;
}

MenuItem* MenuItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

int MenuItem::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<MenuItem*>(this));
}
