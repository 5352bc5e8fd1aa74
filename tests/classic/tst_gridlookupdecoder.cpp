/*
 * Hand-built lookup messages are serialized, parsed again and given to GridLookupDecoder::decode,
 * and the returned model, title and hidden columns are checked. lookup() makes the message,
 * decodeBytes() sends it through the bytes, and gridForm() supplies a form when column order and
 * headers should come from one. In the model the display role carries the text, role 257 the typed
 * value and Qt::UserRole the key of the row. The model belongs to the caller, so each test holds
 * it in a QScopedPointer or deletes it.
 */
#include "classic/GridLookupDecoder.h"

#include "FormDescription.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QDate>
#include <QScopedPointer>
#include <QAbstractItemModel>
#include <QtTest>

using vutest::LogCapture;

namespace {

// One column entry as a test writes it down. The header is kept as a bare pointer, so it has to
// outlive the call; string literals do.
struct Column
{
    const char* header;
    Pb::DisplayType type;
    bool hidden;
};

// Each row pairs its key with its items. The item count is not compared with the column count, so
// a test can send rows that are too short, too long or empty.
Pb::GridLookup lookup(const QList<Column>& columns, const QList<QPair<int, QStringList>>& rows)
{
    Pb::GridLookup message;
    for (const Column& column : columns) {
        auto* added = message.add_column();
        added->set_header(column.header);
        added->set_type(column.type);
        // A visible column leaves is_hidden unset instead of sending false, so the decoder has to
        // cope with the absent field.
        if (column.hidden)
            added->set_is_hidden(true);
    }
    for (const auto& row : rows) {
        auto* added = message.add_row();
        added->set_index(row.first);
        for (const QString& item : row.second)
            added->add_item(item.toStdString());
    }
    return message;
}

// Through the wire format, as the session receives it.
GridLookupDecoder::Result decodeBytes(const Pb::GridLookup& message)
{
    // Parsing into a second message means the decoder sees only what survives serialization, not
    // the object the test filled in.
    Pb::GridLookup received;
    if (!received.ParseFromString(message.SerializeAsString()))
        return {};
    return GridLookupDecoder::decode(received);
}

// A form whose fields "amount", "code" and "name" sit in grid columns 5, 2 and 9.
QByteArray gridForm(const QByteArray& title = "Form title")
{
    // The labels are listed by rising grid column: Code for 2, Amount for 5, Name for 9. The
    // fields below are listed in another order, so a decoder that took them as they come would
    // pair labels and fields wrongly.
    const QByteArray properties = "<property name=\"scrdotable_headers\"><stringlist><string>Code</string>"
                                  "<string>Amount</string><string>Name</string></stringlist></property>"
        + vutest::stringProperty("windowTitle", title);
    return vutest::screen(properties,
                          vutest::field("row=\"0\" column=\"5\"", "amount")
                              + vutest::field("row=\"0\" column=\"2\"", "code")
                              + vutest::field("row=\"0\" column=\"9\"", "name"));
}

// Reads the display role only. A cell without data gives an empty string here, so tests that must
// tell absent from empty ask isValid() on the data instead.
QStringList rowTexts(const QAbstractItemModel* model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data().toString();
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for the slot of the same name without the ending, which then runs once per row.
class TestGridLookupDecoder : public QObject
{
    Q_OBJECT
private slots:
    void typedColumnsWithoutForm();
    void dateColumnSortsByDate();
    void columnsFromTheFirstRowWithoutEntries();
    void formOrdersTheColumns();
    void titleOfTheMessageBeatsTheForm();
    void unknownHeaderIsDroppedWithAWarning();
    void hiddenEntryHidesItsModelColumn();
    void rowsThatBreakTheShape();
    void unparsableFormLeavesColumnZero();
    void sortKeepsRowsWholeAndEmptyCellsLast_data();
    void sortKeepsRowsWholeAndEmptyCellsLast();
};

// With no form in the message, the entries keep their order and their headers become the labels,
// while the type of each entry decides the value under role 257 and the alignment.
void TestGridLookupDecoder::typedColumnsWithoutForm()
{
    const GridLookupDecoder::Result result = decodeBytes(
        lookup({ { "Name", Pb::CHARACTER, false }, { "Count", Pb::INTEGER, false }, { "Since", Pb::DATE, false } },
               { { 11, { "Ann", "12", "01/02/2020" } }, { 22, { "Bob", "3", "12/31/2020" } } }));
    QScopedPointer<QAbstractItemModel> model(result.model);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Count"));
    QCOMPARE(model->index(0, 1).data(257), QVariant(12));
    QCOMPARE(model->index(0, 2).data(257).toDate(), QDate(2020, 1, 2));
    QCOMPARE(model->index(0, 0).data(257), QVariant(QStringLiteral("Ann")));
    // 0x82 is Qt::AlignRight (0x02) with Qt::AlignVCenter (0x80). Numbers and dates get it; the
    // text column answers with no alignment, which leaves the choice to the view.
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 0x82);
    QCOMPARE(model->index(0, 2).data(Qt::TextAlignmentRole).toInt(), 0x82);
    QVERIFY(!model->index(0, 0).data(Qt::TextAlignmentRole).isValid());
    QCOMPARE(model->index(0, 0).data(Qt::UserRole), QVariant(11));
    QCOMPARE(model->index(1, 0).data(Qt::UserRole), QVariant(22));
    QVERIFY(result.title.isEmpty());

    // Sorting goes by the typed value: 3 comes before 12, so Bob moves to the top. Compared as
    // text, "12" would stay ahead of "3". The key moves with its row.
    model->sort(1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Bob"));
    QCOMPARE(model->index(0, 0).data(Qt::UserRole), QVariant(22));
}

void TestGridLookupDecoder::dateColumnSortsByDate()
{
    // The third text is not in the month/day/year form of the other two. It stays readable as text
    // but has no valid date to sort by.
    const GridLookupDecoder::Result result
        = decodeBytes(lookup({ { "Since", Pb::DATE, false } },
                             { { 1, { "12/31/2020" } }, { 2, { "01/02/2020" } }, { 3, { "2020-06-01" } } }));
    QScopedPointer<QAbstractItemModel> model(result.model);
    QVERIFY(!model->index(2, 0).data(257).toDate().isValid());
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("2020-06-01"));
    model->sort(0);
    // Rows 1 and 2 hold the two real dates in order, which leaves row 0 for the unreadable one. By
    // text it would have come last, since "2020-06-01" sorts after "12/31/2020".
    QCOMPARE(rowTexts(model.data(), 1), QStringList { QStringLiteral("01/02/2020") });
    QCOMPARE(rowTexts(model.data(), 2), QStringList { QStringLiteral("12/31/2020") });
}

void TestGridLookupDecoder::columnsFromTheFirstRowWithoutEntries()
{
    // With no column entries there is nothing to count but the items of the first row: four items
    // make four columns.
    const GridLookupDecoder::Result result = decodeBytes(lookup({}, { { 5, { "a", "b", "c", "d" } } }));
    QScopedPointer<QAbstractItemModel> model(result.model);
    QCOMPARE(model->columnCount(), 4);
    // No label was given, so the header must not answer with a string. An item model without
    // labels falls back to the section number.
    QVERIFY(model->headerData(0, Qt::Horizontal).userType() != QMetaType::QString);
    QCOMPARE(rowTexts(model.data(), 0), (QStringList { "a", "b", "c", "d" }));
}

void TestGridLookupDecoder::formOrdersTheColumns()
{
    // The entries come as name, amount, code, which is neither the order of the fields in the form
    // nor that of their grid columns, so only a lookup by field name puts the items in the right
    // place.
    Pb::GridLookup message = lookup(
        { { "name", Pb::CHARACTER, false }, { "amount", Pb::INTEGER, false }, { "code", Pb::CHARACTER, false } },
        { { 7, { "Ann", "40", "A1" } } });
    message.mutable_screen()->set_screen(gridForm().toStdString());
    const GridLookupDecoder::Result result = decodeBytes(message);
    QScopedPointer<QAbstractItemModel> model(result.model);
    // Grid columns 9, 5, 2 land in model columns 2, 1, 0.
    QCOMPARE(rowTexts(model.data(), 0), (QStringList { "A1", "40", "Ann" }));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model->index(0, 0).data(Qt::UserRole), QVariant(7));
    QCOMPARE(model->index(0, 1).data(257), QVariant(40));
    QCOMPARE(result.title, QStringLiteral("Form title"));
}

