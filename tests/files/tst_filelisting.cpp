#include "BrowserRig.h"

#include "base/StyleManager.h"
#include "files/FileListingModel.h"
#include "files/FileListingTable.h"
#include "support/TestMain.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>
#include <QTableWidget>

#include <memory>

using FileType = Menu::FileInfoData_FileInfo_FileType;

namespace {

// One listed entry in short: "name|type|date|time|size", the type a FileType number; an
// empty or missing field takes a file's, 12/31/2023's, 23:59:59's or 0.
Menu::FileInfoData listingOf(const QStringList& entries)
{
    Menu::FileInfoData data;
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        const auto field = [&fields](int index, const char* otherwise) {
            const QString value = fields.value(index);
            return value.isEmpty() ? QString::fromLatin1(otherwise) : value;
        };
        Menu::FileInfoData_FileInfo* info = data.add_fileinfo();
        const QByteArray name = fields.value(0).toLatin1();
        info->set_name(std::string(name.constData(), size_t(name.size())));
        info->set_type(FileType(field(1, "5").toInt()));
        info->set_date(field(2, "12/31/2023").toStdString());
        info->set_time(field(3, "23:59:59").toStdString());
        info->set_size(field(4, "0").toInt());
    }
    return data;
}

QStringList columnTexts(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Every cell's value and the name's decoration kind, row by row, as one text each.
QStringList rowsOf(const QAbstractItemModel* model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 5; ++column) {
            const QVariant value = model->index(row, column).data();
            cells.append(value.isValid() ? QStringLiteral("%1:%2").arg(value.typeName(), value.toString())
                                         : QStringLiteral("-"));
        }
        cells.append(QString::number(model->index(row, 3).data(Qt::TextAlignmentRole).toInt()));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The table as it was filled with one item per cell: the reference for the orders.
void fillItems(QTableWidget* table, const Menu::FileInfoData& data)
{
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(data.fileinfo_size());
    for (int row = 0; row < data.fileinfo_size(); ++row) {
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(info.name().data(), int(info.name().size()))));
        auto* modified = new QTableWidgetItem;
        modified->setData(Qt::DisplayRole, FileListingModel::modifiedTime(info));
        table->setItem(row, 1, modified);
        const int type = Menu::FileInfoData_FileInfo_FileType_IsValid(info.type()) ? info.type() : 0;
        table->setItem(row, 2, new QTableWidgetItem(fileTypeNames.at(type)));
        if (info.type() != Menu::FileInfoData_FileInfo_FileType_DIR) {
            auto* size = new QTableWidgetItem;
            size->setData(Qt::DisplayRole, info.size());
            size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, 3, size);
        }
    }
    table->setSortingEnabled(true);
}

// A shown table of the browser's kind with its listing.
struct ShownTable
{
    ShownTable()
        : listing(&view)
    {
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSortingEnabled(true);
        view.resize(600, 400);
        view.show();
    }
    QTableView view;
    FileListingTable listing;
};

} // namespace

// The listing's table on its own model: the orders of its columns, its cells, what a
// hostile listing does to it, and the most entries a listing may hold.
class TestFileListing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sortOrders_data();
    void sortOrders();
    void headerClicksSortBothWays();
    void sortsAsItemsDid();
    void hostileListing();
    void selectionFollowsTheSort();
    void headersAndCells();
    void theMostEntriesAListingHolds();
};

void TestFileListing::initTestCase()
{
    StyleManager::init();
}

