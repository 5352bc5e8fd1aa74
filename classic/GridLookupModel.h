#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <string>
#include <vector>

// The rows of a grid lookup, kept as compactly as the message carried them: every cell's
// Latin-1 text in one buffer, a sort key per cell of the typed columns, a key per row.
// Texts become strings only when asked for, so a lookup of many rows costs memory in
// proportion to its bytes. Answers as a table of items did: the text, a typed sort value
// under SortRole (numbers and dates right-aligned), the row's key under Qt::UserRole of
// column 0, and the headers it was given (elsewhere a column's number); sorts by
// the typed values, stably, cells without text last.
class GridLookupModel : public QAbstractTableModel
{
public:
    enum class Kind : quint8
    {
        Text,
        Integer,
        Float,
        Date
    };

    static constexpr int SortRole = Qt::UserRole + 1;

    GridLookupModel(const QVector<Kind>& kinds, const QStringList& headers, QObject* parent = nullptr);

    void reserve(int rows, size_t textBytes);
    // One row: its key and, per column, its text or none (nullptr).
    void appendRow(int key, const std::vector<const std::string*>& cells);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool present(int cell) const { return m_present[size_t(cell)]; }
    QLatin1String text(int cell) const;
    bool lessThan(int column, int storedLeft, int storedRight) const;

    int m_columns;
    QVector<Kind> m_kinds;
    // The slot of each typed column in a row's keys; -1 for text.
    QVector<int> m_keySlot;
    int m_keysPerRow = 0;
    QStringList m_headers;

    QByteArray m_text;
    // Per cell (row by row), where its text ends in m_text; it starts where the one before ends.
    std::vector<quint32> m_ends;
    std::vector<bool> m_present;
    std::vector<double> m_keys;
    std::vector<int> m_rowKeys;
    // The stored row shown at each row.
    std::vector<int> m_order;
};
