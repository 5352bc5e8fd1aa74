#include "files/FileListingModel.h"

#include "menu.pb.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

const QStringList fileTypeNames {
    QStringLiteral("Device"), QStringLiteral("Socket"), QStringLiteral("Pipe"),    QStringLiteral("Link"),
    QStringLiteral("Folder"), QStringLiteral("File"),   QStringLiteral("Unknown"),
};

namespace {

const QString FolderIconName = QStringLiteral("theme:folder_page.svg");
const QString FileIconName = QStringLiteral("theme:file_page.svg");

const int TypeFolder = 4;
const int TypeFile = 5;

constexpr qint64 MSecsPerDay = 86400000;
constexpr qint64 JulianDayOfEpoch = 2440588;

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
    return QDate::fromString(QString::fromLatin1(text.data(), int(text.size())), QStringLiteral("MM/dd/yyyy"));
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
    return QTime::fromString(QString::fromLatin1(text.data(), int(text.size())), Qt::TextDate);
}

// Each type's place when the Type column is sorted: the order of the type names.
std::array<int, 7> typeRanks()
{
    std::array<int, 7> types;
    std::iota(types.begin(), types.end(), 0);
    std::stable_sort(types.begin(), types.end(),
                     [](int a, int b) { return fileTypeNames.at(a) < fileTypeNames.at(b); });
    std::array<int, 7> ranks;
    for (int place = 0; place < 7; ++place)
        ranks[size_t(types[size_t(place)])] = place;
    return ranks;
}

} // namespace

FileListingModel::FileListingModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QDateTime FileListingModel::modifiedTime(const Menu::FileInfoData_FileInfo& info)
{
    return QDateTime(listedDate(info.date()), listedTime(info.time()), Qt::LocalTime);
}

qint64 FileListingModel::modifiedKey(const Menu::FileInfoData_FileInfo& info)
{
    // As a date-time: without a date it is invalid, and without a time it is the day's start.
    // The listing's years have at most four digits, so the milliseconds fit.
    const QDate date = listedDate(info.date());
    if (!date.isValid())
        return NoTime;
    const QTime time = listedTime(info.time());
    return (date.toJulianDay() - JulianDayOfEpoch) * MSecsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

void FileListingModel::setListing(const Menu::FileInfoData& data)
{
    beginResetModel();
    m_folderIcon = QIcon(FolderIconName);
    m_fileIcon = QIcon(FileIconName);
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_names.clear();
    m_names.shrink_to_fit();

    const int count = data.fileinfo_size();
    size_t nameBytes = 0;
    for (int i = 0; i < count; ++i)
        nameBytes += data.fileinfo(i).name().size();
    // A listing is one protocol message, under 2 GiB: every offset fits.
    m_names.reserve(nameBytes);
    m_rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(i);
        const int type = Menu::FileInfoData_FileInfo_FileType_IsValid(info.type()) ? info.type() : 0;
        m_rows.push_back(
            Row { modifiedKey(info), quint32(m_names.size()), quint32(info.name().size()), info.size(), quint8(type) });
        m_names += info.name();
    }
    endResetModel();
}

void FileListingModel::refreshIcons()
{
    // The files behind the theme icons now carry the new theme's colours.
    m_folderIcon = QIcon(FolderIconName);
    m_fileIcon = QIcon(FileIconName);
    if (!m_rows.empty())
        emit dataChanged(index(0, ColumnName), index(rowCount() - 1, ColumnName), { Qt::DecorationRole });
}

QString FileListingModel::name(int row) const
{
    const Row& entry = m_rows.at(size_t(row));
    return QString::fromLatin1(m_names.data() + entry.nameOffset, int(entry.nameLength));
}

qint64 FileListingModel::size(int row) const
{
    return isFolder(row) ? 0 : m_rows.at(size_t(row)).size;
}

const QString& FileListingModel::typeName(int row) const
{
    return fileTypeNames.at(m_rows.at(size_t(row)).type);
}

