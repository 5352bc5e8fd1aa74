#include "files/FileListingTable.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

FileListingTable::FileListingTable(QTableView* view)
    : m_view(view)
    , m_model(view ? new FileListingModel(view) : nullptr)
{
    if (m_view)
        m_view->setModel(m_model);
}

QDateTime FileListingTable::modifiedTime(const Menu::FileInfoData_FileInfo& info)
{
    return FileListingModel::modifiedTime(info);
}

void FileListingTable::fill(const Menu::FileInfoData& data)
{
    m_view->setSortingEnabled(false);
    m_model->setListing(data);
    if (m_model->rowCount() > 0) {
        // Sorting on again sorts the rows by the header's sort indicator.
        m_view->setSortingEnabled(true);
        m_view->resizeColumnsToContents();
        m_view->horizontalHeader()->setSectionResizeMode(Column::ColumnFiller, QHeaderView::Stretch);
    }
}

int FileListingTable::currentRow() const
{
    return m_view->currentIndex().row();
}

QList<int> FileListingTable::selectedRows() const
{
    // Read from the selection's ranges: a selection of every row of a large listing is a
    // single range, where its cells one by one would be hundreds of thousands.
    std::vector<int> rows;
    const QItemSelection selection = m_view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return QList<int>(rows.begin(), rows.end());
}
