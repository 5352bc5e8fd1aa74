/*
 * Counts the entries and text bytes of an envelope's lookups, tables and lists in its serialized
 * form, so that one past its bound is found without building message objects. firstOversized runs
 * four measures in a fixed order and returns the first refusal. The three table measures turn wire
 * counts into cells and end in checkTable, while listSize compares entry counts alone. Counting
 * stops soon after a bound is passed, so such a count tells that something is too large, not by
 * how much.
 */
#include "classic/EnvelopeTables.h"

#include "classic/ApplicationConnection.h"
#include "connection/EnvelopeScan.h"
#include "uidlg.pb.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace {

// The context has to be the one given to QT_TRANSLATE_NOOP in listSize, since the words marked
// there are looked up here at run time.
QString translated(const char* text)
{
    return QCoreApplication::translate("ApplicationConnection", text);
}

// The entries at path on the wire and the bytes of their contents, counted until more
// than max entries have been seen.
struct WireList
{
    qint64 entries = 0;
    qint64 bytes = 0;
};

WireList wireList(const char* data, int size, const std::vector<int>& path, qint64 max)
{
    // The callback returns false at entry max + 1, which ends the walk with that entry included.
    // With max 3 and ten entries on the wire, entries ends at 4, enough for a caller to see the
    // bound passed, and bytes covers those four alone.
    WireList list;
    EnvelopeScan::forEachEntry(data, size, path, [&list, max](const char*, int entrySize) {
        ++list.entries;
        list.bytes += entrySize;
        return list.entries <= max;
    });
    return list;
}

QString moreThan(qint64 bound, const char* unit)
{
    return QStringLiteral("more than %1 %2").arg(bound).arg(QLatin1String(unit));
}

EnvelopeTables::Oversized checkTable(const QString& what, const QString& userWhat, qint64 cells, qint64 textBytes,
                                     const ApplicationConnection::TableBound& bound)
{
    // A value equal to its bound passes. Cells are tested first, so a table past both bounds is
    // reported by its cells.
    if (cells > bound.cells)
        return { what, userWhat, moreThan(bound.cells, "cells") };
    if (textBytes > bound.textBytes)
        return { what, userWhat, moreThan(bound.textBytes, "bytes of text") };
    return {};
}

EnvelopeTables::Oversized gridLookupSize(const char* data, int size)
{
    const int lookup = Pb::UIEnvelope::kGridLookupFieldNumber;
    const qint64 max = ApplicationConnection::MaxGridLookup.cells;
    const WireList rows = wireList(data, size, { lookup, Pb::GridLookup::kRowFieldNumber }, max);
    // A row's bytes already take in the items nested in it. That is why items.bytes stays out of
    // the sum below: it would count the same text twice.
    const WireList items = wireList(
        data, size, { lookup, Pb::GridLookup::kRowFieldNumber, Pb::GridLookup::GridRow::kItemFieldNumber }, max);
    const WireList columns = wireList(data, size, { lookup, Pb::GridLookup::kColumnFieldNumber }, max);
    const WireList headers = wireList(data, size, { lookup, Pb::GridLookup::kHeaderFieldNumber }, max);
    // Without column entries the first row gives the columns.
    qint64 columnCount = columns.entries;
    if (columnCount == 0) {
        EnvelopeScan::forEachEntry(
            data, size, { lookup, Pb::GridLookup::kRowFieldNumber }, [&columnCount, max](const char* row, int rowSize) {
                // The count is negative once the row holds more than max items; the cell count
                // below turns that into max + 1, which is refused.
                columnCount
                    = EnvelopeScan::countEntries(row, rowSize, { { Pb::GridLookup::GridRow::kItemFieldNumber } }, max);
                return false;
            });
    }
    // Every entry is an object of its own once parsed, and every row at least one cell.
    const qint64 entries = qMax(qMax(rows.entries, items.entries), qMax(columns.entries, headers.entries));
    // Taking the larger of the product and the entry counts covers rows of uneven length. Ten rows
    // whose first holds 2 items give 20 by the product, but if they hold 500 items together the
    // result is 500.
    const qint64 cells = columnCount < 0 ? max + 1 : qMax(entries, rows.entries * qMax<qint64>(columnCount, 1));
    return checkTable(QStringLiteral("grid lookup"), translated("lookup"), cells,
                      rows.bytes + columns.bytes + headers.bytes, ApplicationConnection::MaxGridLookup);
}

