/*
 * Stores the lookup in flat arrays instead of one object per cell: all text in one buffer with end
 * offsets, numeric sort keys, and one key per row. Stored rows stay where they were appended;
 * m_order maps each shown row to its stored row, and sorting rearranges only that. A cell's number
 * is stored row * m_columns + column. Fill the model before a view uses it, since appendRow emits
 * no row signals.
 */
#include "classic/GridLookupModel.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// The lookup's dates: MM/dd/yyyy exactly; anything else is no date.
QDate lookupDate(const std::string& text)
{
    // The length is tested first, which makes the fixed positions used below valid.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return QDate();
    int parts[3] = { 0, 0, 0 };
    const int starts[3] = { 0, 3, 6 };
    const int lengths[3] = { 2, 2, 4 };
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text[size_t(starts[p] + i)];
            if (c < '0' || c > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    // QDate checks the ranges: 02/30/2024 passes the digit test but gives an invalid date.
    return QDate(parts[2], parts[0], parts[1]);
}

// One double holds each kind without loss: an int, a float and the day number of a four-digit year
// all fit exactly. Text that does not parse as a number gives 0 and sorts as 0.
double sortKey(GridLookupModel::Kind kind, const std::string& text)
{
    // A fixed locale keeps the result independent of the user's settings; "1,234" reads as 1234.
    static const QLocale english(QLocale::English);
    switch (kind) {
    case GridLookupModel::Kind::Integer:
        return english.toInt(QString::fromLatin1(text.data(), int(text.size())));
    case GridLookupModel::Kind::Float:
        return english.toFloat(QString::fromLatin1(text.data(), int(text.size())));
    case GridLookupModel::Kind::Date:
        // An invalid date yields the lowest qint64, so it sorts before real dates and turns back
        // into an invalid date in data.
        return double(lookupDate(text).toJulianDay());
    case GridLookupModel::Kind::Text:
        break;
    }
    return 0;
}

} // namespace

GridLookupModel::GridLookupModel(const QVector<Kind>& kinds, const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(kinds.size())
    , m_kinds(kinds)
    , m_keySlot(kinds.size(), -1)
    , m_headers(headers)
{
    // Only columns that are not text take a key slot. Text, Integer, Date gives slots -1, 0, 1 and
    // two keys per row.
    for (int c = 0; c < m_columns; ++c) {
        if (m_kinds.at(c) != Kind::Text)
            m_keySlot[c] = m_keysPerRow++;
    }
}

void GridLookupModel::reserve(int rows, size_t textBytes)
{
    const size_t cells = size_t(rows) * size_t(m_columns);
    // The buffer's size is an int, so a larger total is capped; reserving only saves regrowth.
    m_text.reserve(int(qMin<size_t>(textBytes, size_t(std::numeric_limits<int>::max()))));
    m_ends.reserve(cells);
    m_present.reserve(cells);
    m_keys.reserve(size_t(rows) * size_t(m_keysPerRow));
    m_rowKeys.reserve(size_t(rows));
    m_order.reserve(size_t(rows));
}

// Null or missing trailing cells count as absent. The bytes are copied, so the strings need not
// outlive the call.
void GridLookupModel::appendRow(int key, const std::vector<const std::string*>& cells)
{
    for (int c = 0; c < m_columns; ++c) {
        const std::string* cell = size_t(c) < cells.size() ? cells[size_t(c)] : nullptr;
        if (cell)
            m_text.append(cell->data(), int(cell->size()));
        // Pushed for absent cells too, so that cell numbers stay regular: "ab", null, "c" gives
        // the ends 2, 2, 3.
        m_ends.push_back(quint32(m_text.size()));
        m_present.push_back(cell != nullptr);
        // The 0 for an absent cell only fills its slot; data and sort test presence before they
        // read a key.
        if (m_keySlot.at(c) >= 0)
            m_keys.push_back(cell ? sortKey(m_kinds.at(c), *cell) : 0);
    }
    // Must come before the row key is pushed, as the size is then still the new row's number.
    m_order.push_back(int(m_rowKeys.size()));
    m_rowKeys.push_back(key);
}

int GridLookupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rowKeys.size());
}

int GridLookupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

// Returns a view into m_text without a copy, so it must not be kept across an append.
QLatin1String GridLookupModel::text(int cell) const
{
    const quint32 start = cell == 0 ? 0 : m_ends[size_t(cell - 1)];
    return QLatin1String(m_text.constData() + start, int(m_ends[size_t(cell)] - start));
}

QVariant GridLookupModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int stored = m_order[size_t(index.row())];
    const int column = index.column();
    // Answered before the presence test, since the row key does not depend on column 0 having
    // text.
    if (role == Qt::UserRole)
        return column == 0 ? QVariant(m_rowKeys[size_t(stored)]) : QVariant();
    const int cell = stored * m_columns + column;
    if (!present(cell))
        return QVariant();
    const Kind kind = m_kinds.at(column);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString(text(cell));
    // Gives the value back in its column's type, so that code comparing these variants orders
    // numbers and dates by value, not as text.
    case SortRole: {
        if (kind == Kind::Text)
            return QString(text(cell));
        const double key = m_keys[size_t(stored * m_keysPerRow + m_keySlot.at(column))];
        if (kind == Kind::Integer)
            return int(key);
        if (kind == Kind::Float)
            return float(key);
        return QDate::fromJulianDay(qint64(key));
    }
    case Qt::TextAlignmentRole:
        return kind == Kind::Text ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant GridLookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headers beyond the columns are ignored, and a column without one falls back to the base
    // class's section number.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0
        && section < m_headers.size() && section < m_columns)
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Takes stored rows, not shown ones, and both cells must be present. Text compares by unsigned
// bytes, so "Z" comes before "a", and a prefix comes first: "ab" before "abc".
bool GridLookupModel::lessThan(int column, int storedLeft, int storedRight) const
{
    if (m_kinds.at(column) == Kind::Text) {
        const QLatin1String left = text(storedLeft * m_columns + column);
        const QLatin1String right = text(storedRight * m_columns + column);
        const int common = qMin(left.size(), right.size());
        const int compared = std::memcmp(left.data(), right.data(), size_t(common));
        return compared < 0 || (compared == 0 && left.size() < right.size());
    }
    const int slot = m_keySlot.at(column);
    return m_keys[size_t(storedLeft * m_keysPerRow + slot)] < m_keys[size_t(storedRight * m_keysPerRow + slot)];
}

void GridLookupModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still refer to the old shown rows, so the old order is needed to find
    // their stored rows.
    const std::vector<int> before = m_order;
    // Rows without a cell in this column go last in either direction, keeping their order among
    // themselves.
    const auto withText = std::stable_partition(
        m_order.begin(), m_order.end(), [this, column](int stored) { return present(stored * m_columns + column); });
    if (order == Qt::AscendingOrder) {
        std::stable_sort(m_order.begin(), withText,
                         [this, column](int left, int right) { return lessThan(column, left, right); });
    } else {
        // Swapping the arguments, rather than reversing the result, leaves equal rows in their
        // previous order.
        std::stable_sort(m_order.begin(), withText,
                         [this, column](int left, int right) { return lessThan(column, right, left); });
    }
    // The inverse of m_order: 2, 0, 1 gives 1, 2, 0. An index on stored row 0 thus moves to shown
    // row 1.
    std::vector<int> shownAt(m_order.size());
    for (size_t row = 0; row < m_order.size(); ++row)
        shownAt[size_t(m_order[row])] = int(row);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        moved.append(this->index(shownAt[size_t(before[size_t(index.row())])], index.column()));
    // Done before layoutChanged, so selections and current items already point at their rows when
    // views react.
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