void TestFileListing::sortOrders_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");

    // Names compare by their characters' codes: digits, capitals, "_", small letters, accents.
    const QStringList names {
        "b", "B", "a", QStringLiteral("\u00e9"), "e", "10", "9", "A", "_x", "Z", "ab", "a b", ""
    };
    QStringList byName { "", "10", "9", "A", "B", "Z", "_x", "a", "a b", "ab", "b", "e", QStringLiteral("\u00e9") };
    QStringList byNameDown = byName;
    std::reverse(byNameDown.begin(), byNameDown.end());
    QTest::newRow("names by case, accents and digits") << names << 0 << byName << byNameDown;

    // Sizes as numbers; folders have none and come last either way, in the order they had.
    const QStringList sizes { "ten|5|||10", "dirB|4|||0", "nine|5|||9", "hundred|3|||100", "dirA|4|||0", "two|6|||2" };
    QTest::newRow("sizes as numbers, folders last")
        << sizes << 3 << QStringList { "two", "nine", "ten", "hundred", "dirB", "dirA" }
        << QStringList { "hundred", "ten", "nine", "two", "dirB", "dirA" };

    // As text the dates would sort otherwise; a date that does not read comes first going
    // up, a time that does not read is the day's start, a day before 1970 is before it.
    const QStringList dates {
        "newest|5|01/02/2024|09:00",     "middle|5|12/31/2023|10:00:00",  "oldest|5|12/31/2023|09:59:59",
        "midnight|5|12/31/2023|x",       "undated|5|13/01/2023|10:00:00", "sixties|5|06/15/1960|12:00:00",
        "seconds|5|12/31/2023|10:00:01",
    };
    QTest::newRow("dates and times") << dates << 1 << QStringList { "undated", "sixties", "midnight", "oldest",
                                                                    "middle",  "seconds", "newest" }
                                     << QStringList { "newest",   "seconds", "middle", "oldest",
                                                      "midnight", "sixties", "undated" };

    // Types by their text.
    const QStringList types { "u|6", "s|1", "f|5", "d|4", "l|3", "p|2", "v|0", "w|0" };
    QTest::newRow("types by their text") << types << 2 << QStringList { "v", "w", "f", "d", "l", "p", "s", "u" }
                                         << QStringList { "u", "s", "p", "l", "d", "f", "v", "w" };
    // Ties keep the listing's order in both directions.
    const QStringList twins { "b|5|||1", "a|5|||2", "b|5|||3", "a|5|||4" };
    QTest::newRow("equal names keep their order")
        << twins << 0 << QStringList { "a", "a", "b", "b" } << QStringList { "b", "b", "a", "a" };
    // The filler column has no values: nothing moves.
    QTest::newRow("the empty column") << twins << 4 << QStringList { "b", "a", "b", "a" }
                                      << QStringList { "b", "a", "b", "a" };
}

void TestFileListing::sortOrders()
{
    QFETCH(QStringList, entries);
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    const Menu::FileInfoData data = listingOf(entries);
    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        // Each order from the listing's own, as a new listing sorts.
        ShownTable shown;
        shown.view.sortByColumn(column, order);
        shown.listing.fill(data);
        const QStringList expected = order == Qt::AscendingOrder ? ascending : descending;
        QCOMPARE(columnTexts(shown.view.model(), 0), expected);
        // The browser reads the names the rows show, one-byte accented letters included.
        for (int row = 0; row < shown.listing.rowCount(); ++row)
            QCOMPARE(shown.listing.name(row), expected.at(row));
    }
}

void TestFileListing::headerClicksSortBothWays()
{
    ShownTable shown;
    shown.view.sortByColumn(0, Qt::AscendingOrder);
    shown.listing.fill(listingOf({ "b|5|||30", "c|5|||10", "a|5|||20" }));
    QCOMPARE(columnTexts(shown.view.model(), 0), (QStringList { "a", "b", "c" }));
    QHeaderView* header = shown.view.horizontalHeader();
    const auto clickSection = [header](int section) {
        const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    };
    clickSection(3);
    QCOMPARE(header->sortIndicatorSection(), 3);
    const Qt::SortOrder first = header->sortIndicatorOrder();
    const QStringList up { "c", "a", "b" };
    QStringList down = up;
    std::reverse(down.begin(), down.end());
    QCOMPARE(columnTexts(shown.view.model(), 0), first == Qt::AscendingOrder ? up : down);
    clickSection(3);
    QVERIFY(header->sortIndicatorOrder() != first);
    QCOMPARE(columnTexts(shown.view.model(), 0), first == Qt::AscendingOrder ? down : up);
}

