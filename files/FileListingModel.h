#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <limits>
#include <string>
#include <vector>

class QDateTime;
namespace Menu {
class FileInfoData;
class FileInfoData_FileInfo;
} // namespace Menu

// The Type column's text of each listed entry kind, indexed by the listing's file type
// (device, socket, pipe, link, folder, file, unknown). The browser keeps no other record
// of a row's kind: every decision compares a row's Type with "Folder" or "File".
extern const QStringList fileTypeNames;

// One folder's entries as the file browser's table shows them. A listing may hold a
// quarter of a million entries, so a row is a few numbers and its name's bytes in one
// block shared by all rows; the cells' values are made when the view asks for them.
// Sorting orders the rows by keys taken once from the listing, in the orders the cells'
// values have: names by their characters' codes (case and accents as they are), the
// modification time by its date and time, the type by its text, the size as a number;
// folders, which have no size, come after the rest in either order. The sort is stable:
// rows that tie keep the order they had.
class FileListingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColumnName = 0,
        ColumnModified = 1,
        ColumnType = 2,
        ColumnSize = 3,
        ColumnFiller = 4,
        ColumnCount = 5,
    };

    explicit FileListingModel(QObject* parent = nullptr);

    // The entry's date and time as listed, in local time; invalid parts stay invalid.
    static QDateTime modifiedTime(const Menu::FileInfoData_FileInfo& info);
    // The same as a number that orders as the listed times do, without the time zone's
    // rules, which are slow to ask a hundred thousand times: the milliseconds of local
    // clock time from the epoch. An entry whose date does not read has the least number.
    static qint64 modifiedKey(const Menu::FileInfoData_FileInfo& info);

    // Replaces the rows by the listing's entries, in the listing's order.
    void setListing(const Menu::FileInfoData& data);
    // Makes the two icons anew (the theme's icons change with it) and shows them.
    void refreshIcons();

    QString name(int row) const;
    // The size of a row that has one; a folder's counts as 0.
    qint64 size(int row) const;
    // The row's Type text.
    const QString& typeName(int row) const;
    bool isFolder(int row) const;
    bool isFile(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row
    {
        // Milliseconds of local wall-clock time from the epoch, or NoTime.
        qint64 modified;
        quint32 nameOffset;
        quint32 nameLength;
        qint32 size;
        quint8 type;
    };
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    bool nameLess(const Row& a, const Row& b) const;

    std::vector<Row> m_rows;
    // Every row's name, Latin-1 as listed, one after the other.
    std::string m_names;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};
