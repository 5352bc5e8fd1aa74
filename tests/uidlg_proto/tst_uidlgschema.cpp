// The screen protocol schema as the server applications know it: every message, field,
// enum value and declared default, typed here from the protocol's own tables and held
// against the compiled descriptors, plus encodings worked out byte by byte from the wire
// format and held against the encoder and the parser.
#include "support/SchemaTable.h"
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"

#include "uidlg.pb.h"

#include <google/protobuf/util/message_differencer.h>

#include <QByteArray>

#include <string>

using namespace vutest::schema;

namespace {

// Opt and Rep are shorthand for the two labels the table uses. The choice shows in the encoding:
// an Opt field holds one value with a presence of its own, while a Rep field is a list that writes
// nothing at all when it is empty.
constexpr Label Opt = Label::Optional;
constexpr Label Rep = Label::Repeated;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and later calls get the same object. Since C++11 the initialisation of a function
// static also runs only once when threads race for it.
const Schema& screenSchema()
{
    // The values are positional. A field row reads name, number, label, type and, where one is
    // declared, the default as text. The counts must move together with the rows: 48 top-level
    // messages plus 7 nested ones give 55, 2 top-level enums plus the 2 nested in Handshake and
    // GenericResponse give 4, and 9 rows carry a fifth value. Adding a nested message with one
    // defaulted field, for example, changes 55 to 56 and 9 to 10 but leaves 48 alone. Descriptor
    // and IsValid pointers name generated code directly, so a renamed type stops the build.
    static const Schema schema {
        "uidlg.proto",
        "Pb",
        55,
        4,
        // All 55 messages, top level first in the order of their groups, nested ones after.
        {
            // The envelope: header, then payloads from server to client, then the client's responses.
            { "Pb.UIEnvelope",
              {
                  { "pid", 1, Opt, "uint32" },
                  { "window_id", 2, Opt, "uint32" },
                  { "handshake", 1001, Opt, "Pb.Handshake" },
                  { "create_session", 1002, Opt, "Pb.CreateSession" },
                  { "set_title", 1003, Opt, "Pb.SetTitle" },
                  { "hide", 1004, Opt, "Pb.Hide" },
                  { "show", 1005, Opt, "Pb.Show" },
                  { "set_status", 1006, Opt, "Pb.SetStatus" },
                  { "set_error", 1007, Opt, "Pb.SetError" },
                  { "beep", 1008, Opt, "Pb.Beep" },
                  { "help", 1009, Opt, "Pb.Help" },
                  { "p_prompt", 1010, Opt, "Pb.PPrompt" },
                  { "clear_rows", 1011, Opt, "Pb.ClearRows" },
                  { "set_mode", 1012, Opt, "Pb.SetMode" },
                  { "load_screen", 1013, Opt, "Pb.LoadScreen" },
                  { "put_field", 1014, Opt, "Pb.PutField" },
                  { "activate_field", 1015, Opt, "Pb.ActivateField" },
                  { "deactivate", 1016, Opt, "Pb.Deactivate" },
                  { "set_focus", 1017, Opt, "Pb.SetFocus" },
                  { "screen_menu", 1018, Opt, "Pb.ScreenMenu" },
                  { "keyboard_mode", 1019, Opt, "Pb.KeyboardMode" },
                  { "dialog", 1020, Opt, "Pb.Dialog" },
                  { "end_dialog", 1021, Opt, "Pb.EndDialog" },
                  { "end_session", 1022, Opt, "Pb.EndSession" },
                  { "table_lookup", 1023, Opt, "Pb.TableLookup" },
                  { "minimize", 1024, Opt, "Pb.Minimize" },
                  { "restore", 1025, Opt, "Pb.Restore" },
                  { "push_window", 1026, Opt, "Pb.PushWindow" },
                  { "pop_window", 1027, Opt, "Pb.PopWindow" },
                  { "file_message", 1028, Opt, "Pb.FileMessage" },
                  { "file_request", 1029, Opt, "Pb.FileRequest" },
                  { "load_popup", 1030, Opt, "Pb.LoadPopup" },
                  { "id_sec", 1031, Opt, "Pb.IdSec" },
                  { "edit_blob", 1032, Opt, "Pb.EditBlob" },
                  { "pause", 1033, Opt, "Pb.Pause" },
                  { "compositor", 1034, Opt, "Pb.Compositor" },
                  { "grid_lookup", 1035, Opt, "Pb.GridLookup" },
                  { "row_count", 1036, Opt, "Pb.RowCount" },
                  { "lookup_status", 1037, Opt, "Pb.LookupStatus" },
                  { "navbar_item_list", 1038, Opt, "Pb.NavBarItemList" },
                  { "navbar_current_item", 1039, Opt, "Pb.NavBarCurrentItem" },
                  { "navbar_status", 1040, Opt, "Pb.NavBarStatus" },
                  { "table_lookup_response", 2001, Opt, "Pb.TableLookupResponse" },
                  { "dialog_response", 2002, Opt, "Pb.DialogResponse" },
                  { "generic_response", 2003, Opt, "Pb.GenericResponse" },
                  { "character_response", 2004, Opt, "Pb.CharacterResponse" },
                  { "edit_blob_response", 2005, Opt, "Pb.EditBlobResponse" },
                  { "grid_lookup_response", 2006, Opt, "Pb.GridLookupResponse" },
              },
              &Pb::UIEnvelope::descriptor },
            { "Pb.Handshake",
              {
                  { "ui_version", 1, Opt, "string" },
                  { "is_menuopt", 2, Opt, "bool", "false" },
                  { "type", 100, Opt, "Pb.Handshake.Type", "CLASSIC" },
              } },
            { "Pb.FieldId",
              {
                  { "screen_id", 1, Opt, "int32" },
                  { "field_name", 2, Opt, "string" },
              } },
            // session, window and status
            { "Pb.CreateSession",
              {
                  { "app_name", 1, Opt, "string" },
                  { "menupath", 2, Opt, "string" },
              } },
            { "Pb.SetTitle",
              {
                  { "window_title", 1, Opt, "string" },
                  { "screen_id", 2, Opt, "int32" },
              } },
            { "Pb.Hide", {} },
            { "Pb.Show", {} },
            { "Pb.SetStatus", { { "status_text", 1, Opt, "string" } } },
            { "Pb.SetError", { { "error_text", 1, Opt, "string" } } },
            { "Pb.Beep", {} },
            { "Pb.Help", { { "help_url", 1, Opt, "string" } } },
            { "Pb.PPrompt",
              {
                  { "line1", 1, Opt, "string" },
                  { "line2", 2, Opt, "string" },
              } },
            { "Pb.ClearRows",
              {
                  { "first_row", 1, Opt, "int32" },
                  { "last_row", 2, Opt, "int32" },
              } },
            { "Pb.SetMode", { { "query_mode", 1, Opt, "bool" } } },
            { "Pb.KeyboardMode", { { "mode", 1, Opt, "int32" } } },
            { "Pb.EndSession", {} },
            { "Pb.Minimize", {} },
            { "Pb.Restore", {} },
            { "Pb.PushWindow", {} },
            { "Pb.PopWindow", {} },
            { "Pb.FileMessage",
              {
                  { "is_binary", 1, Opt, "bool", "false" },
                  { "name", 2, Opt, "string" },
                  { "file", 3, Opt, "bytes" },
              } },
            { "Pb.FileRequest", { { "name", 1, Opt, "string" } } },
            { "Pb.Compositor", { { "ui_file", 1, Opt, "bytes" } } },
            // screens and fields
            { "Pb.LoadScreen",
              {
                  { "screen", 1, Opt, "bytes" },
                  { "screen_id", 2, Opt, "int32" },
                  { "column", 3, Opt, "int32" },
                  { "row", 4, Opt, "int32" },
                  { "screen_path", 5, Opt, "string" },
              } },
            { "Pb.LoadPopup",
              {
                  { "screen", 1, Opt, "bytes" },
                  { "screen_id", 2, Opt, "int32" },
                  { "column", 3, Opt, "int32" },
                  { "row", 4, Opt, "int32" },
                  { "screen_path", 5, Opt, "string" },
              } },
            { "Pb.PutField",
              {
                  { "field_id", 1, Opt, "Pb.FieldId" },
                  { "attribute_mask", 2, Opt, "int32" },
                  { "data_type", 3, Opt, "int32" },
                  { "color", 4, Opt, "string" },
                  { "data", 5, Opt, "string" },
              } },
            { "Pb.ActivateField",
              {
                  { "field_id", 1, Opt, "Pb.FieldId" },
                  { "comment", 2, Opt, "string" },
                  { "activate", 3, Opt, "bool", "true" },
              } },
            { "Pb.Deactivate", {} },
            { "Pb.SetFocus", { { "field_id", 1, Opt, "Pb.FieldId" } } },
            // ring menu, dialogs and overlays
            { "Pb.ScreenMenu",
              {
                  { "menu_info", 1, Opt, "string" },
                  { "menu_item", 2, Rep, "Pb.ScreenMenu.MenuItem" },
              } },
            { "Pb.Dialog",
              {
                  { "type", 1, Opt, "int32" },
                  { "title", 2, Opt, "string" },
                  { "prompt", 3, Opt, "string" },
                  { "allow_cancel", 4, Opt, "bool" },
                  { "option", 5, Rep, "Pb.Dialog.Option" },
                  { "default_choice", 6, Opt, "int32" },
              } },
            { "Pb.EndDialog", {} },
            { "Pb.IdSec",
              {
                  { "field_name", 1, Opt, "string" },
                  { "id_number", 2, Opt, "int32" },
                  { "title", 3, Opt, "string" },
                  { "image", 4, Opt, "bytes" },
                  { "permitted_person", 5, Rep, "Pb.IdSec.PermittedPerson" },
              } },
            { "Pb.EditBlob",
              {
                  { "readonly", 1, Opt, "bool", "false" },
                  { "blob", 2, Opt, "bytes" },
                  { "field_id", 3, Opt, "Pb.FieldId" },
              } },
            { "Pb.Pause", { { "message", 1, Opt, "string" } } },
            // lookups and the form bar
            { "Pb.TableLookup", { { "item", 1, Rep, "string" } } },
            { "Pb.TableLookupResponse", { { "value", 1, Opt, "string" } } },
            { "Pb.GridLookup",
              {
                  { "screen", 1, Opt, "Pb.LoadScreen" },
                  { "header", 2, Rep, "string" },
                  { "row", 3, Rep, "Pb.GridLookup.GridRow" },
                  { "title", 4, Opt, "string" },
                  { "column", 5, Rep, "Pb.GridLookup.GridColumn" },
              } },
            { "Pb.GridLookupResponse", { { "value", 1, Opt, "int32" } } },
            { "Pb.LookupStatus", { { "is_active", 1, Opt, "bool", "true" } } },
            { "Pb.RowCount",
              {
                  { "current", 1, Opt, "int32" },
                  { "maximum", 2, Opt, "int32" },
              } },
            { "Pb.NavBarItemList", { { "bar_item", 1, Rep, "Pb.NavBarItemList.BarItem" } } },
            { "Pb.NavBarCurrentItem", { { "index", 1, Opt, "int32" } } },
            { "Pb.NavBarStatus", { { "is_enabled", 1, Opt, "bool", "true" } } },
            // client responses
            { "Pb.GenericResponse",
              {
                  { "command", 1, Opt, "Pb.GenericResponse.Commands" },
                  { "key_code", 2, Opt, "int32" },
                  { "field_id", 3, Opt, "Pb.FieldId" },
                  { "data", 4, Opt, "string" },
                  { "supports_idsec", 5, Opt, "bool", "false" },
              } },
            { "Pb.DialogResponse", { { "response", 1, Opt, "int32" } } },
            { "Pb.CharacterResponse", { { "character", 1, Opt, "int32" } } },
            { "Pb.EditBlobResponse", { { "blob", 1, Opt, "bytes" } } },
            // nested
            { "Pb.ScreenMenu.MenuItem",
              {
                  { "level", 1, Opt, "int32" },
                  { "comment", 2, Opt, "string" },
                  { "label", 3, Opt, "string" },
                  { "icon", 4, Opt, "string" },
                  { "shortcut_key", 5, Opt, "int32" },
              },
              &Pb::ScreenMenu_MenuItem::descriptor },
            { "Pb.Dialog.Option",
              {
                  { "text", 1, Opt, "string" },
                  { "key", 2, Opt, "int32" },
              } },
            { "Pb.IdSec.PermittedPerson",
              {
                  { "name", 1, Opt, "string" },
                  { "relation", 2, Opt, "string" },
                  { "category", 3, Rep, "Pb.IdSec.PermittedPerson.PermitCategory" },
              } },
            { "Pb.IdSec.PermittedPerson.PermitCategory",
              {
                  { "name", 1, Opt, "string" },
                  { "permission", 2, Rep, "string" },
              },
              &Pb::IdSec_PermittedPerson_PermitCategory::descriptor },
            { "Pb.GridLookup.GridRow",
              {
                  { "index", 1, Opt, "int32" },
                  { "item", 2, Rep, "string" },
              } },
            { "Pb.GridLookup.GridColumn",
              {
                  { "header", 1, Opt, "string" },
                  { "type", 2, Opt, "Pb.DisplayType" },
                  { "is_hidden", 3, Opt, "bool", "false" },
                  { "field_ptr", 4, Opt, "string" },
              } },
            { "Pb.NavBarItemList.BarItem",
              {
                  { "index", 1, Opt, "int32" },
                  { "label", 2, Opt, "string" },
                  { "shortcut_key", 3, Opt, "int32" },
              } },
        },
        // Values in declaration order; the value 0 comes first in every enum.
        {
            { "Pb.Handshake.Type",
              { { "CLASSIC", 0 }, { "TERMINAL", 1 }, { "DICTEDIT", 2 } },
              &Pb::Handshake_Type_descriptor,
              &Pb::Handshake_Type_IsValid },
            { "Pb.GenericResponse.Commands",
              { { "VUGUI_UNKNOWN", 0 },
                { "VUGUI_KEY", 1 },
                { "VUGUI_DO_IDSEC", 2 },
                { "VUGUI_CHANGE_FOCUS", 3 },
                { "VUGUI_DO_TABLE", 4 },
                { "VUGUI_MENU", 5 },
                { "VUGUI_BUTTON_PRESSED", 6 } },
              &Pb::GenericResponse_Commands_descriptor,
              &Pb::GenericResponse_Commands_IsValid },
            { "Pb.DisplayType",
              { { "CHARACTER", 0 },
                { "INTEGER", 1 },
                { "FLOAT", 2 },
                { "DATE", 3 },
                { "DATETIME", 4 },
                { "INTERVAL", 5 } },
              &Pb::DisplayType_descriptor,
              &Pb::DisplayType_IsValid },
            { "Pb.Key",
              { { "VUGUI_NONE", 0 },        { "VUGUI_ABORT", 2000 },    { "VUGUI_DONE", 2001 },
                { "VUGUI_DONEX", 2002 },    { "VUGUI_TABLE", 2003 },    { "VUGUI_ENTER", 2004 },
                { "VUGUI_UP", 2005 },       { "VUGUI_DOWN", 2006 },     { "VUGUI_LEFT", 2007 },
                { "VUGUI_RIGHT", 2008 },    { "VUGUI_PGUP", 2009 },     { "VUGUI_PGDOWN", 2010 },
                { "VUGUI_FORWARD", 2011 },  { "VUGUI_PREVIOUS", 2012 }, { "VUGUI_ADD_LINE", 2013 },
                { "VUGUI_DEL_LINE", 2014 }, { "VUGUI_KEYG", 2015 },     { "VUGUI_KEYN", 2016 },
                { "VUGUI_KEYU", 2017 },     { "VUGUI_KEYV", 2018 },     { "VUGUI_KEYY", 2019 },
                { "VUGUI_HELP", 2020 },     { "VUGUI_CLEARS", 2021 },   { "VUGUI_FIELD_HELP", 2022 },
                { "VUGUI_EDIT_BLOB", 2023 } },
              &Pb::Key_descriptor,
              &Pb::Key_IsValid },
        },
        48, // messages at the top level
        2, // enums at the top level
        9, // fields that declare a default
    };
    return schema;
}

// fromHex skips characters that are not hex digits, which is what lets the rows below group their
// bytes with spaces and start a continued literal with one. "08 AC 06" gives the three bytes 08,
// AC and 06.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced));
}