void TestFileListing::sortsAsItemsDid()
{
    // Many ties and duplicates: after every sort, the rows stand where sorting one item per
    // cell left them, ties broken by the order before. The times avoid the night hours in
    // which clocks change, where the items compared the instants and the rows the clock.
    QRandomGenerator random(40);
    QStringList entries;
    const QStringList stems { "a", "A", "b", QStringLiteral("\u00e9"), "", "10", "9" };
    for (int i = 0; i < 400; ++i) {
        const QString date = random.bounded(8) == 0 ? QStringLiteral("02/30/2023")
                                                    : QStringLiteral("%1/%2/%3")
                                                          .arg(1 + random.bounded(2), 2, 10, QLatin1Char('0'))
                                                          .arg(1 + random.bounded(3), 2, 10, QLatin1Char('0'))
                                                          .arg(1969 + random.bounded(3));
        const QString time = random.bounded(8) == 0 ? QString()
                                                    : QStringLiteral("%1:%2:00")
                                                          .arg(5 + random.bounded(3), 2, 10, QLatin1Char('0'))
                                                          .arg(random.bounded(2) * 30, 2, 10, QLatin1Char('0'));
        entries.append(QStringLiteral("%1%2|%3|%4|%5|%6")
                           .arg(stems.at(int(random.bounded(quint32(stems.size())))),
                                stems.at(int(random.bounded(quint32(stems.size())))))
                           .arg(random.bounded(7))
                           .arg(date, time)
                           .arg(int(random.bounded(5)) - 1));
    }
    const Menu::FileInfoData data = listingOf(entries);
    QTableWidget items(0, 5);
    ShownTable shown;
    for (QTableView* view : { static_cast<QTableView*>(&items), &shown.view })
        view->sortByColumn(2, Qt::DescendingOrder);
    fillItems(&items, data);
    shown.listing.fill(data);
    QCOMPARE(rowsOf(shown.view.model()), rowsOf(items.model()));
    for (int step = 0; step < 24; ++step) {
        const int column = int(random.bounded(5));
        const Qt::SortOrder order = random.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder;
        items.sortByColumn(column, order);
        shown.view.sortByColumn(column, order);
        QVERIFY2(rowsOf(shown.view.model()) == rowsOf(items.model()),
                 qPrintable(QStringLiteral("step %1: column %2, order %3").arg(step).arg(column).arg(order)));
    }
}