bool FileListingModel::isFolder(int row) const
{
    return typeName(row) == fileTypeNames.at(TypeFolder);
}

bool FileListingModel::isFile(int row) const
{
    return typeName(row) == fileTypeNames.at(TypeFile);
}

int FileListingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const Row& entry = m_rows[size_t(row)];
    switch (index.column()) {
    case ColumnName:
        if (role == Qt::DisplayRole)
            return name(row);
        if (role == Qt::DecorationRole)
            return isFolder(row) ? m_folderIcon : m_fileIcon;
        break;
    case ColumnModified:
        if (role == Qt::DisplayRole) {
            if (entry.modified == NoTime)
                return QDateTime();
            // Floor division: a day before the epoch has a negative count.
            const qint64 days = entry.modified / MSecsPerDay - (entry.modified % MSecsPerDay < 0 ? 1 : 0);
            const int msecs = int(entry.modified - days * MSecsPerDay);
            return QDateTime(QDate::fromJulianDay(days + JulianDayOfEpoch), QTime::fromMSecsSinceStartOfDay(msecs),
                             Qt::LocalTime);
        }
        break;
    case ColumnType:
        if (role == Qt::DisplayRole)
            return typeName(row);
        break;
    case ColumnSize:
        if (isFolder(row))
            break;
        if (role == Qt::DisplayRole)
            return entry.size;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant FileListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnName:
        return QCoreApplication::translate("FileBrowser", "Name");
    case ColumnModified:
        return QCoreApplication::translate("FileBrowser", "Modified");
    case ColumnType:
        return QCoreApplication::translate("FileBrowser", "Type");
    case ColumnSize:
        return QCoreApplication::translate("FileBrowser", "Size     ");
    case ColumnFiller:
        return QString();
    default:
        return QVariant();
    }
}

Qt::ItemFlags FileListingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool FileListingModel::nameLess(const Row& a, const Row& b) const
{
    // Latin-1 bytes in the order of their character codes, as the names compare as text.
    const int common = std::memcmp(m_names.data() + a.nameOffset, m_names.data() + b.nameOffset,
                                   std::min(a.nameLength, b.nameLength));
    return common != 0 ? common < 0 : a.nameLength < b.nameLength;
}

void FileListingModel::sort(int column, Qt::SortOrder order)
{
    // The filler column has no values: nothing moves.
    if (column < 0 || column >= ColumnFiller || m_rows.empty())
        return;

    std::vector<int> sorted(m_rows.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // Rows without a value (a folder's size) follow the others in their present order.
    auto valued = sorted.end();
    if (column == ColumnSize)
        valued = std::stable_partition(sorted.begin(), sorted.end(), [this](int row) { return !isFolder(row); });

    const auto sortBy = [&](auto less) {
        const auto rowLess = [&](int a, int b) { return less(m_rows[size_t(a)], m_rows[size_t(b)]); };
        if (order == Qt::AscendingOrder)
            std::stable_sort(sorted.begin(), valued, rowLess);
        else
            std::stable_sort(sorted.begin(), valued, [&](int a, int b) { return rowLess(b, a); });
    };
    switch (column) {
    case ColumnName:
        sortBy([this](const Row& a, const Row& b) { return nameLess(a, b); });
        break;
    case ColumnModified:
        // NoTime is the least key: an invalid time sorts before every valid one.
        sortBy([](const Row& a, const Row& b) { return a.modified < b.modified; });
        break;
    case ColumnType: {
        static const std::array<int, 7> ranks = typeRanks();
        sortBy([](const Row& a, const Row& b) { return ranks[a.type] < ranks[b.type]; });
        break;
    }
    case ColumnSize:
        sortBy([](const Row& a, const Row& b) { return a.size < b.size; });
        break;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t place = 0; place < sorted.size(); ++place) {
        rows.push_back(m_rows[size_t(sorted[place])]);
        newRowOf[size_t(sorted[place])] = int(place);
    }
    m_rows.swap(rows);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid() ? this->index(newRowOf[size_t(index.row())], index.column()) : index);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