// Goes through Protocol::serialize, so the bytes under test come from the client's own encoding
// path and not from a direct call into protobuf.
QByteArray encode(const Pb::UIEnvelope& envelope)
{
    QByteArray out;
    // A refusal has to stay visible as a failed comparison. The marker begins with 3C, the code of
    // "<", while the expected rows begin with 08, 9A or BA, so it cannot equal one of them, and
    // the failure text then shows 3c 72 65 and so on in place of an encoding. An empty array would
    // look like the valid encoding of an envelope with no field set.
    if (!Protocol::serialize(envelope, out))
        return QByteArray("<refused>");
    return out;
}

} // namespace

// Registers the message with Qt's meta-type system, through which QTest stores the envelope column
// and hands it back to QFETCH. It specialises a Qt template, so it stands outside the anonymous
// namespace and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(Pb::UIEnvelope)

class TestUidlgSchema : public SchemaTest
{
    Q_OBJECT
protected:
    // Supplies the table to the base class through a virtual call. It returns a reference to the
    // function static, so nothing is copied and the caller may keep the reference.
    const Schema& schema() const override { return screenSchema(); }

private slots:
    // QTest finds its test functions as private slots, so a test declared elsewhere in the class
    // would not run.
    void generatedNames();
    // The _data suffix ties this slot to goldenBytes: QTest calls it first to fill the rows and
    // then runs goldenBytes once for each row. Renaming one of the two without the other breaks
    // the pair.
    void goldenBytes_data();
    void goldenBytes();
};

