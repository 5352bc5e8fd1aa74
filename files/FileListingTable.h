#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDateTime;
class QTableWidget;
namespace Menu {
class FileInfoData;
class FileInfoData_FileInfo;
} // namespace Menu

// The Type column's text of each listed entry kind, indexed by the listing's file type
// (device, socket, pipe, link, folder, file, unknown). The browser keeps no other record
// of a row's kind: every decision compares a row's Type text with "Folder" or "File".
extern const QStringList fileTypeNames;

// The file browser's table of one folder's entries: how a listing fills it and how its
// rows are read back. The table is the record of what is listed; the browser asks it.
class FileListingTable
{
public:
    enum Column
    {
        ColumnName = 0,
        ColumnModified = 1,
        ColumnType = 2,
        ColumnSize = 3,
        ColumnFiller = 4,
    };

    explicit FileListingTable(QTableWidget* table)
        : m_table(table)
    {
    }

    // The entry's date and time as listed, in local time; invalid parts stay invalid.
    static QDateTime modifiedTime(const Menu::FileInfoData_FileInfo& info);

    // Replaces the rows by the listing's entries, sorted as the header shows.
    void fill(const Menu::FileInfoData& data);
    // Gives every row the icon of its kind again (the theme's icons change with it).
    void refreshIcons();

    int rowCount() const;
    QString text(int row, Column column) const;
    QString name(int row) const { return text(row, ColumnName); }
    qint64 size(int row) const { return text(row, ColumnSize).toLongLong(); }
    bool isFolder(int row) const;
    bool isFile(int row) const;
    // The rows with a selected cell, each once, in table order.
    QList<int> selectedRows() const;

private:
    QTableWidget* m_table;
};