void TestGridLookupDecoder::titleOfTheMessageBeatsTheForm()
{
    // No rows are needed, since only the title is looked at. The form brings a title of its own,
    // so both candidates are present.
    Pb::GridLookup message = lookup({ { "code", Pb::CHARACTER, false } }, {});
    message.mutable_screen()->set_screen(gridForm().toStdString());
    message.set_title("Students");
    const GridLookupDecoder::Result result = decodeBytes(message);
    // Deleted before the comparison, because a failing QCOMPARE returns from the function at once.
    delete result.model;
    QCOMPARE(result.title, QStringLiteral("Students"));
}

void TestGridLookupDecoder::unknownHeaderIsDroppedWithAWarning()
{
    // The form has a field "code" but none called "missing", so the second item of the row has
    // nowhere to go.
    Pb::GridLookup message = lookup({ { "code", Pb::CHARACTER, false }, { "missing", Pb::CHARACTER, false } },
                                    { { 3, { "A1", "stray" } } });
    message.mutable_screen()->set_screen(gridForm().toStdString());
    LogCapture log;
    const GridLookupDecoder::Result result = decodeBytes(message);
    QScopedPointer<QAbstractItemModel> model(result.model);
    QVERIFY(log.contains(
        QtWarningMsg, QStringLiteral("ApplicationConnection::mh_grid_lookup() - header field not found: \"missing\"")));
    // The stray item does not overwrite column 0.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A1"));
    QCOMPARE(model->index(0, 0).data(Qt::UserRole), QVariant(3));
    // Nor does the stray item slip into the column beside it.
    QVERIFY(!model->index(0, 1).data().isValid());
}