// The names under which the rest of the client reaches the generated code, beyond those
// the table holds, and the defaults that read true when a field is absent.
void TestUidlgSchema::generatedNames()
{
    // These checks run at compile time, so a renumbered or renamed value stops the build before a
    // test can start. A value of a nested enum is reachable through its message class, as here.
    static_assert(Pb::Handshake::DICTEDIT == 2, "Pb::Handshake::DICTEDIT");
    // The same enum also has flattened names at namespace level, built from message, enum and
    // value joined by underscores.
    static_assert(Pb::Handshake_Type_TERMINAL == 1, "Pb::Handshake_Type_TERMINAL");
    static_assert(Pb::GenericResponse::VUGUI_BUTTON_PRESSED == 6, "Pb::GenericResponse::VUGUI_BUTTON_PRESSED");
    // Key is a top-level enum, so its values sit directly in the Pb namespace with no enum name in
    // front. The two checked here are 2001 and the highest one, 2023.
    static_assert(Pb::VUGUI_DONE == 2001 && Pb::VUGUI_EDIT_BLOB == 2023, "Pb::Key values");
    // DisplayType is top level too, which makes DATE a plain name in Pb. Another top-level enum of
    // the package could not declare a value with the same name.
    static_assert(Pb::DATE == 3, "Pb::DisplayType values");

    // Reaches the class through the nested aliases, whereas the table uses the flattened
    // IdSec_PermittedPerson_PermitCategory. Both spellings must lead to the message whose full
    // name has dots between its levels.
    QCOMPARE(QString::fromStdString(Pb::IdSec::PermittedPerson::PermitCategory::descriptor()->full_name()),
             QStringLiteral("Pb.IdSec.PermittedPerson.PermitCategory"));

    // A freshly constructed message has no field set, so the getter returns the declared default.
    // Without the default a bool would read false, and an ActivateField that carries only a
    // field_id would then mean the opposite.
    QVERIFY(Pb::ActivateField().activate());
    QVERIFY(Pb::LookupStatus().is_active());
    QVERIFY(Pb::NavBarStatus().is_enabled());
}

