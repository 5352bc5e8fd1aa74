#pragma once

#include "files/FileListingModel.h"

#include <QList>
#include <QString>

class QDateTime;
class QTableView;

// The file browser's table of one folder's entries: how a listing fills it and how its
// rows are read back. The table's model is the record of what is listed; the browser
// asks it.
class FileListingTable
{
public:
    using Column = FileListingModel::Column;

    // Gives the view a listing model of its own, owned by the view. Without a view there
    // is no table until one is assigned.
    explicit FileListingTable(QTableView* view);

    // The entry's date and time as listed, in local time; invalid parts stay invalid.
    static QDateTime modifiedTime(const Menu::FileInfoData_FileInfo& info);

    // Replaces the rows by the listing's entries, sorted as the header shows.
    void fill(const Menu::FileInfoData& data);
    // Gives every row the icon of its kind again (the theme's icons change with it).
    void refreshIcons() { m_model->refreshIcons(); }

    int rowCount() const { return m_model->rowCount(); }
    QString name(int row) const { return m_model->name(row); }
    qint64 size(int row) const { return m_model->size(row); }
    bool isFolder(int row) const { return m_model->isFolder(row); }
    bool isFile(int row) const { return m_model->isFile(row); }
    // The view's current row, or -1.
    int currentRow() const;
    // The rows with a selected cell, each once, in table order.
    QList<int> selectedRows() const;

private:
    QTableView* m_view;
    FileListingModel* m_model;
};
