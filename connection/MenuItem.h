#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One node of the user's menu tree, built by the menu connection from the server's menu
// data and handed to the main window's menu model. A node owns its children; the tree is
// not changed after it is handed over, except for the unlocked flags.
class MenuItem
{
public:
    // Creates an empty node below parent (which may be null); the node is not added to
    // the parent's children, appendChild does that.
    explicit MenuItem(MenuItem* parent = nullptr);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    // Takes ownership of child and makes this node its parent.
    void appendChild(MenuItem* child);
    // Null when row is out of range.
    MenuItem* child(int row) const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    int columnCount() const { return 2; }
    MenuItem* parentItem() const { return m_parent; }
    // Position among the parent's children; 0 without a parent, -1 when the parent does
    // not hold this node.
    int row() const;
    // 0 for a node created without a parent, else the parent's depth plus one.
    int depth() const { return m_depth; }

    // The server's menu path; a launchable program's ends with ".opt".
    QString path;
    // The caption without its menu ending and trailing colons.
    QString title;
    QString longDesc;
    // The key under which recent and pinned programs are stored: the parent's key, "|",
    // then the node's own key (its path, or its title when it has none). It is composed
    // when asked, so a tree holds each key's bytes once and not once per descendant.
    QString launchKey() const;
    QString ownKey() const { return path.isEmpty() ? title : path; }
    // The server's salted hash of the entry's access code; empty when not protected.
    QString passwordHash;
    bool unlocked = false;

private:
    QList<MenuItem*> m_children;
    MenuItem* m_parent = nullptr;
    int m_depth = 0;
};

Q_DECLARE_METATYPE(MenuItem*)