// Each row builds its envelope in a block of its own, so nothing set for one row reaches the next.
// The expected bytes follow field number order, whatever the order of the setters. A tag is
// (number << 3) | wire type, and a varint stores seven bits per byte, lowest first, with the high
// bit set on each byte except the last: 8010 = 62 * 128 + 74, so 74 | 80 hex gives CA and 62 gives
// 3E.
void TestUidlgSchema::goldenBytes_data()
{
    // Name and type of each column must match the QFETCH lines in goldenBytes, and the values of a
    // row are streamed in this order.
    QTest::addColumn<Pb::UIEnvelope>("envelope");
    QTest::addColumn<QByteArray>("golden");

    // pid 0 and window_id 0 present; field 1001, length-delimited: tag (1001 << 3) | 2 =
    // 8010 = varint CA 3E; handshake of 11 bytes: ui_version (1, length-delimited) "1.9.0-285".
    {
        Pb::UIEnvelope e;
        // Setting zero is not the same as leaving the field out. These fields track presence, so
        // the explicit zeros produce 08 00 and 10 00, while the rows that skip the setters have no
        // such bytes.
        e.set_pid(0);
        e.set_window_id(0);
        // The expected bytes spell the version out, so this row fails when ClientVersion changes.
        // The lengths depend on it as well: nine characters give 09 for the string and 0B (2 + 9)
        // for the handshake, and a version of ten characters would need 0A and 0C.
        e.mutable_handshake()->set_ui_version(Protocol::ClientVersion);
        QTest::newRow("the client's handshake carries zero pid and window id and only ui_version")
            << e << (hex("08 00 10 00 CA 3E 0B 0A 09") + QByteArray("1.9.0-285"));
    }
    // pid 812 = varint AC 06; field 2003: tag 16026 = varint 9A 7D; generic response of 20
    // bytes: command 3, field_id (3, 11 bytes: screen_id 3, field_name "cust_no"), data "abc".
    {
        Pb::UIEnvelope e;
        // 812 = 6 * 128 + 44; 44 with the high bit set is AC, followed by 06.
        e.set_pid(812);
        e.set_window_id(0);
        // The mutable accessor creates the submessage on first use, marks it present and returns a
        // pointer that the envelope owns. It must not be deleted and is valid only as long as e
        // is.
        Pb::GenericResponse* r = e.mutable_generic_response();
        r->set_command(Pb::GenericResponse::VUGUI_CHANGE_FOCUS);
        r->mutable_field_id()->set_screen_id(3);
        // A second call to mutable_field_id returns the submessage already made above, so
        // screen_id stays set.
        r->mutable_field_id()->set_field_name("cust_no");
        r->set_data("abc");
        // The length 14 hex is 20: 2 bytes of command, 13 of field_id (tag, length and 11 of
        // content) and 5 of data. key_code was not set, so no byte with tag 10 appears between
        // command and field_id.
        QTest::newRow("a focus change names the field entered and carries the text of the field left")
            << e
            << hex("08 AC 06 10 00 9A 7D 14"
                   " 08 03"
                   " 1A 0B 08 03 12 07 63 75 73 74 5F 6E 6F"
                   " 22 03 61 62 63");
    }
    // key_code 2001 = varint D1 0F.
    {
        Pb::UIEnvelope e;
        e.set_pid(0);
        e.set_window_id(0);
        Pb::GenericResponse* r = e.mutable_generic_response();
        r->set_command(Pb::GenericResponse::VUGUI_KEY);
        // key_code is declared int32 and not Key, so the enum value converts to a plain number:
        // 2001 = 15 * 128 + 81, which gives D1 0F. The response is 5 bytes, 2 for the command and
        // 3 for the key code.
        r->set_key_code(Pb::VUGUI_DONE);
        QTest::newRow("the Done key goes out as key code 2001") << e << hex("08 00 10 00 9A 7D 05 08 01 10 D1 0F");
    }
    // The identity button: command 2, field_id, data always, supports_idsec (5, varint) true.
    {
        Pb::UIEnvelope e;
        e.set_pid(7);
        e.set_window_id(0);
        Pb::GenericResponse* r = e.mutable_generic_response();
        r->set_command(Pb::GenericResponse::VUGUI_DO_IDSEC);
        r->mutable_field_id()->set_screen_id(1);
        r->mutable_field_id()->set_field_name("id");
        r->set_data("42");
        // The declared default is false, so support has to be stated explicitly. It adds 28 01 at
        // the end, where 28 is (5 << 3) | 0, and brings the response to 10 hex: 2 + 8 + 4 + 2 = 16
        // bytes.
        r->set_supports_idsec(true);
        QTest::newRow("the identity button says the client supports the identity display")
            << e << hex("08 07 10 00 9A 7D 10 08 02 1A 06 08 01 12 02 69 64 22 02 34 32 28 01");
    }
    // A cancelled selector: field 2002 = tag 16018 = varint 92 7D; response 2000 = D0 0F.
    {
        Pb::UIEnvelope e;
        e.set_pid(0);
        e.set_window_id(0);
        // The dialog response takes a plain int32, and cancelling borrows the abort value of Key.
        // 2000 = 15 * 128 + 80 gives D0 0F, so the response is 3 bytes with its tag.
        e.mutable_dialog_response()->set_response(Pb::VUGUI_ABORT);
        QTest::newRow("a cancelled selector answers 2000") << e << hex("08 00 10 00 92 7D 03 08 D0 0F");
    }
    // From the server: field 1011 = tag 8090 = varint 9A 3F; a negative int32 is a ten-byte
    // varint (sign-extended to 64 bits), not a zigzag one.
    {
        // Neither pid nor window_id is set in this envelope, so its bytes start directly with the
        // payload tag.
        Pb::UIEnvelope e;
        Pb::ClearRows* c = e.mutable_clear_rows();
        c->set_first_row(5);
        // Sign extension turns -1 into 64 one bits: nine groups of seven fill the nine FF bytes
        // and the one bit left over is the final 01. The length 0D is 13, from 2 bytes for
        // first_row, 1 for the tag of last_row and 10 for its value.
        c->set_last_row(-1);
        QTest::newRow("clear rows to the end sends last_row -1 as a ten-byte varint")
            << e << hex("9A 3F 0D 08 05 10 FF FF FF FF FF FF FF FF FF 01");
    }
    // From the server: field 1031 = tag 8250 = varint BA 40; a person with one category
    // holding two permissions, nested two levels deep.
    {
        Pb::UIEnvelope e;
        e.set_pid(812);
        // Each add call appends an element to a repeated field and returns a pointer to it, still
        // owned by the envelope. p and c are therefore filled in place and need no step to store
        // them back.
        Pb::IdSec_PermittedPerson* p = e.mutable_id_sec()->add_permitted_person();
        p->set_name("Ann");
        Pb::IdSec_PermittedPerson_PermitCategory* c = p->add_category();
        c->set_name("Grades");
        // Repeated strings are written one by one in the order they were added, each with its own
        // tag 12 and length.
        c->add_permission("view");
        c->add_permission("edit");
        // The lengths add up from the inside out. The category is 8 + 6 + 6 = 20 bytes (14 hex),
        // the person 5 for the name plus 2 + 20 = 27 (1B), and the identity message 2 + 27 = 29
        // (1D). A longer name or permission changes each length that encloses it.
        QTest::newRow("an identity display nests categories in their person")
            << e
            << hex("08 AC 06 BA 40 1D 2A 1B"
                   " 0A 03 41 6E 6E"
                   " 1A 14 0A 06 47 72 61 64 65 73 12 04 76 69 65 77 12 04 65 64 69 74");
    }
    // From the server: activate false is present and encoded although it is no default.
    {
        Pb::UIEnvelope e;
        Pb::ActivateField* a = e.mutable_activate_field();
        a->mutable_field_id()->set_screen_id(2);
        a->mutable_field_id()->set_field_name("x");
        // The setter is needed because an absent activate reads as true. Without it the final 18
        // 00 would be missing, the length would drop from 09 to 07, and the receiver would
        // activate the field.
        a->set_activate(false);
        // field 1015 = tag 8122 = varint BA 3F
        QTest::newRow("deactivating one field sends activate false") << e << hex("BA 3F 09 0A 05 08 02 12 01 78 18 00");
    }
}

