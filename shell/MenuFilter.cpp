/*
 * Narrows a menu tree to the entries matching a typed string: setting the string picks title or
 * path search and refilters, and each row is then tested recursively down to its leaves.
 */
#include "shell/MenuFilter.h"

#include "shell/MenuItemModel.h"

MenuFilter::MenuFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void MenuFilter::setFilterString(const QString& filter)
{
    if (filter == m_filterString)
        return;
    m_filterString = filter;
    // "! abc " searches paths for "abc"; "!" alone leaves an empty text, which every leaf
    // contains.
    if (filter.startsWith(QLatin1Char('!'))) {
        m_mode = PathMode;
        m_searchText = filter.mid(1).trimmed();
    } else {
        m_mode = TitleMode;
        m_searchText = filter.trimmed();
    }
    invalidateFilter();
}

bool MenuFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return isDisplayRequired(sourceModel()->index(sourceRow, 0, sourceParent));
}

bool MenuFilter::isDisplayRequired(const QModelIndex& sourceIndex) const
{
    const QAbstractItemModel* source = sourceModel();
    const int rows = source->rowCount(sourceIndex);
    // A branch's own title is never compared: it stays only while some leaf below it matches.
    if (rows > 0) {
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = source->index(row, 0, sourceIndex);
            if (!child.isValid())
                return false;
            if (isDisplayRequired(child))
                return true;
        }
        return false;
    }
    const int role = m_mode == PathMode ? int(MenuItemModel::PathRole) : int(Qt::DisplayRole);
    return source->data(sourceIndex, role).toString().contains(m_searchText, Qt::CaseInsensitive);
}