EnvelopeTables::Oversized tableLookupSize(const char* data, int size)
{
    const qint64 max = ApplicationConnection::MaxTableLookup.cells;
    qint64 rows = 0;
    qint64 bytes = 0;
    qint64 columns = 1;
    EnvelopeScan::forEachEntry(data, size,
                               { Pb::UIEnvelope::kTableLookupFieldNumber, Pb::TableLookup::kItemFieldNumber },
                               [&](const char* item, int itemSize) {
                                   // A row's columns are its tab-separated parts without trailing tabs; the first
                                   // row's count loses only one trailing tab.
                                   int end = itemSize;
                                   // For a first row of a, tab, b, tab, tab, withOneTab is 4 and
                                   // end drops to 3. parts is then 2, but the first row's own
                                   // count over four bytes gives 3, so columns becomes 3. The same
                                   // text in a later row would ask for 2.
                                   const int withOneTab = end > 0 && item[end - 1] == '\t' ? end - 1 : end;
                                   while (end > 0 && item[end - 1] == '\t')
                                       --end;
                                   const qint64 parts = 1 + std::count(item, item + end, '\t');
                                   columns = qMax(columns, parts);
                                   if (rows == 0)
                                       columns = qMax<qint64>(columns, 1 + std::count(item, item + withOneTab, '\t'));
                                   ++rows;
                                   bytes += itemSize;
                                   // Ends the walk once rows or bytes alone pass their bound. The
                                   // product with columns is tested after the walk, as a later row
                                   // can still widen the table and so raise the cells of the rows
                                   // before it.
                                   return rows <= max && bytes <= ApplicationConnection::MaxTableLookup.textBytes;
                               });
    return checkTable(QStringLiteral("table lookup"), translated("list"), rows * columns, bytes,
                      ApplicationConnection::MaxTableLookup);
}

EnvelopeTables::Oversized idSecTableSize(const char* data, int size)
{
    const int idSec = Pb::UIEnvelope::kIdSecFieldNumber;
    const int person = Pb::IdSec::kPermittedPersonFieldNumber;
    const int category = Pb::IdSec::PermittedPerson::kCategoryFieldNumber;
    const qint64 max = ApplicationConnection::MaxIdSecTable.cells;
    // The bytes of a person span the categories and permissions nested in it, so persons.bytes
    // stands for the text of all three levels.
    const WireList persons = wireList(data, size, { idSec, person }, max);
    const WireList categories = wireList(data, size, { idSec, person, category }, max);
    const WireList permissions = wireList(
        data, size, { idSec, person, category, Pb::IdSec::PermittedPerson::PermitCategory::kPermissionFieldNumber },
        max);
    // A row per category, or one for a person without any, of three columns.
    const qint64 cells = qMax(permissions.entries, (persons.entries + categories.entries) * 3);
    // Persons with categories are counted beside their categories, so the estimate errs to the
    // high side: 2 persons with 3 categories each give (2 + 6) * 3 = 24 cells for 6 rows of 3.
    return checkTable(QStringLiteral("identity table"), translated("table of permissions"), cells, persons.bytes,
                      ApplicationConnection::MaxIdSecTable);
}

EnvelopeTables::Oversized listSize(const char* data, int size)
{
    struct List
    {
        const char* what;
        const char* userWhat;
        std::vector<int> path;
    };
    const List lists[] = {
        { "ring menu",
          QT_TRANSLATE_NOOP("ApplicationConnection", "menu"),
          { Pb::UIEnvelope::kScreenMenuFieldNumber, Pb::ScreenMenu::kMenuItemFieldNumber } },
        { "dialog",
          QT_TRANSLATE_NOOP("ApplicationConnection", "dialog"),
          { Pb::UIEnvelope::kDialogFieldNumber, Pb::Dialog::kOptionFieldNumber } },
        { "table list",
          QT_TRANSLATE_NOOP("ApplicationConnection", "list of tables"),
          { Pb::UIEnvelope::kNavbarItemListFieldNumber, Pb::NavBarItemList::kBarItemFieldNumber } },
    };
    for (const List& list : lists) {
        // A negative count means more than MaxListEntries; exactly that many still pass. The bytes
        // of a list are not measured.
        if (EnvelopeScan::countEntries(data, size, { list.path }, ApplicationConnection::MaxListEntries) < 0)
            return { QLatin1String(list.what), translated(list.userWhat),
                     moreThan(ApplicationConnection::MaxListEntries, "entries") };
    }
    return {};
}

} // namespace

EnvelopeTables::Oversized EnvelopeTables::firstOversized(const char* data, int size)
{
    // An empty what marks a measure that found nothing, so a refusal has to fill it in. A message
    // absent from the envelope counts as zero entries and passes.
    for (Oversized (*measure)(const char*, int) : { gridLookupSize, tableLookupSize, idSecTableSize, listSize }) {
        Oversized refused = measure(data, size);
        if (!refused.what.isEmpty())
            return refused;
    }
    return {};
}
