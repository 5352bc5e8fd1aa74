/*
 * Serves a tree of MenuItem nodes to Qt views. Each valid index carries its node's pointer, so
 * index(), parent() and data() go straight to the node without a search. setRootItem() swaps the
 * tree and rebuilds the launch-key table inside one model reset, so that the raw pointers in the
 * table belong to the tree the model owns. indexOfLaunchKey() hashes a key, checks the hit against
 * the node's real key and falls back on match() when the two differ.
 */
#include "shell/MenuItemModel.h"

#include "connection/MenuItem.h"

#include <QIcon>
#include <QQueue>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVector>

namespace {

// A polynomial hash modulo the prime 2^61 - 1 with a base drawn at random once per run:
// two different keys of n characters share a value with a chance of at most n in 2^61,
// whatever a server puts in its menu, since it cannot know the base.
class KeyHash
{
public:
    // Continues a hash over more text: folding "ab" and then "c" gives the same value as folding
    // "abc" at once. The 1 added to each character keeps a leading zero character from leaving the
    // hash at 0, the value of an empty text.
    static quint64 fold(quint64 hash, QStringView text)
    {
        for (const QChar c : text)
            hash = add(mul(hash, base()), quint64(c.unicode()) + 1);
        return hash;
    }
    static quint64 fold(quint64 hash, QChar c) { return fold(hash, QStringView(&c, 1)); }

private:
    static constexpr quint64 Prime = (quint64(1) << 61) - 1;
    static quint64 base()
    {
        // The draw lies between 256 and Prime - 257, so it is never 0 or 1, which would make the
        // hash forget all but the last character or their order. Being static, it is the same for
        // the table and for every look-up.
        static const quint64 drawn = 256 + QRandomGenerator::global()->generate64() % (Prime - 512);
        return drawn;
    }
    // One subtraction is enough because the callers pass sums below 2 * Prime.
    static quint64 reduce(quint64 value) { return value >= Prime ? value - Prime : value; }
    static quint64 add(quint64 a, quint64 b) { return reduce(a + b); }
    static quint64 mul(quint64 a, quint64 b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        // 2^61 leaves the remainder 1 modulo Prime, so the bits above the low 61 are simply added
        // to the low ones instead of dividing. A product of 2^61 + 5 splits into 5 and 1 and gives
        // 6.
        return reduce(reduce(quint64(product & Prime) + quint64(product >> 61)));
    }
};

// Whether the node's launch key (its ancestors' own keys and its own, joined by "|") is
// key, compared from the end without composing it.
bool hasLaunchKey(const MenuItem* item, QStringView key)
{
    // end is the length of the part of key not matched yet. With an empty root key, "|A|B" goes
    // from 4 to 3 at "B", to 2 past the separator, to 1 at "A" and to 0 past the first separator,
    // where the root's empty key completes the match.
    int end = key.size();
    for (const MenuItem* node = item; node; node = node->parentItem()) {
        const QString own = node->ownKey();
        // The length is tested first, so that mid() is not given a negative start.
        if (own.size() > end || key.mid(end - own.size(), own.size()) != own)
            return false;
        end -= own.size();
        // At the root the key must be used up exactly; text left over in front belongs to no
        // ancestor.
        if (!node->parentItem())
            return end == 0;
        if (end == 0 || key.at(end - 1) != QLatin1Char('|'))
            return false;
        --end;
    }
    return false;
}

} // namespace

MenuItemModel::MenuItemModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new MenuItem(nullptr))
{
    m_rootItem->title = tr("Loading...");
}

// Defined here, where MenuItem is a complete type: QScopedPointer needs that to delete the tree,
// and the header only declares the class.
MenuItemModel::~MenuItemModel() = default;

void MenuItemModel::setRootItem(MenuItem* rootItem)
{
    beginResetModel();
    m_rootItem.reset(rootItem ? rootItem : new MenuItem(nullptr));
    // Must come before endResetModel(), whose receivers may look up a key at once and would
    // otherwise reach nodes of the deleted tree.
    indexLaunchKeys();
    endResetModel();
}