void TestGridLookupDecoder::hiddenEntryHidesItsModelColumn()
{
    // The capture has to exist before decoding, as the messages are logged while decode runs.
    LogCapture log;
    const GridLookupDecoder::Result plain = decodeBytes(
        lookup({ { "Name", Pb::CHARACTER, false }, { "Id", Pb::INTEGER, true } }, { { 1, { "Ann", "9" } } }));
    delete plain.model;
    // Hidden columns are reported as model columns. Without a form these equal the entry
    // positions, so entry 1 is column 1.
    QCOMPARE(plain.hiddenColumns, QList<int> { 1 });
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Col: \"Id\"  isHidden: true")));

    // With a form, the hidden entry "name" (entry 0) is model column 2.
    Pb::GridLookup message = lookup(
        { { "name", Pb::CHARACTER, true }, { "amount", Pb::INTEGER, false }, { "code", Pb::CHARACTER, false } }, {});
    message.mutable_screen()->set_screen(gridForm().toStdString());
    const GridLookupDecoder::Result formed = decodeBytes(message);
    delete formed.model;
    QCOMPARE(formed.hiddenColumns, QList<int> { 2 });
}

void TestGridLookupDecoder::rowsThatBreakTheShape()
{
    LogCapture log;
    // The first row has three items for two columns and the second has none. One surplus item must
    // give exactly one warning.
    const GridLookupDecoder::Result result
        = decodeBytes(lookup({ { "Name", Pb::CHARACTER, false }, { "Town", Pb::CHARACTER, false } },
                             { { 1, { "Ann", "Oslo", "surplus" } }, { 2, {} } }));
    QScopedPointer<QAbstractItemModel> model(result.model);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(rowTexts(model.data(), 0), (QStringList { "Ann", "Oslo" }));
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("surplus is dropped")), 1);
    // A row without items still answers with its key.
    QVERIFY(!model->index(1, 0).data().isValid());
    QCOMPARE(model->index(1, 0).data(Qt::UserRole), QVariant(2));
}

