// The screen protocol schema as the server applications know it: every message, field,
// enum value and declared default, typed here from the protocol's own tables and held
// against the compiled descriptors, plus encodings worked out byte by byte from the wire
// format and held against the encoder and the parser.
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"

#include "uidlg.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

#include <QSet>
#include <QStringList>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

using T = FieldDescriptor;
constexpr T::Label Opt = T::LABEL_OPTIONAL;
constexpr T::Label Rep = T::LABEL_REPEATED;

struct FieldSpec
{
    const char* message; // full name of the message that declares the field
    int number;
    const char* name;
    T::Label label;
    T::Type type;
    const char* refType; // full name of the message or enum type, else nullptr
    const char* declaredDefault; // as written after "default =", else nullptr
};

struct EnumValueSpec
{
    const char* enumName; // full name of the enum
    const char* name;
    int number;
};

// All 55 messages, top level first in the order of their groups, nested ones after.
const char* const kMessages[] = {
    "Pb.UIEnvelope",
    "Pb.Handshake",
    "Pb.FieldId",
    // session, window and status
    "Pb.CreateSession",
    "Pb.SetTitle",
    "Pb.Hide",
    "Pb.Show",
    "Pb.SetStatus",
    "Pb.SetError",
    "Pb.Beep",
    "Pb.Help",
    "Pb.PPrompt",
    "Pb.ClearRows",
    "Pb.SetMode",
    "Pb.KeyboardMode",
    "Pb.EndSession",
    "Pb.Minimize",
    "Pb.Restore",
    "Pb.PushWindow",
    "Pb.PopWindow",
    "Pb.FileMessage",
    "Pb.FileRequest",
    "Pb.Compositor",
    // screens and fields
    "Pb.LoadScreen",
    "Pb.LoadPopup",
    "Pb.PutField",
    "Pb.ActivateField",
    "Pb.Deactivate",
    "Pb.SetFocus",
    // ring menu, dialogs and overlays
    "Pb.ScreenMenu",
    "Pb.Dialog",
    "Pb.EndDialog",
    "Pb.IdSec",
    "Pb.EditBlob",
    "Pb.Pause",
    // lookups and the form bar
    "Pb.TableLookup",
    "Pb.TableLookupResponse",
    "Pb.GridLookup",
    "Pb.GridLookupResponse",
    "Pb.LookupStatus",
    "Pb.RowCount",
    "Pb.NavBarItemList",
    "Pb.NavBarCurrentItem",
    "Pb.NavBarStatus",
    // client responses
    "Pb.GenericResponse",
    "Pb.DialogResponse",
    "Pb.CharacterResponse",
    "Pb.EditBlobResponse",
    // nested
    "Pb.ScreenMenu.MenuItem",
    "Pb.Dialog.Option",
    "Pb.IdSec.PermittedPerson",
    "Pb.IdSec.PermittedPerson.PermitCategory",
    "Pb.GridLookup.GridRow",
    "Pb.GridLookup.GridColumn",
    "Pb.NavBarItemList.BarItem",
};