// The encoder writes exactly the bytes worked out by hand, and those bytes parse back
// into exactly the message they were worked out from, with nothing left over.
void TestUidlgSchema::goldenBytes()
{
    // QFETCH looks the column up by name and type for the current row; a mismatch with
    // goldenBytes_data ends the run.
    QFETCH(Pb::UIEnvelope, envelope);
    QFETCH(QByteArray, golden);

    const QByteArray encoded = encode(envelope);
    // Compares raw bytes, so field order, lengths and presence count as well as values. Both sides
    // are printed as spaced hex, in the notation of the rows, so the first differing byte can be
    // looked up there. A failed check leaves the function, so the steps below run only when
    // encoded equals golden.
    QVERIFY2(encoded == golden,
             qPrintable(QStringLiteral("encoded %1, expected %2")
                            .arg(QString::fromLatin1(encoded.toHex(' ')), QString::fromLatin1(golden.toHex(' ')))));

    Pb::UIEnvelope parsed;
    // The parser reads the handwritten bytes, not the envelope's own output. It returns false on
    // malformed input, such as a length that runs past the end, and there would then be no
    // complete message to compare.
    QVERIFY2(parsed.ParseFromArray(golden.constData(), golden.size()), "the golden bytes do not parse");
    std::string differences;
    google::protobuf::util::MessageDifferencer differ;
    // Has to come before Compare, which writes its report into the string while it walks both
    // messages. By default the differencer treats a field set to its default as different from an
    // absent one, so losing the explicit pid 0 would be reported.
    differ.ReportDifferencesToString(&differences);
    QVERIFY2(differ.Compare(envelope, parsed), differences.c_str());
    // Looks at the envelope's own level, where a field number the schema does not know would end
    // up; parsing alone succeeds with such fields present.
    QVERIFY2(parsed.unknown_fields().empty(), "the golden bytes left unknown fields in the envelope");
    // Closes the round trip: what the parser built encodes to the same bytes again, presence of
    // the zero fields included.
    QCOMPARE(encode(parsed), golden);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc file is
// included below, after the declaration it refers to. Without that include the meta-object members
// of the class would have no definition at link time.
VU_TEST_MAIN(TestUidlgSchema)
#include "tst_uidlgschema.moc"