void TestGridLookupDecoder::unparsableFormLeavesColumnZero()
{
    // The form text breaks off inside a tag, so it yields no fields and the header "code" cannot
    // be matched.
    Pb::GridLookup message = lookup({ { "code", Pb::CHARACTER, false } }, { { 4, { "A1" } } });
    message.mutable_screen()->set_screen("<ui><widget");
    LogCapture log;
    const GridLookupDecoder::Result result = decodeBytes(message);
    QScopedPointer<QAbstractItemModel> model(result.model);
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("header field not found")), 1);
    QCOMPARE(model->columnCount(), 1);
    QVERIFY(model->headerData(0, Qt::Horizontal).userType() != QMetaType::QString);
    // The entry has no column: its item is dropped, the key stays.
    QCOMPARE(model->index(0, 0).data().toString(), QString());
    QCOMPARE(model->index(0, 0).data(Qt::UserRole), QVariant(4));
}

// Each table row names the column to sort, the order, and the keys expected from top to bottom
// afterwards. Text goes by character code, capitals before small letters: Ann, Bob, ann, bob gives
// keys 2, 4, 3, 1.
void TestGridLookupDecoder::sortKeepsRowsWholeAndEmptyCellsLast_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("keys");
    // Rows (key: name, amount): 1: "bob" 12, 2: "Ann" 3, 3: "ann" (none), 4: "Bob" 12.
    QTest::newRow("text ascending: code order, ties in arrival order")
        << 0 << int(Qt::AscendingOrder) << QList<int> { 2, 4, 3, 1 };
    QTest::newRow("text descending") << 0 << int(Qt::DescendingOrder) << QList<int> { 1, 3, 4, 2 };
    QTest::newRow("numbers ascending, the row without one last")
        << 1 << int(Qt::AscendingOrder) << QList<int> { 2, 1, 4, 3 };
    // Descending is not ascending read backwards, which would be 3, 4, 1, 2. The tied rows 1 and 4
    // keep their arrival order and the empty cell stays at the end.
    QTest::newRow("numbers descending, the row without one still last")
        << 1 << int(Qt::DescendingOrder) << QList<int> { 1, 4, 2, 3 };
}

void TestGridLookupDecoder::sortKeepsRowsWholeAndEmptyCellsLast()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<int>, keys);
    // Row 3 is sent with one item for two columns, which is how its amount comes to be missing.
    const GridLookupDecoder::Result result = decodeBytes(
        lookup({ { "Name", Pb::CHARACTER, false }, { "Amount", Pb::INTEGER, false } },
               { { 1, { "bob", "12" } }, { 2, { "Ann", "3" } }, { 3, { "ann" } }, { 4, { "Bob", "12" } } }));
    QScopedPointer<QAbstractItemModel> model(result.model);
    // A row held on to (a view's current row) follows its row.
    const QPersistentModelIndex ann(model->index(1, 1));
    model->sort(column, Qt::SortOrder(order));
    QList<int> sorted;
    for (int r = 0; r < model->rowCount(); ++r)
        sorted << model->index(r, 0).data(Qt::UserRole).toInt();
    QCOMPARE(sorted, keys);
    // Ann's row has key 2, so its place in the expected keys is where the index must now point.
    // For text descending, keys 1, 3, 4, 2, that is row 3.
    QCOMPARE(ann.row(), keys.indexOf(2));
    QCOMPARE(ann.column(), 1);
    QCOMPARE(model->index(ann.row(), 0).data().toString(), QStringLiteral("Ann"));
    QCOMPARE(ann.data().toString(), QStringLiteral("3"));
}

// The test class is declared in a source file, so the generated moc code is included below it,
// where the full class is known.
VU_TEST_MAIN(TestGridLookupDecoder)
#include "tst_gridlookupdecoder.moc"
