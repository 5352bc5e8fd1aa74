#include "files/FileListingTable.h"

#include "connection/ProtocolUtil.h"
#include "menu.pb.h"

#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

#include <set>

const QStringList fileTypeNames {
    QStringLiteral("Device"), QStringLiteral("Socket"), QStringLiteral("Pipe"),    QStringLiteral("Link"),
    QStringLiteral("Folder"), QStringLiteral("File"),   QStringLiteral("Unknown"),
};

namespace {

const QString FolderIconName = QStringLiteral("theme:folder_page.svg");
const QString FileIconName = QStringLiteral("theme:file_page.svg");

const int TypeFolder = 4;
const int TypeFile = 5;

QString latin1(const std::string& text)
{
    return Protocol::fromLatin1(text);
}

// The value of the decimal digits text[from, from + count), or -1 when one is not a digit.
int digitsAt(const std::string& text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A listing holds one date and time for each entry: the listing's own fixed form
// ("MM/dd/yyyy", "HH:mm:ss") is read directly, which is many times quicker than the
// general parsers; any other text is left to them, so every text reads as before.
QDate listedDate(const std::string& text)
{
    if (text.size() == 10 && text[2] == '/' && text[5] == '/') {
        const int month = digitsAt(text, 0, 2);
        const int day = digitsAt(text, 3, 2);
        const int year = digitsAt(text, 6, 4);
        // An impossible date (02/30) is left to the general parser too.
        if (month >= 1 && day >= 1 && year >= 1 && QDate::isValid(year, month, day))
            return QDate(year, month, day);
    }
    return QDate::fromString(latin1(text), QStringLiteral("MM/dd/yyyy"));
}

QTime listedTime(const std::string& text)
{
    if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
        const int hour = digitsAt(text, 0, 2);
        const int minute = digitsAt(text, 3, 2);
        const int second = digitsAt(text, 6, 2);
        if (hour >= 0 && minute >= 0 && second >= 0 && QTime::isValid(hour, minute, second))
            return QTime(hour, minute, second);
    }
    return QTime::fromString(latin1(text), Qt::TextDate);
}

} // namespace

QDateTime FileListingTable::modifiedTime(const Menu::FileInfoData_FileInfo& info)
{
    return QDateTime(listedDate(info.date()), listedTime(info.time()), Qt::LocalTime);
}

void FileListingTable::fill(const Menu::FileInfoData& data)
{
    const QIcon folderIcon(FolderIconName);
    const QIcon fileIcon(FileIconName);
    m_table->clearContents();
    m_table->setSortingEnabled(false);
    m_table->setRowCount(data.fileinfo_size());
    for (int row = 0; row < data.fileinfo_size(); ++row) {
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(row);
        const bool isFolder = info.type() == Menu::FileInfoData_FileInfo_FileType_DIR;

        auto* name = new QTableWidgetItem(latin1(info.name()));
        name->setData(Qt::DecorationRole, isFolder ? folderIcon : fileIcon);
        m_table->setItem(row, ColumnName, name);

        auto* modified = new QTableWidgetItem;
        modified->setData(Qt::DisplayRole, modifiedTime(info));
        m_table->setItem(row, ColumnModified, modified);

        const int type = Menu::FileInfoData_FileInfo_FileType_IsValid(info.type()) ? info.type() : 0;
        m_table->setItem(row, ColumnType, new QTableWidgetItem(fileTypeNames.at(type)));

        if (!isFolder) {
            auto* size = new QTableWidgetItem;
            size->setData(Qt::DisplayRole, info.size());
            size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, ColumnSize, size);
        }
    }
    if (m_table->rowCount() > 0) {
        // Sorting on again re-sorts the rows by the header's sort indicator.
        m_table->setSortingEnabled(true);
        m_table->resizeColumnsToContents();
        m_table->horizontalHeader()->setSectionResizeMode(ColumnFiller, QHeaderView::Stretch);
    }
}

void FileListingTable::refreshIcons()
{
    // The files behind the theme icons now carry the new theme's colours.
    const QIcon folderIcon(FolderIconName);
    const QIcon fileIcon(FileIconName);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem* name = m_table->item(row, ColumnName))
            name->setData(Qt::DecorationRole, isFolder(row) ? folderIcon : fileIcon);
    }
}

int FileListingTable::rowCount() const
{
    return m_table->rowCount();
}

QString FileListingTable::text(int row, Column column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    return item ? item->text() : QString();
}

bool FileListingTable::isFolder(int row) const
{
    return text(row, ColumnType) == fileTypeNames.at(TypeFolder);
}

bool FileListingTable::isFile(int row) const
{
    return text(row, ColumnType) == fileTypeNames.at(TypeFile);
}

QList<int> FileListingTable::selectedRows() const
{
    std::set<int> rows;
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    for (const QTableWidgetItem* item : items)
        rows.insert(item->row());
    return QList<int>(rows.begin(), rows.end());
}
