/*
 * Copies a menu tree into standard items, parents before children, with the menu path under
 * Qt::UserRole; a null root just leaves the model empty.
 */
#include "shell/MenuPathModel.h"

#include "shell/MenuItem.h"

MenuPathModel::MenuPathModel(QObject* parent)
    : QStandardItemModel(parent)
{
}

void MenuPathModel::setMenu(const MenuItem* root)
{
    clear();
    for (int i = 0; root && i < root->childCount(); ++i)
        addRows(invisibleRootItem(), root->child(i));
}

void MenuPathModel::addRows(QStandardItem* parent, const MenuItem* item)
{
    auto* row = new QStandardItem(item->title);
    row->setData(item->path, Qt::UserRole);
    row->setEditable(false);
    parent->appendRow(row);
    for (int i = 0; i < item->childCount(); ++i)
        addRows(row, item->child(i));
}

QModelIndexList MenuPathModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const
{
    if (start.isValid())
        return QStandardItemModel::match(start, role, value, hits, flags);
    if (rowCount() == 0)
        return {};
    // The search starts at the first top-level row, so nested entries are found only when the
    // flags include Qt::MatchRecursive.
    return QStandardItemModel::match(index(0, 0), role, value, hits, flags);
}
