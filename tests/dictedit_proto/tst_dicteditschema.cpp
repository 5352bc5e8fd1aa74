// The dictionary-editor schema, held against the protocol's tables and against bytes worked
// out by hand from the wire format.
#include "support/ClientHandshake.h"
#include "support/SchemaTable.h"
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"
#include "dictedit.pb.h"
#include "uidlg.pb.h"

#include <QByteArray>

#include <vector>

using namespace vutest::schema;

namespace {

// Short aliases for the label column, so each field row in the table fits on one line.
constexpr Label Opt = Label::Optional;
constexpr Label Rep = Label::Repeated;

// Expected shape of the schema, written by hand instead of being read from the generated code, so
// a changed name, number, label, type or default in the .proto has something to disagree with. A
// schema change has to be made here as well.
const Schema& dictionarySchema()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The 8 and 4 equal the numbers of message and enum rows below, with the nested
    // TestQuery.Pair counted as a message; adding a row means raising the matching number. A fifth
    // string in a field row is its declared default, and rows without one declare none.
    static const Schema schema {
        "dictedit.proto",
        "dictedit",
        8,
        4,
        {
            { "dictedit.Envelope",
              {
                  { "handshake", 1001, Opt, "dictedit.Handshake" },
                  { "begin_edit", 1002, Opt, "dictedit.BeginDictionaryEdit" },
                  { "test_query_response", 1003, Opt, "dictedit.TestQueryResponse" },
                  { "edit_complete", 2001, Opt, "dictedit.EditComplete" },
                  { "test_query", 2002, Opt, "dictedit.TestQuery" },
              },
              &dictedit::Envelope::descriptor },
            // Unlike the screen protocol's handshake, type declares no default.
            { "dictedit.Handshake",
              {
                  { "ui_version", 1, Opt, "string" },
                  { "is_menuopt", 2, Opt, "bool", "false" },
                  { "type", 100, Opt, "dictedit.Handshake.Type" },
              } },
            { "dictedit.DataSource",
              {
                  { "name", 1, Opt, "string" },
                  { "description", 2, Opt, "string" },
                  { "type", 3, Opt, "dictedit.DataSource.Type" },
                  { "scope", 4, Opt, "dictedit.DataSource.CacheScope" },
                  { "database", 5, Opt, "string" },
                  { "source_string", 6, Opt, "string" },
                  { "is_mutable", 7, Opt, "bool" },
              } },
            { "dictedit.BeginDictionaryEdit",
              {
                  { "dictionary_sources", 1, Rep, "dictedit.DataSource" },
                  { "databases", 2, Rep, "string" },
                  { "default_database", 3, Opt, "string" },
                  { "dict_name", 4, Opt, "string" },
                  { "dict_desc", 5, Opt, "string" },
              } },
            { "dictedit.EditComplete",
              {
                  { "mode", 1, Opt, "dictedit.EditComplete.Mode", "CANCEL" },
                  { "mutable_sources", 2, Rep, "dictedit.DataSource" },
                  { "dict_desc", 3, Opt, "string" },
              } },
            { "dictedit.TestQuery",
              {
                  { "query", 1, Opt, "string" },
                  { "values", 2, Rep, "dictedit.TestQuery.Pair" },
                  { "database", 3, Opt, "string" },
              } },
            { "dictedit.TestQuery.Pair",
              {
                  { "key", 1, Opt, "string" },
                  { "val", 2, Opt, "string" },
              } },
            { "dictedit.TestQueryResponse",
              {
                  { "result", 1, Opt, "string" },
                  { "success", 2, Opt, "bool" },
                  { "error", 3, Opt, "string" },
              } },
        },
        {
            { "dictedit.Handshake.Type",
              { { "CLASSIC", 0 }, { "TERMINAL", 1 }, { "DICTEDIT", 2 } },
              &dictedit::Handshake_Type_descriptor,
              &dictedit::Handshake_Type_IsValid },
            { "dictedit.DataSource.Type",
              { { "INVALID", 0 }, { "STRING", 1 }, { "QUERY", 2 }, { "COMMAND", 3 } },
              &dictedit::DataSource_Type_descriptor,
              &dictedit::DataSource_Type_IsValid },
            { "dictedit.DataSource.CacheScope",
              { { "NONE", 0 }, { "RECORD", 1 }, { "BATCH", 2 } },
              &dictedit::DataSource_CacheScope_descriptor,
              &dictedit::DataSource_CacheScope_IsValid },
            { "dictedit.EditComplete.Mode",
              { { "CANCEL", 0 }, { "SAVE", 1 } },
              &dictedit::EditComplete_Mode_descriptor,
              &dictedit::EditComplete_Mode_IsValid },
        },
    };
    return schema;
}

} // namespace

class TestDicteditSchema : public SchemaTest
{
    Q_OBJECT
protected:
    // Hands this protocol's table to the base class, which has no other link to it here.
    const Schema& schema() const override { return dictionarySchema(); }

private slots:
    // Has to stay a private slot, because QtTest runs only those as test functions.
    void handshakeGoldenBytes();
};

// The dictionary-editor page's first message. Its handshake shares its layout with the
// screen protocol's, so the same bytes read as a screen envelope naming the dictionary
// editor.
void TestDicteditSchema::handshakeGoldenBytes()
{
    // A key is the field number shifted left by three, plus the wire type, as a varint. Field 1001
    // with type 2 gives 8010, which splits into ca 3e; field 100 with type 0 gives 800, which
    // splits into a0 06. The length 0e covers 2 + 9 + 3 bytes: the key and length of ui_version,
    // its nine characters, and the type field. Another version text of a different length changes
    // both 09 and 0e. is_menuopt is left unset, so it adds no bytes.
    const QByteArray golden = QByteArray::fromHex("ca3e0e") // field 1001 (handshake), 14 bytes
        + QByteArray::fromHex("0a09") + "1.9.0-285" // 1 ui_version
        + QByteArray::fromHex("a00602"); // 100 type: DICTEDIT (2)

    // A proto2 parser moves an enum number it doesn't know to the unknown fields, so the value
    // must be a declared one before the parsed type can be compared.
    QVERIFY(dictedit::Handshake_Type_IsValid(dictedit::Handshake::DICTEDIT));
    vutest::checkClientHandshake<dictedit::Envelope>(golden, dictedit::Handshake::DICTEDIT);
    // The two enums are separate C++ types, so the number is compared as an int. The final byte 02
    // names the same type in both protocols only while this holds.
    QCOMPARE(int(Pb::Handshake::DICTEDIT), 2);
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output is included after it; without
// that include the meta-object code would be missing at link time.
VU_TEST_MAIN(TestDicteditSchema)
#include "tst_dicteditschema.moc"