void TestFileListing::hostileListing()
{
    // Empty, very long, duplicate and odd names, a type out of range, a negative size.
    const std::string longName(100000, 'L');
    const std::string withNul("a\0b", 3);
    Menu::FileInfoData data;
    const std::vector<std::string> names { "", "dup", longName, "dup", withNul, "\xff\x80", "" };
    for (size_t i = 0; i < names.size(); ++i) {
        Menu::FileInfoData_FileInfo* info = data.add_fileinfo();
        info->set_name(names[i]);
        info->set_type(Menu::FileInfoData_FileInfo_FileType_FILE);
        info->set_size(i == 5 ? -5 : int(i));
        if (i == 2) {
            // Type 99 on the wire, which no type is: the entry is read without one.
            info->clear_type();
            info->ParseFromString(info->SerializeAsString() + std::string("\x08\x63", 2));
        }
    }
    ShownTable shown;
    shown.view.sortByColumn(0, Qt::AscendingOrder);
    shown.listing.fill(data);
    QCOMPARE(shown.listing.rowCount(), 7);
    QStringList expected;
    for (const std::string& name : names)
        expected.append(QString::fromLatin1(name.data(), int(name.size())));
    std::sort(expected.begin(), expected.end());
    QStringList read;
    for (int row = 0; row < shown.listing.rowCount(); ++row)
        read.append(shown.listing.name(row));
    QCOMPARE(read, expected);
    QCOMPARE(columnTexts(shown.view.model(), 0), expected);
    const int longRow = int(expected.indexOf(QString::fromLatin1(longName.data(), int(longName.size()))));
    QCOMPARE(shown.listing.name(longRow).size(), 100000);
    QCOMPARE(shown.view.model()->index(longRow, 2).data().toString(), QStringLiteral("Device"));
    QVERIFY(!shown.listing.isFile(longRow) && !shown.listing.isFolder(longRow));

    // Both duplicates are rows of their own, selected and read as two.
    const int firstDup = int(expected.indexOf(QStringLiteral("dup")));
    shown.view.selectionModel()->select(shown.view.model()->index(firstDup, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shown.view.selectionModel()->select(shown.view.model()->index(firstDup + 1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(shown.listing.selectedRows(), (QList<int> { firstDup, firstDup + 1 }));
    QCOMPARE(shown.listing.size(firstDup) + shown.listing.size(firstDup + 1), qint64(1 + 3));
    // The size sort takes the negative size first; the painted table survives it all.
    shown.view.sortByColumn(3, Qt::AscendingOrder);
    QCOMPARE(shown.listing.size(0), qint64(-5));
    QVERIFY(!shown.view.grab().isNull());
}

void TestFileListing::selectionFollowsTheSort()
{
    ShownTable shown;
    shown.view.sortByColumn(0, Qt::AscendingOrder);
    QStringList entries;
    for (int i = 0; i < 1000; ++i)
        entries.append(QStringLiteral("n%1|5|||%2").arg(i, 4, 10, QLatin1Char('0')).arg(1000 - i));
    shown.listing.fill(listingOf(entries));
    shown.view.selectionModel()->setCurrentIndex(shown.view.model()->index(10, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shown.view.selectionModel()->select(shown.view.model()->index(20, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Sorted the other way round by size, the same files stay selected and current.
    shown.view.sortByColumn(3, Qt::AscendingOrder);
    QCOMPARE(shown.listing.selectedRows(), (QList<int> { 979, 989 }));
    QCOMPARE(shown.listing.currentRow(), 989);
    QCOMPARE(shown.listing.name(989), QStringLiteral("n0010"));
    QCOMPARE(shown.listing.name(979), QStringLiteral("n0020"));

    // Every row selected is every row once.
    shown.view.selectAll();
    const QList<int> all = shown.listing.selectedRows();
    QCOMPARE(all.size(), 1000);
    QCOMPARE(all.first(), 0);
    QCOMPARE(all.last(), 999);
    // A new listing starts with nothing selected.
    shown.listing.fill(listingOf(entries));
    QVERIFY(shown.listing.selectedRows().isEmpty());
    QCOMPARE(shown.listing.currentRow(), -1);
}

void TestFileListing::headersAndCells()
{
    ShownTable shown;
    shown.listing.fill(listingOf({ "docs|4|02/29/2024|08:30:00|7", "notes.txt|5|02/29/2024|08:30|1234" }));
    const QAbstractItemModel* model = shown.view.model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers.append(model->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList { "Name", "Modified", "Type", "Size     ", "" }));
    // The last column stretches over the rest of the width.
    QCOMPARE(shown.view.horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);
    // No cell can be edited.
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    const int docs = shown.listing.isFolder(0) ? 0 : 1;
    QCOMPARE(shown.listing.size(docs), qint64(0));
    QCOMPARE(shown.listing.size(1 - docs), qint64(1234));
    QCOMPARE(model->index(docs, 1).data().toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30), Qt::LocalTime));
    QCOMPARE(model->index(1 - docs, 1).data().toDateTime(), model->index(docs, 1).data().toDateTime());
    QCOMPARE(model->index(docs, 2).data().toString(), QStringLiteral("Folder"));
    QCOMPARE(model->index(1 - docs, 2).data().toString(), QStringLiteral("File"));
}

void TestFileListing::theMostEntriesAListingHolds()
{
    // Through the connection: the most entries a listing may hold are all shown, one more
    // and the listing is refused, the folder shown before staying.
    BrowserRig rig;
    rig.server->addFile(QStringLiteral("/small/only.txt"), "o");
    for (const int count : { int(MainConnection::MaxListing), int(MainConnection::MaxListing) + 1 }) {
        const QString folder = QStringLiteral("/f%1").arg(count);
        rig.server->addDirectory(folder);
        Menu::FileInfoData_FileInfo entry;
        entry.set_type(Menu::FileInfoData_FileInfo_FileType_FILE);
        entry.set_date("01/02/2024");
        entry.set_time("10:00:00");
        for (int i = 0; i < count; ++i) {
            entry.set_name("e" + std::to_string(i));
            entry.set_size(i);
            rig.server->addRawEntry(folder, entry);
        }
    }
    QVERIFY(rig.logIn());
    QVERIFY(rig.openBrowser());
    rig.doubleClick(QStringLiteral("f250000"));
    QVERIFY(QTest::qWaitFor([&] { return rig.rowCount() == int(MainConnection::MaxListing); }, 60000));
    QCOMPARE(rig.path(), QStringLiteral("/f250000"));
    rig.button("buttonBack")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.path() == QStringLiteral("/") && rig.rowOf("small") >= 0; }, 60000));

    rig.doubleClick(QStringLiteral("f250001"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.failureBoxes().size(), 1, 60000);
    QMessageBox* box = rig.failureBoxes().at(0);
    QCOMPARE(box->text(), QStringLiteral("Could not access directory '/f250001'"));
    QCOMPARE(box->informativeText(),
             QStringLiteral("The listing holds more than 250000 entries, more than the client shows."));
    QVERIFY(rig.waitForListing("/", { "f250000", "f250001", "small" }));
}

VU_TEST_MAIN(TestFileListing)
#include "tst_filelisting.moc"