void MenuItemModel::indexLaunchKeys()
{
    m_byLaunchKey.clear();
    struct Pending
    {
        MenuItem* item;
        int row;
        // The hash of the parent's whole launch key, from which the child's is continued.
        quint64 parentHash;
    };
    // Depth first in the order match() searches: a node before its children, and its
    // children before its next sibling.
    const quint64 rootHash = KeyHash::fold(0, m_rootItem->ownKey());
    QVector<Pending> stack;
    // Children are pushed last row first, so that takeLast() yields row 0 first: A with a child C,
    // and its sibling B, come off as A, C, B. The root itself gets no entry.
    for (int row = m_rootItem->childCount() - 1; row >= 0; --row)
        stack.append({ m_rootItem->child(row), row, rootHash });
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        // Below a parent whose key is "|A", the node "C" adds "|" and "C", which gives the hash of
        // "|A|C" folded as one text.
        const quint64 hash = KeyHash::fold(KeyHash::fold(next.parentHash, QLatin1Char('|')), next.item->ownKey());
        // insert() would replace an entry already there, so the test keeps the earlier node.
        if (!m_byLaunchKey.contains(hash))
            m_byLaunchKey.insert(hash, { next.item, next.row });
        for (int row = next.item->childCount() - 1; row >= 0; --row)
            stack.append({ next.item->child(row), row, hash });
    }
}