const FieldSpec kFields[] = {
    // envelope: header, then payloads from server to client, then the client's responses
    { "Pb.UIEnvelope", 1, "pid", Opt, T::TYPE_UINT32, nullptr, nullptr },
    { "Pb.UIEnvelope", 2, "window_id", Opt, T::TYPE_UINT32, nullptr, nullptr },
    { "Pb.UIEnvelope", 1001, "handshake", Opt, T::TYPE_MESSAGE, "Pb.Handshake", nullptr },
    { "Pb.UIEnvelope", 1002, "create_session", Opt, T::TYPE_MESSAGE, "Pb.CreateSession", nullptr },
    { "Pb.UIEnvelope", 1003, "set_title", Opt, T::TYPE_MESSAGE, "Pb.SetTitle", nullptr },
    { "Pb.UIEnvelope", 1004, "hide", Opt, T::TYPE_MESSAGE, "Pb.Hide", nullptr },
    { "Pb.UIEnvelope", 1005, "show", Opt, T::TYPE_MESSAGE, "Pb.Show", nullptr },
    { "Pb.UIEnvelope", 1006, "set_status", Opt, T::TYPE_MESSAGE, "Pb.SetStatus", nullptr },
    { "Pb.UIEnvelope", 1007, "set_error", Opt, T::TYPE_MESSAGE, "Pb.SetError", nullptr },
    { "Pb.UIEnvelope", 1008, "beep", Opt, T::TYPE_MESSAGE, "Pb.Beep", nullptr },
    { "Pb.UIEnvelope", 1009, "help", Opt, T::TYPE_MESSAGE, "Pb.Help", nullptr },
    { "Pb.UIEnvelope", 1010, "p_prompt", Opt, T::TYPE_MESSAGE, "Pb.PPrompt", nullptr },
    { "Pb.UIEnvelope", 1011, "clear_rows", Opt, T::TYPE_MESSAGE, "Pb.ClearRows", nullptr },
    { "Pb.UIEnvelope", 1012, "set_mode", Opt, T::TYPE_MESSAGE, "Pb.SetMode", nullptr },
    { "Pb.UIEnvelope", 1013, "load_screen", Opt, T::TYPE_MESSAGE, "Pb.LoadScreen", nullptr },
    { "Pb.UIEnvelope", 1014, "put_field", Opt, T::TYPE_MESSAGE, "Pb.PutField", nullptr },
    { "Pb.UIEnvelope", 1015, "activate_field", Opt, T::TYPE_MESSAGE, "Pb.ActivateField", nullptr },
    { "Pb.UIEnvelope", 1016, "deactivate", Opt, T::TYPE_MESSAGE, "Pb.Deactivate", nullptr },
    { "Pb.UIEnvelope", 1017, "set_focus", Opt, T::TYPE_MESSAGE, "Pb.SetFocus", nullptr },
    { "Pb.UIEnvelope", 1018, "screen_menu", Opt, T::TYPE_MESSAGE, "Pb.ScreenMenu", nullptr },
    { "Pb.UIEnvelope", 1019, "keyboard_mode", Opt, T::TYPE_MESSAGE, "Pb.KeyboardMode", nullptr },
    { "Pb.UIEnvelope", 1020, "dialog", Opt, T::TYPE_MESSAGE, "Pb.Dialog", nullptr },
    { "Pb.UIEnvelope", 1021, "end_dialog", Opt, T::TYPE_MESSAGE, "Pb.EndDialog", nullptr },
    { "Pb.UIEnvelope", 1022, "end_session", Opt, T::TYPE_MESSAGE, "Pb.EndSession", nullptr },
    { "Pb.UIEnvelope", 1023, "table_lookup", Opt, T::TYPE_MESSAGE, "Pb.TableLookup", nullptr },
    { "Pb.UIEnvelope", 1024, "minimize", Opt, T::TYPE_MESSAGE, "Pb.Minimize", nullptr },
    { "Pb.UIEnvelope", 1025, "restore", Opt, T::TYPE_MESSAGE, "Pb.Restore", nullptr },
    { "Pb.UIEnvelope", 1026, "push_window", Opt, T::TYPE_MESSAGE, "Pb.PushWindow", nullptr },
    { "Pb.UIEnvelope", 1027, "pop_window", Opt, T::TYPE_MESSAGE, "Pb.PopWindow", nullptr },
    { "Pb.UIEnvelope", 1028, "file_message", Opt, T::TYPE_MESSAGE, "Pb.FileMessage", nullptr },
    { "Pb.UIEnvelope", 1029, "file_request", Opt, T::TYPE_MESSAGE, "Pb.FileRequest", nullptr },
    { "Pb.UIEnvelope", 1030, "load_popup", Opt, T::TYPE_MESSAGE, "Pb.LoadPopup", nullptr },
    { "Pb.UIEnvelope", 1031, "id_sec", Opt, T::TYPE_MESSAGE, "Pb.IdSec", nullptr },
    { "Pb.UIEnvelope", 1032, "edit_blob", Opt, T::TYPE_MESSAGE, "Pb.EditBlob", nullptr },
    { "Pb.UIEnvelope", 1033, "pause", Opt, T::TYPE_MESSAGE, "Pb.Pause", nullptr },
    { "Pb.UIEnvelope", 1034, "compositor", Opt, T::TYPE_MESSAGE, "Pb.Compositor", nullptr },
    { "Pb.UIEnvelope", 1035, "grid_lookup", Opt, T::TYPE_MESSAGE, "Pb.GridLookup", nullptr },
    { "Pb.UIEnvelope", 1036, "row_count", Opt, T::TYPE_MESSAGE, "Pb.RowCount", nullptr },
    { "Pb.UIEnvelope", 1037, "lookup_status", Opt, T::TYPE_MESSAGE, "Pb.LookupStatus", nullptr },
    { "Pb.UIEnvelope", 1038, "navbar_item_list", Opt, T::TYPE_MESSAGE, "Pb.NavBarItemList", nullptr },
    { "Pb.UIEnvelope", 1039, "navbar_current_item", Opt, T::TYPE_MESSAGE, "Pb.NavBarCurrentItem", nullptr },
    { "Pb.UIEnvelope", 1040, "navbar_status", Opt, T::TYPE_MESSAGE, "Pb.NavBarStatus", nullptr },
    { "Pb.UIEnvelope", 2001, "table_lookup_response", Opt, T::TYPE_MESSAGE, "Pb.TableLookupResponse", nullptr },
    { "Pb.UIEnvelope", 2002, "dialog_response", Opt, T::TYPE_MESSAGE, "Pb.DialogResponse", nullptr },
    { "Pb.UIEnvelope", 2003, "generic_response", Opt, T::TYPE_MESSAGE, "Pb.GenericResponse", nullptr },
    { "Pb.UIEnvelope", 2004, "character_response", Opt, T::TYPE_MESSAGE, "Pb.CharacterResponse", nullptr },
    { "Pb.UIEnvelope", 2005, "edit_blob_response", Opt, T::TYPE_MESSAGE, "Pb.EditBlobResponse", nullptr },
    { "Pb.UIEnvelope", 2006, "grid_lookup_response", Opt, T::TYPE_MESSAGE, "Pb.GridLookupResponse", nullptr },

    { "Pb.Handshake", 1, "ui_version", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Handshake", 2, "is_menuopt", Opt, T::TYPE_BOOL, nullptr, "false" },
    { "Pb.Handshake", 100, "type", Opt, T::TYPE_ENUM, "Pb.Handshake.Type", "CLASSIC" },

    { "Pb.FieldId", 1, "screen_id", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.FieldId", 2, "field_name", Opt, T::TYPE_STRING, nullptr, nullptr },

    // session, window and status
    { "Pb.CreateSession", 1, "app_name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.CreateSession", 2, "menupath", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.SetTitle", 1, "window_title", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.SetTitle", 2, "screen_id", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.SetStatus", 1, "status_text", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.SetError", 1, "error_text", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Help", 1, "help_url", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.PPrompt", 1, "line1", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.PPrompt", 2, "line2", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ClearRows", 1, "first_row", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.ClearRows", 2, "last_row", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.SetMode", 1, "query_mode", Opt, T::TYPE_BOOL, nullptr, nullptr },
    { "Pb.KeyboardMode", 1, "mode", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.FileMessage", 1, "is_binary", Opt, T::TYPE_BOOL, nullptr, "false" },
    { "Pb.FileMessage", 2, "name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.FileMessage", 3, "file", Opt, T::TYPE_BYTES, nullptr, nullptr },
    { "Pb.FileRequest", 1, "name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Compositor", 1, "ui_file", Opt, T::TYPE_BYTES, nullptr, nullptr },

    // screens and fields
    { "Pb.LoadScreen", 1, "screen", Opt, T::TYPE_BYTES, nullptr, nullptr },
    { "Pb.LoadScreen", 2, "screen_id", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadScreen", 3, "column", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadScreen", 4, "row", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadScreen", 5, "screen_path", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.LoadPopup", 1, "screen", Opt, T::TYPE_BYTES, nullptr, nullptr },
    { "Pb.LoadPopup", 2, "screen_id", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadPopup", 3, "column", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadPopup", 4, "row", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LoadPopup", 5, "screen_path", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.PutField", 1, "field_id", Opt, T::TYPE_MESSAGE, "Pb.FieldId", nullptr },
    { "Pb.PutField", 2, "attribute_mask", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.PutField", 3, "data_type", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.PutField", 4, "color", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.PutField", 5, "data", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ActivateField", 1, "field_id", Opt, T::TYPE_MESSAGE, "Pb.FieldId", nullptr },
    { "Pb.ActivateField", 2, "comment", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ActivateField", 3, "activate", Opt, T::TYPE_BOOL, nullptr, "true" },
    { "Pb.SetFocus", 1, "field_id", Opt, T::TYPE_MESSAGE, "Pb.FieldId", nullptr },

    // ring menu, dialogs and overlays
    { "Pb.ScreenMenu", 1, "menu_info", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ScreenMenu", 2, "menu_item", Rep, T::TYPE_MESSAGE, "Pb.ScreenMenu.MenuItem", nullptr },
    { "Pb.ScreenMenu.MenuItem", 1, "level", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.ScreenMenu.MenuItem", 2, "comment", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ScreenMenu.MenuItem", 3, "label", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ScreenMenu.MenuItem", 4, "icon", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.ScreenMenu.MenuItem", 5, "shortcut_key", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.Dialog", 1, "type", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.Dialog", 2, "title", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Dialog", 3, "prompt", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Dialog", 4, "allow_cancel", Opt, T::TYPE_BOOL, nullptr, nullptr },
    { "Pb.Dialog", 5, "option", Rep, T::TYPE_MESSAGE, "Pb.Dialog.Option", nullptr },
    { "Pb.Dialog", 6, "default_choice", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.Dialog.Option", 1, "text", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.Dialog.Option", 2, "key", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.IdSec", 1, "field_name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.IdSec", 2, "id_number", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.IdSec", 3, "title", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.IdSec", 4, "image", Opt, T::TYPE_BYTES, nullptr, nullptr },
    { "Pb.IdSec", 5, "permitted_person", Rep, T::TYPE_MESSAGE, "Pb.IdSec.PermittedPerson", nullptr },
    { "Pb.IdSec.PermittedPerson", 1, "name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.IdSec.PermittedPerson", 2, "relation", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.IdSec.PermittedPerson", 3, "category", Rep, T::TYPE_MESSAGE, "Pb.IdSec.PermittedPerson.PermitCategory",
      nullptr },
    { "Pb.IdSec.PermittedPerson.PermitCategory", 1, "name", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.IdSec.PermittedPerson.PermitCategory", 2, "permission", Rep, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.EditBlob", 1, "readonly", Opt, T::TYPE_BOOL, nullptr, "false" },
    { "Pb.EditBlob", 2, "blob", Opt, T::TYPE_BYTES, nullptr, nullptr },
    { "Pb.EditBlob", 3, "field_id", Opt, T::TYPE_MESSAGE, "Pb.FieldId", nullptr },
    { "Pb.Pause", 1, "message", Opt, T::TYPE_STRING, nullptr, nullptr },

    // lookups and the form bar
    { "Pb.TableLookup", 1, "item", Rep, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.TableLookupResponse", 1, "value", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookup", 1, "screen", Opt, T::TYPE_MESSAGE, "Pb.LoadScreen", nullptr },
    { "Pb.GridLookup", 2, "header", Rep, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookup", 3, "row", Rep, T::TYPE_MESSAGE, "Pb.GridLookup.GridRow", nullptr },
    { "Pb.GridLookup", 4, "title", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookup", 5, "column", Rep, T::TYPE_MESSAGE, "Pb.GridLookup.GridColumn", nullptr },
    { "Pb.GridLookup.GridRow", 1, "index", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.GridLookup.GridRow", 2, "item", Rep, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookup.GridColumn", 1, "header", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookup.GridColumn", 2, "type", Opt, T::TYPE_ENUM, "Pb.DisplayType", nullptr },
    { "Pb.GridLookup.GridColumn", 3, "is_hidden", Opt, T::TYPE_BOOL, nullptr, "false" },
    { "Pb.GridLookup.GridColumn", 4, "field_ptr", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GridLookupResponse", 1, "value", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.LookupStatus", 1, "is_active", Opt, T::TYPE_BOOL, nullptr, "true" },
    { "Pb.RowCount", 1, "current", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.RowCount", 2, "maximum", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.NavBarItemList", 1, "bar_item", Rep, T::TYPE_MESSAGE, "Pb.NavBarItemList.BarItem", nullptr },
    { "Pb.NavBarItemList.BarItem", 1, "index", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.NavBarItemList.BarItem", 2, "label", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.NavBarItemList.BarItem", 3, "shortcut_key", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.NavBarCurrentItem", 1, "index", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.NavBarStatus", 1, "is_enabled", Opt, T::TYPE_BOOL, nullptr, "true" },

    // client responses
    { "Pb.GenericResponse", 1, "command", Opt, T::TYPE_ENUM, "Pb.GenericResponse.Commands", nullptr },
    { "Pb.GenericResponse", 2, "key_code", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.GenericResponse", 3, "field_id", Opt, T::TYPE_MESSAGE, "Pb.FieldId", nullptr },
    { "Pb.GenericResponse", 4, "data", Opt, T::TYPE_STRING, nullptr, nullptr },
    { "Pb.GenericResponse", 5, "supports_idsec", Opt, T::TYPE_BOOL, nullptr, "false" },
    { "Pb.DialogResponse", 1, "response", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.CharacterResponse", 1, "character", Opt, T::TYPE_INT32, nullptr, nullptr },
    { "Pb.EditBlobResponse", 1, "blob", Opt, T::TYPE_BYTES, nullptr, nullptr },
};

const char* const kEnums[] = {
    "Pb.Handshake.Type",
    "Pb.GenericResponse.Commands",
    "Pb.DisplayType",
    "Pb.Key",
};

// Values in declaration order; the value 0 comes first in every enum.
const EnumValueSpec kEnumValues[] = {
    { "Pb.Handshake.Type", "CLASSIC", 0 },
    { "Pb.Handshake.Type", "TERMINAL", 1 },
    { "Pb.Handshake.Type", "DICTEDIT", 2 },

    { "Pb.GenericResponse.Commands", "VUGUI_UNKNOWN", 0 },
    { "Pb.GenericResponse.Commands", "VUGUI_KEY", 1 },
    { "Pb.GenericResponse.Commands", "VUGUI_DO_IDSEC", 2 },
    { "Pb.GenericResponse.Commands", "VUGUI_CHANGE_FOCUS", 3 },
    { "Pb.GenericResponse.Commands", "VUGUI_DO_TABLE", 4 },
    { "Pb.GenericResponse.Commands", "VUGUI_MENU", 5 },
    { "Pb.GenericResponse.Commands", "VUGUI_BUTTON_PRESSED", 6 },

    { "Pb.DisplayType", "CHARACTER", 0 },
    { "Pb.DisplayType", "INTEGER", 1 },
    { "Pb.DisplayType", "FLOAT", 2 },
    { "Pb.DisplayType", "DATE", 3 },
    { "Pb.DisplayType", "DATETIME", 4 },
    { "Pb.DisplayType", "INTERVAL", 5 },

    { "Pb.Key", "VUGUI_NONE", 0 },
    { "Pb.Key", "VUGUI_ABORT", 2000 },
    { "Pb.Key", "VUGUI_DONE", 2001 },
    { "Pb.Key", "VUGUI_DONEX", 2002 },
    { "Pb.Key", "VUGUI_TABLE", 2003 },
    { "Pb.Key", "VUGUI_ENTER", 2004 },
    { "Pb.Key", "VUGUI_UP", 2005 },
    { "Pb.Key", "VUGUI_DOWN", 2006 },
    { "Pb.Key", "VUGUI_LEFT", 2007 },
    { "Pb.Key", "VUGUI_RIGHT", 2008 },
    { "Pb.Key", "VUGUI_PGUP", 2009 },
    { "Pb.Key", "VUGUI_PGDOWN", 2010 },
    { "Pb.Key", "VUGUI_FORWARD", 2011 },
    { "Pb.Key", "VUGUI_PREVIOUS", 2012 },
    { "Pb.Key", "VUGUI_ADD_LINE", 2013 },
    { "Pb.Key", "VUGUI_DEL_LINE", 2014 },
    { "Pb.Key", "VUGUI_KEYG", 2015 },
    { "Pb.Key", "VUGUI_KEYN", 2016 },
    { "Pb.Key", "VUGUI_KEYU", 2017 },
    { "Pb.Key", "VUGUI_KEYV", 2018 },
    { "Pb.Key", "VUGUI_KEYY", 2019 },
    { "Pb.Key", "VUGUI_HELP", 2020 },
    { "Pb.Key", "VUGUI_CLEARS", 2021 },
    { "Pb.Key", "VUGUI_FIELD_HELP", 2022 },
    { "Pb.Key", "VUGUI_EDIT_BLOB", 2023 },
};

const DescriptorPool* pool()
{
    return DescriptorPool::generated_pool();
}

const FileDescriptor* schemaFile()
{
    return pool()->FindFileByName("uidlg.proto");
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

QString labelText(T::Label label)
{
    switch (label) {
    case T::LABEL_OPTIONAL:
        return QStringLiteral("optional");
    case T::LABEL_REPEATED:
        return QStringLiteral("repeated");
    case T::LABEL_REQUIRED:
        return QStringLiteral("required");
    }
    return QStringLiteral("?");
}

QString typeText(T::Type type, const char* refType)
{
    if (refType)
        return QString::fromLatin1(refType);
    return QString::fromLatin1(T::TypeName(type));
}

// The declared default of a field as the schema would spell it, or a null string when
// the field declares none.
QString declaredDefault(const FieldDescriptor* f)
{
    if (!f->has_default_value())
        return QString();
    switch (f->cpp_type()) {
    case T::CPPTYPE_BOOL:
        return f->default_value_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case T::CPPTYPE_ENUM:
        return qs(f->default_value_enum()->name());
    case T::CPPTYPE_INT32:
        return QString::number(f->default_value_int32());
    case T::CPPTYPE_UINT32:
        return QString::number(f->default_value_uint32());
    case T::CPPTYPE_STRING:
        return qs(f->default_value_string());
    default:
        return QStringLiteral("<default of an unexpected type>");
    }
}

// Visits every message of the file, nested ones included.
void forEachMessage(const Descriptor* d, const std::function<void(const Descriptor*)>& visit)
{
    visit(d);
    for (int i = 0; i < d->nested_type_count(); ++i)
        forEachMessage(d->nested_type(i), visit);
}

void forEachMessage(const std::function<void(const Descriptor*)>& visit)
{
    const FileDescriptor* file = schemaFile();
    for (int i = 0; file && i < file->message_type_count(); ++i)
        forEachMessage(file->message_type(i), visit);
}

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced));
}

QByteArray encode(const Pb::UIEnvelope& envelope)
{
    QByteArray out;
    if (!Protocol::serialize(envelope, out))
        return QByteArray("<refused>");
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Pb::UIEnvelope)

class TestUidlgSchema : public QObject
{
    Q_OBJECT
private slots:
    void fileStandsAlone();
    void messageAndEnumCounts();
    void messages_data();
    void messages();
    void fields_data();
    void fields();
    void enums_data();
    void enums();
    void declaredDefaults();
    void noRequiredFieldsNoOneofs();
    void generatedNames();
    void goldenBytes_data();
    void goldenBytes();
};

void TestUidlgSchema::fileStandsAlone()
{
    const FileDescriptor* file = schemaFile();
    QVERIFY2(file, "uidlg.proto is not registered with the generated descriptor pool");
    QCOMPARE(qs(file->package()), QStringLiteral("Pb"));
    QVERIFY2(file->syntax() == FileDescriptor::SYNTAX_PROTO2, "uidlg.proto is not a proto2 schema");
    QCOMPARE(file->dependency_count(), 0);
    QCOMPARE(file->service_count(), 0);
    QCOMPARE(file->extension_count(), 0);
    QVERIFY2(pool()->FindMessageTypeByName("Pb.UIEnvelope")->file() == file,
             "Pb.UIEnvelope is not declared in uidlg.proto");
}

void TestUidlgSchema::messageAndEnumCounts()
{
    const FileDescriptor* file = schemaFile();
    QVERIFY(file);
    int messages = 0;
    int enums = file->enum_type_count();
    forEachMessage([&](const Descriptor* d) {
        ++messages;
        enums += d->enum_type_count();
    });
    QCOMPARE(file->message_type_count(), 48);
    QCOMPARE(messages, 55);
    QCOMPARE(file->enum_type_count(), 2);
    QCOMPARE(enums, 4);
    // The tables below must cover the same numbers, or the per-item checks miss something.
    QCOMPARE(int(std::size(kMessages)), 55);
    QCOMPARE(int(std::size(kEnums)), 4);
}

void TestUidlgSchema::messages_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QStringList>("expectedFields");
    for (const char* name : kMessages) {
        QStringList fields;
        for (const FieldSpec& f : kFields) {
            if (qstrcmp(f.message, name) == 0)
                fields << QString::fromLatin1(f.name);
        }
        QTest::newRow(name) << QString::fromLatin1(name) << fields;
    }
}

// Each message exists under its full name and declares exactly the fields of the table:
// none missing, none extra.
void TestUidlgSchema::messages()
{
    QFETCH(QString, fullName);
    QFETCH(QStringList, expectedFields);
    const Descriptor* d = pool()->FindMessageTypeByName(fullName.toStdString());
    QVERIFY2(d, qPrintable(fullName + " is not in the schema"));
    QVERIFY2(d->file() == schemaFile(), qPrintable(fullName + " is not declared in uidlg.proto"));

    QStringList actual;
    for (int i = 0; i < d->field_count(); ++i)
        actual << qs(d->field(i)->name());
    const QSet<QString> expectedSet(expectedFields.begin(), expectedFields.end());
    const QSet<QString> actualSet(actual.begin(), actual.end());
    QStringList missing = (expectedSet - actualSet).values();
    QStringList extra = (actualSet - expectedSet).values();
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(fullName + " lacks the field(s) " + missing.join(QStringLiteral(", "))));
    QVERIFY2(extra.isEmpty(), qPrintable(fullName + " has unexpected field(s) " + extra.join(QStringLiteral(", "))));
    QCOMPARE(actual.size(), expectedFields.size());
}

void TestUidlgSchema::fields_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("label");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("refType");
    for (const FieldSpec& f : kFields) {
        const QString row = QStringLiteral("%1.%2 is %3 %4 = %5")
                                .arg(QString::fromLatin1(f.message), QString::fromLatin1(f.name), labelText(f.label),
                                     typeText(f.type, f.refType))
                                .arg(f.number);
        QTest::newRow(qPrintable(row)) << QString::fromLatin1(f.message) << QString::fromLatin1(f.name) << f.number
                                       << int(f.label) << int(f.type) << QString::fromLatin1(f.refType);
    }
}

void TestUidlgSchema::fields()
{
    QFETCH(QString, message);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, label);
    QFETCH(int, type);
    QFETCH(QString, refType);

    const Descriptor* d = pool()->FindMessageTypeByName(message.toStdString());
    QVERIFY2(d, qPrintable(message + " is not in the schema"));
    const FieldDescriptor* f = d->FindFieldByName(name.toStdString());
    const QString field = message + QLatin1Char('.') + name;
    QVERIFY2(f, qPrintable(field + " is not declared"));

    QVERIFY2(f->number() == number,
             qPrintable(QStringLiteral("%1 has number %2, expected %3").arg(field).arg(f->number()).arg(number)));
    QVERIFY2(
        f->label() == T::Label(label),
        qPrintable(
            QStringLiteral("%1 is %2, expected %3").arg(field, labelText(f->label()), labelText(T::Label(label)))));
    QVERIFY2(f->type() == T::Type(type),
             qPrintable(QStringLiteral("%1 has type %2, expected %3")
                            .arg(field, QString::fromLatin1(f->type_name()),
                                 QString::fromLatin1(T::TypeName(T::Type(type))))));

    QString actualRef;
    if (f->message_type())
        actualRef = qs(f->message_type()->full_name());
    else if (f->enum_type())
        actualRef = qs(f->enum_type()->full_name());
    QVERIFY2(actualRef == refType,
             qPrintable(QStringLiteral("%1 refers to type \"%2\", expected \"%3\"").arg(field, actualRef, refType)));
    QCOMPARE(qs(f->full_name()), field);
}

void TestUidlgSchema::enums_data()
{
    QTest::addColumn<QString>("enumName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("numbers");
    for (const char* e : kEnums) {
        QStringList names;
        QList<int> numbers;
        for (const EnumValueSpec& v : kEnumValues) {
            if (qstrcmp(v.enumName, e) == 0) {
                names << QString::fromLatin1(v.name);
                numbers << v.number;
            }
        }
        QTest::newRow(e) << QString::fromLatin1(e) << names << numbers;
    }
}

// Each enum declares exactly the values of the table, in that order (so the value 0
// first), with their numbers.
void TestUidlgSchema::enums()
{
    QFETCH(QString, enumName);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, numbers);
    const EnumDescriptor* e = pool()->FindEnumTypeByName(enumName.toStdString());
    QVERIFY2(e, qPrintable(enumName + " is not in the schema"));
    QVERIFY2(e->file() == schemaFile(), qPrintable(enumName + " is not declared in uidlg.proto"));

    QStringList actualNames;
    QList<int> actualNumbers;
    for (int i = 0; i < e->value_count(); ++i) {
        actualNames << qs(e->value(i)->name());
        actualNumbers << e->value(i)->number();
    }
    for (int i = 0; i < qMax(names.size(), actualNames.size()); ++i) {
        const QString want = i < names.size() ? names.at(i) : QStringLiteral("nothing");
        const QString got = i < actualNames.size() ? actualNames.at(i) : QStringLiteral("nothing");
        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("%1 declares %2 as its value number %3 in order, expected %4")
                                .arg(enumName, got)
                                .arg(i + 1)
                                .arg(want)));
    }
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(actualNumbers.at(i) == numbers.at(i),
                 qPrintable(QStringLiteral("%1.%2 is %3, expected %4")
                                .arg(enumName, names.at(i))
                                .arg(actualNumbers.at(i))
                                .arg(numbers.at(i))));
    }
}

// Exactly the fields of the table declare a default, each with its value; no other field
// of the schema declares one.
void TestUidlgSchema::declaredDefaults()
{
    std::map<std::string, QString> expected;
    for (const FieldSpec& f : kFields) {
        if (f.declaredDefault)
            expected[std::string(f.message) + '.' + f.name] = QString::fromLatin1(f.declaredDefault);
    }
    QCOMPARE(int(expected.size()), 9);

    QStringList faults;
    int declared = 0;
    forEachMessage([&](const Descriptor* d) {
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor* f = d->field(i);
            const QString actual = declaredDefault(f);
            const auto it = expected.find(f->full_name());
            if (it == expected.end()) {
                if (!actual.isNull())
                    faults << QStringLiteral("%1 declares default %2 but should declare none")
                                  .arg(qs(f->full_name()), actual);
                continue;
            }
            ++declared;
            if (actual.isNull())
                faults << QStringLiteral("%1 declares no default, expected %2").arg(qs(f->full_name()), it->second);
            else if (actual != it->second)
                faults << QStringLiteral("%1 declares default %2, expected %3")
                              .arg(qs(f->full_name()), actual, it->second);
        }
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(declared, int(expected.size()));

    // The three that read true when absent, through the generated accessors.
    QVERIFY(Pb::ActivateField().activate());
    QVERIFY(Pb::LookupStatus().is_active());
    QVERIFY(Pb::NavBarStatus().is_enabled());
}

void TestUidlgSchema::noRequiredFieldsNoOneofs()
{
    QStringList faults;
    int visited = 0;
    forEachMessage([&](const Descriptor* d) {
        ++visited;
        if (d->oneof_decl_count() != 0)
            faults << qs(d->full_name()) + " declares a one-of";
        for (int i = 0; i < d->field_count(); ++i) {
            if (d->field(i)->is_required())
                faults << qs(d->field(i)->full_name()) + " is required";
        }
    });
    QCOMPARE(visited, 55);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// The names under which the rest of the client reaches the generated code.
void TestUidlgSchema::generatedNames()
{
    static_assert(Pb::Handshake::DICTEDIT == 2, "Pb::Handshake::DICTEDIT");
    static_assert(Pb::Handshake_Type_TERMINAL == 1, "Pb::Handshake_Type_TERMINAL");
    static_assert(Pb::GenericResponse::VUGUI_BUTTON_PRESSED == 6, "Pb::GenericResponse::VUGUI_BUTTON_PRESSED");
    static_assert(Pb::VUGUI_DONE == 2001 && Pb::VUGUI_EDIT_BLOB == 2023, "Pb::Key values");
    static_assert(Pb::DATE == 3, "Pb::DisplayType values");

    QCOMPARE(qs(Pb::IdSec_PermittedPerson_PermitCategory::descriptor()->full_name()),
             QStringLiteral("Pb.IdSec.PermittedPerson.PermitCategory"));
    QCOMPARE(qs(Pb::IdSec::PermittedPerson::PermitCategory::descriptor()->full_name()),
             QStringLiteral("Pb.IdSec.PermittedPerson.PermitCategory"));
    QCOMPARE(qs(Pb::ScreenMenu_MenuItem::descriptor()->full_name()), QStringLiteral("Pb.ScreenMenu.MenuItem"));
    QCOMPARE(qs(Pb::GenericResponse_Commands_descriptor()->full_name()), QStringLiteral("Pb.GenericResponse.Commands"));

    // The validity functions hold exactly the declared numbers.
    QVERIFY(Pb::GenericResponse_Commands_IsValid(0));
    QVERIFY(Pb::GenericResponse_Commands_IsValid(6));
    QVERIFY(!Pb::GenericResponse_Commands_IsValid(7));
    QVERIFY(!Pb::GenericResponse_Commands_IsValid(-1));
    QVERIFY(Pb::Key_IsValid(0));
    QVERIFY(Pb::Key_IsValid(2000));
    QVERIFY(Pb::Key_IsValid(2023));
    QVERIFY(!Pb::Key_IsValid(1));
    QVERIFY(!Pb::Key_IsValid(1999));
    QVERIFY(!Pb::Key_IsValid(2024));
    QVERIFY(Pb::Handshake_Type_IsValid(2));
    QVERIFY(!Pb::Handshake_Type_IsValid(3));
    QVERIFY(Pb::DisplayType_IsValid(5));
    QVERIFY(!Pb::DisplayType_IsValid(6));
}

void TestUidlgSchema::goldenBytes_data()
{
    QTest::addColumn<Pb::UIEnvelope>("envelope");
    QTest::addColumn<QByteArray>("golden");

    // pid 0 and window_id 0 present; field 1001, length-delimited: tag (1001 << 3) | 2 =
    // 8010 = varint CA 3E; handshake of 11 bytes: ui_version (1, length-delimited) "1.9.0-285".
    {
        Pb::UIEnvelope e;
        e.set_pid(0);
        e.set_window_id(0);
        e.mutable_handshake()->set_ui_version(Protocol::ClientVersion);
        QTest::newRow("the client's handshake carries zero pid and window id and only ui_version")
            << e << (hex("08 00 10 00 CA 3E 0B 0A 09") + QByteArray("1.9.0-285"));
    }
    // pid 812 = varint AC 06; field 2003: tag 16026 = varint 9A 7D; generic response of 20
    // bytes: command 3, field_id (3, 11 bytes: screen_id 3, field_name "cust_no"), data "abc".
    {
        Pb::UIEnvelope e;
        e.set_pid(812);
        e.set_window_id(0);
        Pb::GenericResponse* r = e.mutable_generic_response();
        r->set_command(Pb::GenericResponse::VUGUI_CHANGE_FOCUS);
        r->mutable_field_id()->set_screen_id(3);
        r->mutable_field_id()->set_field_name("cust_no");
        r->set_data("abc");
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
        r->set_supports_idsec(true);
        QTest::newRow("the identity button says the client supports the identity display")
            << e << hex("08 07 10 00 9A 7D 10 08 02 1A 06 08 01 12 02 69 64 22 02 34 32 28 01");
    }
    // A cancelled selector: field 2002 = tag 16018 = varint 92 7D; response 2000 = D0 0F.
    {
        Pb::UIEnvelope e;
        e.set_pid(0);
        e.set_window_id(0);
        e.mutable_dialog_response()->set_response(Pb::VUGUI_ABORT);
        QTest::newRow("a cancelled selector answers 2000") << e << hex("08 00 10 00 92 7D 03 08 D0 0F");
    }
    // From the server: field 1011 = tag 8090 = varint 9A 3F; a negative int32 is a ten-byte
    // varint (sign-extended to 64 bits), not a zigzag one.
    {
        Pb::UIEnvelope e;
        Pb::ClearRows* c = e.mutable_clear_rows();
        c->set_first_row(5);
        c->set_last_row(-1);
        QTest::newRow("clear rows to the end sends last_row -1 as a ten-byte varint")
            << e << hex("9A 3F 0D 08 05 10 FF FF FF FF FF FF FF FF FF 01");
    }
    // From the server: field 1031 = tag 8250 = varint BA 40; a person with one category
    // holding two permissions, nested two levels deep.
    {
        Pb::UIEnvelope e;
        e.set_pid(812);
        Pb::IdSec_PermittedPerson* p = e.mutable_id_sec()->add_permitted_person();
        p->set_name("Ann");
        Pb::IdSec_PermittedPerson_PermitCategory* c = p->add_category();
        c->set_name("Grades");
        c->add_permission("view");
        c->add_permission("edit");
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
        a->set_activate(false);
        // field 1015 = tag 8122 = varint BA 3F
        QTest::newRow("deactivating one field sends activate false") << e << hex("BA 3F 09 0A 05 08 02 12 01 78 18 00");
    }
}

// The encoder writes exactly the bytes worked out by hand, and those bytes parse back
// into exactly the message they were worked out from, with nothing left over.
void TestUidlgSchema::goldenBytes()
{
    QFETCH(Pb::UIEnvelope, envelope);
    QFETCH(QByteArray, golden);

    const QByteArray encoded = encode(envelope);
    QVERIFY2(encoded == golden,
             qPrintable(QStringLiteral("encoded %1, expected %2")
                            .arg(QString::fromLatin1(encoded.toHex(' ')), QString::fromLatin1(golden.toHex(' ')))));

    Pb::UIEnvelope parsed;
    QVERIFY2(parsed.ParseFromArray(golden.constData(), golden.size()), "the golden bytes do not parse");
    std::string differences;
    google::protobuf::util::MessageDifferencer differ;
    differ.ReportDifferencesToString(&differences);
    QVERIFY2(differ.Compare(envelope, parsed), differences.c_str());
    QVERIFY2(parsed.unknown_fields().empty(), "the golden bytes left unknown fields in the envelope");
    QCOMPARE(encode(parsed), golden);
}

VU_TEST_MAIN(TestUidlgSchema)
#include "tst_uidlgschema.moc"
