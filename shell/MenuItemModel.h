#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QModelIndexList>
#include <QScopedPointer>

class MenuItem;

// The user's menu of server programs as a two-column tree: column 0 carries the title and
// the data roles, column 1 the lock icon of a protected entry. The model owns the tree;
// a new menu replaces it whole in one reset. Look-ups by path or launch key go through
// match() from an invalid index.
class MenuItemModel : public QAbstractItemModel
{
public:
    enum ItemRole
    {
        PathRole = Qt::UserRole,
        LaunchableRole,
        LaunchKeyRole,
        ThirdLevelMenuRole,
        DepthRole,
        LockedRole
    };

    explicit MenuItemModel(QObject* parent = nullptr);
    ~MenuItemModel() override;

    // Takes ownership of rootItem and drops the old tree with every unlocked flag.
    void setRootItem(MenuItem* rootItem);
    MenuItem* rootItem() const { return m_rootItem.data(); }
    // The node of a valid index of this model, null otherwise.
    static MenuItem* itemAt(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // From an invalid start the whole tree is searched, depth first with
    // Qt::MatchRecursive.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Marks the node open for the rest of this tree's life; dataChanged carries
    // Qt::DecorationRole alone.
    void unlockNode(const QModelIndex& index);
    // The column-0 index of every node, breadth first.
    QModelIndexList getAllIndexes() const;
    // The first node, depth first, whose launch key is key (as match() finds it with
    // Qt::MatchExactly | Qt::MatchRecursive); invalid when there is none. Answered from a
    // table made once per tree, so that a look-up does not compose every node's key.
    QModelIndex indexOfLaunchKey(const QString& key) const;

private:
    void matchBelow(const QModelIndex& parent, int role, const QVariant& value, int hits, Qt::MatchFlags flags,
                    QModelIndexList& result) const;

    // Fills m_byLaunchKey for the current tree.
    void indexLaunchKeys();

    QScopedPointer<MenuItem> m_rootItem;
    struct KeyedNode
    {
        MenuItem* item;
        int row;
    };
    // Each node under a hash of its launch key, the first one depth first where two share
    // a key. The hash is folded along each path from the parent's, so the table costs the
    // length of the nodes' own keys, not of their composed ones; a hit is still compared
    // with the key itself.
    QHash<quint64, KeyedNode> m_byLaunchKey;
};