QModelIndex MenuItemModel::indexOfLaunchKey(const QString& key) const
{
    // A launch key is folded the way the table folds it along a path: as one text.
    const auto hit = m_byLaunchKey.constFind(KeyHash::fold(0, key));
    // A miss needs no search: equal keys have equal hashes, so a node with this key would have
    // left an entry.
    if (hit == m_byLaunchKey.constEnd())
        return QModelIndex();
    if (hasLaunchKey(hit->item, key))
        return createIndex(hit->row, 0, hit->item);
    // Another key with the same hash took the entry (a chance of one in billions): the
    // tree is searched.
    const QModelIndexList found = match(QModelIndex(), LaunchKeyRole, key, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

MenuItem* MenuItemModel::itemAt(const QModelIndex& index)
{
    // The cast holds only for an index of this model. A proxy's index must be mapped to its source
    // first.
    return index.isValid() ? static_cast<MenuItem*>(index.internalPointer()) : nullptr;
}

QModelIndex MenuItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const MenuItem* parentItem = parent.isValid() ? itemAt(parent) : m_rootItem.data();
    MenuItem* child = parentItem ? parentItem->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex MenuItemModel::parent(const QModelIndex& index) const
{
    const MenuItem* item = itemAt(index);
    if (!item)
        return QModelIndex();
    // A top-level node reports no parent, because the root is not an item of the model.
    MenuItem* parentItem = item->parentItem();
    if (!parentItem || parentItem == m_rootItem.data())
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int MenuItemModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, which is why parent() names column 0 even for an index in column
    // 1.
    if (parent.column() > 0)
        return 0;
    const MenuItem* item = parent.isValid() ? itemAt(parent) : m_rootItem.data();
    return item ? item->childCount() : 0;
}

int MenuItemModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant MenuItemModel::data(const QModelIndex& index, int role) const
{
    const MenuItem* item = itemAt(index);
    if (!item)
        return QVariant();
    // An entry without a password hash is never locked; one with a hash is locked until
    // unlockNode() sets its flag.
    const bool locked = !item->passwordHash.isEmpty() && !item->unlocked;
    if (index.column() == 0) {
        const bool launchable = item->path.endsWith(QLatin1String(".opt"), Qt::CaseSensitive);
        switch (role) {
        case Qt::DisplayRole:
            return item->title;
        case PathRole:
            return item->path;
        case LaunchableRole:
            return launchable;
        case LaunchKeyRole:
            return item->launchKey();
        case ThirdLevelMenuRole:
            return !launchable && item->depth() == 3;
        case DepthRole:
            return item->depth();
        case LockedRole:
            return locked;
        default:
            return QVariant();
        }
    }
    if (index.column() == 1) {
        if (role == LockedRole)
            return locked;
        if (role == Qt::DecorationRole && !item->passwordHash.isEmpty())
            return QIcon(item->unlocked ? QStringLiteral("://icons/ic_menu_unlocked.svg")
                                        : QStringLiteral("://icons/ic_menu_locked.svg"));
    }
    return QVariant();
}

Qt::ItemFlags MenuItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

QModelIndexList MenuItemModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const
{
    // Qt's own search needs a start row and column, so an invalid start is handled here.
    // Qt::MatchWrap has no effect then, since the search begins at the first row anyway.
    if (start.isValid())
        return QAbstractItemModel::match(start, role, value, hits, flags);
    QModelIndexList result;
    matchBelow(QModelIndex(), role, value, hits, flags, result);
    return result;
}

namespace {

// The comparison QAbstractItemModel::match makes of one value, for the flags' match type.
bool matches(const QVariant& candidate, const QVariant& value, Qt::MatchFlags flags)
{
    // The low four bits hold the match type; the options, such as case sensitivity and recursion,
    // lie above them.
    const int matchType = int(flags & 0x0F);
    // An exact match compares the variants themselves, so the case flag plays no part; the other
    // types compare text.
    if (matchType == Qt::MatchExactly)
        return candidate == value;
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString text = candidate.toString();
    const QString wanted = value.toString();
    switch (matchType) {
    case Qt::MatchRegularExpression:
    case 1: { // the older regular-expression type, read the same way
        // Anchored, so the whole text has to match: "Men" does not find "Menu".
        QRegularExpression expression(QRegularExpression::anchoredPattern(wanted),
                                      cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                : QRegularExpression::NoPatternOption);
        return expression.match(text).hasMatch();
    }
    case Qt::MatchWildcard: {
        QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(wanted),
                                      cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                : QRegularExpression::NoPatternOption);
        return expression.match(text).hasMatch();
    }
    case Qt::MatchStartsWith:
        return text.startsWith(wanted, cs);
    case Qt::MatchEndsWith:
        return text.endsWith(wanted, cs);
    case Qt::MatchFixedString:
        return text.compare(wanted, cs) == 0;
    default:
        return text.contains(wanted, cs);
    }
}

} // namespace

void MenuItemModel::matchBelow(const QModelIndex& parent, int role, const QVariant& value, int hits,
                               Qt::MatchFlags flags, QModelIndexList& result) const
{
    const int rows = rowCount(parent);
    // A limit of -1 means no limit. The result list is shared by the whole recursion, so the limit
    // counts matches over the tree and not per level.
    for (int row = 0; row < rows && (hits == -1 || result.size() < hits); ++row) {
        const QModelIndex candidate = index(row, 0, parent);
        if (matches(data(candidate, role), value, flags))
            result.append(candidate);
        // Tested again before descending, because this node may just have filled the limit.
        if ((hits == -1 || result.size() < hits) && (flags & Qt::MatchRecursive))
            matchBelow(candidate, role, value, hits, flags, result);
    }
}

void MenuItemModel::unlockNode(const QModelIndex& index)
{
    MenuItem* item = itemAt(index);
    if (!item)
        return;
    item->unlocked = true;
    emit dataChanged(index, index, { Qt::DecorationRole });
}

QModelIndexList MenuItemModel::getAllIndexes() const
{
    QModelIndexList result;
    QQueue<QModelIndex> queue;
    for (int row = 0; row < rowCount(); ++row)
        queue.enqueue(index(row, 0));
    // A queue brings out a whole level before the next: A with a child C, and its sibling B, give
    // A, B, C.
    while (!queue.isEmpty()) {
        const QModelIndex current = queue.dequeue();
        result.append(current);
        for (int row = 0; row < rowCount(current); ++row)
            queue.enqueue(index(row, 0, current));
    }
    return result;
}
