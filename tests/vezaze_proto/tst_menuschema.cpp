// The menu-server schema, held against the protocol's tables and against bytes worked out
// by hand from the wire format.
#include "support/SchemaTable.h"
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"
#include "menu.pb.h"

#include <QByteArray>

#include <vector>

using namespace vutest::schema;

namespace {

// Holds the menu protocol's wire format to two independent statements of it. A hand-written table
// lists the messages with their field numbers, labels, types and defaults, and the enums with
// their values; the test class hands that table to its base class through schema(). A data-driven
// test then builds a handshake envelope, compares its serialized form with bytes composed by hand,
// and parses the same hand-made bytes back. A deliberate protocol change therefore has to be made
// in the table as well and, when it touches the handshake, in the golden bytes.
constexpr Label Opt = Label::Optional;
// Marks the list fields, such as "release" in Menu.ReleaseList. The "menudata" field of
// Menu.MenuData is a list of its own type, so menus nest to form a tree.
constexpr Label Rep = Label::Repeated;

// Hands out one shared table by reference. The reference stays good until the program ends because
// the object behind it is a function-local static, built on the first call and reused by later
// ones.
const Schema& menuSchema()
{
    // The order is file name, package, message count, enum count, messages, enums. The 38 counts
    // nested types such as Menu.ReleaseList.Release as well, and the 5 matches the enum list, so
    // adding or removing an entry means changing the number too. A field reads as name, number,
    // label, type and, where it has one, its default as text: "port" is field 3, an int32 with
    // default "33333". The descriptor and IsValid entries are pointers to generated functions;
    // nothing is called while the table is built.
    static const Schema schema {
        "menu.proto",
        "Menu",
        38,
        5,
        {
            // Envelope, log-in, status and password messages.
            { "Menu.Envelope",
              {
                  { "handshake", 1, Opt, "Menu.Handshake" },
                  { "shutdown", 2, Opt, "Menu.ShutItdown" },
                  { "statusmessage", 3, Opt, "Menu.StatusMessage" },
                  { "echomessage", 4, Opt, "Menu.EchoMessage" },
                  { "file", 5, Opt, "Menu.File" },
                  { "releaselist", 1001, Opt, "Menu.ReleaseList" },
                  { "authstatus", 1002, Opt, "Menu.AuthStatus" },
                  { "menudata", 1003, Opt, "Menu.MenuData" },
                  { "schedprocdata", 1004, Opt, "Menu.SchedProcData" },
                  { "fileinfodata", 1005, Opt, "Menu.FileInfoData" },
                  { "printerdata", 1006, Opt, "Menu.PrinterData" },
                  { "fileoperationresponse", 1007, Opt, "Menu.FileOperationResponse" },
                  { "historyfile", 1008, Opt, "Menu.HistoryFile" },
                  { "changepasswordstatus", 1009, Opt, "Menu.ChangePasswordStatus" },
                  { "launchurl", 1010, Opt, "Menu.LaunchUrl" },
                  { "schedproccount", 1011, Opt, "Menu.SchedProcCount" },
                  { "authenticate", 2001, Opt, "Menu.Authenticate" },
                  { "releasedatarequest", 2002, Opt, "Menu.ReleaseDataRequest" },
                  { "userdatarequest", 2003, Opt, "Menu.UserDataRequest" },
                  { "menudatarequest", 2004, Opt, "Menu.MenuDataRequest" },
                  { "removeschedprocrequest", 2005, Opt, "Menu.RemoveSchedProcRequest" },
                  { "schedprocdatarequest", 2006, Opt, "Menu.SchedProcDataRequest" },
                  { "setuser", 2007, Opt, "Menu.SetUser" },
                  { "setrelease", 2008, Opt, "Menu.SetRelease" },
                  { "launchitem", 2009, Opt, "Menu.LaunchItem" },
                  { "fileinfodatarequest", 2010, Opt, "Menu.FileInfoDataRequest" },
                  { "filerequest", 2011, Opt, "Menu.FileRequest" },
                  { "printerdatarequest", 2012, Opt, "Menu.PrinterDataRequest" },
                  { "changepassword", 2013, Opt, "Menu.ChangePassword" },
                  { "renamefile", 3001, Opt, "Menu.RenameFile" },
                  { "copyfile", 3002, Opt, "Menu.CopyFile" },
                  { "deletefile", 3003, Opt, "Menu.DeleteFile" },
                  { "printfile", 3004, Opt, "Menu.PrintFile" },
              },
              &Menu::Envelope::descriptor },
            { "Menu.Handshake",
              {
                  { "version", 1, Opt, "string" },
                  { "port", 3, Opt, "int32", "33333" },
                  { "local_address", 5, Opt, "string" },
                  { "public_address", 6, Opt, "string" },
              } },
            { "Menu.ShutItdown", {} },
            { "Menu.StatusMessage",
              {
                  { "type", 1, Opt, "Menu.StatusMessage.Type" },
                  { "message", 2, Opt, "string" },
              } },
            { "Menu.EchoMessage", { { "text", 1, Opt, "string" } } },
            { "Menu.AuthStatus",
              {
                  { "status", 1, Opt, "Menu.AuthStatus.Status" },
                  { "pam_error_number", 2, Opt, "int32" },
                  { "pam_error_message", 3, Opt, "string" },
                  { "admin", 4, Opt, "bool", "false" },
              } },
            { "Menu.Authenticate",
              {
                  { "username", 1, Opt, "string" },
                  { "password", 2, Opt, "string" },
                  { "history_file", 3, Opt, "string" },
                  { "changing_password", 4, Opt, "bool", "false" },
              } },
            { "Menu.ChangePassword", { { "newpassword", 1, Opt, "string" } } },
            { "Menu.ChangePasswordStatus",
              {
                  { "status", 1, Opt, "Menu.ChangePasswordStatus.Status" },
                  { "message", 2, Opt, "string" },
              } },
            { "Menu.UserDataRequest", {} },
            { "Menu.SetUser", { { "user", 1, Opt, "string" } } },

            // Releases, menus, launching and scheduled processes.
            { "Menu.ReleaseList", { { "release", 1, Rep, "Menu.ReleaseList.Release" } } },
            { "Menu.ReleaseList.Release",
              {
                  { "key", 1, Opt, "string" },
                  { "title", 2, Opt, "string" },
              } },
            { "Menu.MenuData",
              {
                  { "shortdesc", 1, Opt, "string" },
                  { "longdesc", 2, Opt, "string" },
                  { "password", 3, Opt, "string" },
                  { "menupath", 4, Opt, "string" },
                  { "menudata", 5, Rep, "Menu.MenuData" },
              } },
            { "Menu.SchedProcData", { { "schedproc", 1, Rep, "Menu.SchedProcData.SchedProc" } } },
            { "Menu.SchedProcData.SchedProc",
              {
                  { "proc_number", 1, Opt, "int32" },
                  { "title", 2, Opt, "string" },
                  { "datetime", 3, Opt, "string" },
                  { "exec_line", 4, Opt, "string" },
              } },
            { "Menu.LaunchUrl",
              {
                  { "type", 1, Opt, "Menu.LaunchUrl.Type", "unspecified" },
                  { "internal", 2, Opt, "bool", "true" },
                  { "url", 3, Opt, "string" },
                  { "menupath", 4, Opt, "string" },
              } },
            { "Menu.SchedProcCount", { { "proc_count", 1, Opt, "int32", "0" } } },
            { "Menu.ReleaseDataRequest", {} },
            { "Menu.MenuDataRequest", { { "menupath", 1, Opt, "string" } } },
            { "Menu.SchedProcDataRequest", {} },
            { "Menu.RemoveSchedProcRequest", { { "proc_number", 1, Opt, "int32" } } },
            { "Menu.SetRelease", { { "release", 1, Opt, "string" } } },
            { "Menu.LaunchItem", { { "menupath", 1, Opt, "string" } } },

            // Remote files, printers and the history file.
            { "Menu.File",
              {
                  { "filename", 1, Opt, "string" },
                  { "file", 2, Opt, "bytes" },
                  { "request_id", 3, Opt, "uint32" },
                  { "allow_hidden", 4, Opt, "bool" },
                  { "allow_overwrite", 5, Opt, "bool" },
              } },
            { "Menu.FileInfoData",
              {
                  { "fileinfo", 1, Rep, "Menu.FileInfoData.FileInfo" },
                  { "pathname", 2, Opt, "string" },
                  { "request_id", 3, Opt, "uint32" },
              } },
            { "Menu.FileInfoData.FileInfo",
              {
                  { "type", 1, Opt, "Menu.FileInfoData.FileInfo.FileType" },
                  { "name", 2, Opt, "string" },
                  { "owner", 3, Opt, "string" },
                  { "group", 4, Opt, "string" },
                  { "date", 5, Opt, "string" },
                  { "time", 6, Opt, "string" },
                  { "is_readable", 7, Opt, "bool", "false" },
                  { "is_writable", 8, Opt, "bool", "false" },
                  { "is_executable", 9, Opt, "bool", "false" },
                  { "size", 10, Opt, "int32" },
              } },
            { "Menu.PrinterData",
              {
                  { "printer", 1, Rep, "Menu.PrinterData.Printer" },
                  { "def_printer", 2, Opt, "string" },
              } },
            { "Menu.PrinterData.Printer",
              {
                  { "name", 1, Opt, "string" },
                  { "description", 2, Opt, "string" },
              } },
            { "Menu.FileInfoDataRequest",
              {
                  { "directory", 1, Opt, "string" },
                  { "include_hidden", 2, Opt, "bool", "false" },
                  { "request_id", 3, Opt, "uint32" },
                  { "filter", 4, Opt, "string" },
              } },
            { "Menu.FileRequest",
              {
                  { "filename", 1, Opt, "string" },
                  { "request_id", 2, Opt, "uint32" },
                  { "for_display", 3, Opt, "bool", "false" },
              } },
            { "Menu.PrinterDataRequest", {} },
            { "Menu.RenameFile",
              {
                  { "currentname", 1, Opt, "string" },
                  { "newname", 2, Opt, "string" },
                  { "request_id", 3, Opt, "uint32" },
                  { "allow_hidden", 4, Opt, "bool" },
                  { "allow_overwrite", 5, Opt, "bool" },
              } },
            { "Menu.CopyFile",
              {
                  { "sourcename", 1, Opt, "string" },
                  { "destname", 2, Opt, "string" },
                  { "request_id", 3, Opt, "uint32" },
                  { "allow_hidden", 4, Opt, "bool" },
                  { "allow_overwrite", 5, Opt, "bool" },
              } },
            { "Menu.DeleteFile",
              {
                  { "filename", 1, Opt, "string" },
                  { "request_id", 2, Opt, "uint32" },
              } },
            { "Menu.PrintFile",
              {
                  { "filename", 1, Opt, "string" },
                  { "printer", 2, Opt, "string" },
                  { "formtype", 3, Opt, "string" },
                  { "request_id", 4, Opt, "uint32" },
              } },
            { "Menu.FileOperationResponse",
              {
                  { "request_id", 1, Opt, "uint32" },
                  { "success", 2, Opt, "bool" },
                  { "fail_desc", 3, Opt, "string" },
              } },
            { "Menu.HistoryFile", { { "name", 1, Opt, "string" } } },
        },
        {
            { "Menu.StatusMessage.Type",
              { { "FATAL", 0 }, { "WARNING", 1 }, { "DEBUG", 2 } },
              &Menu::StatusMessage_Type_descriptor,
              &Menu::StatusMessage_Type_IsValid },
            { "Menu.AuthStatus.Status",
              { { "SUCCESS", 0 },
                { "FAILED", 1 },
                { "NOT_AUTHENTICATED", 2 },
                { "NOT_ALLOWED", 3 },
                { "NEED_PASSWORD_CHANGE", 4 } },
              &Menu::AuthStatus_Status_descriptor,
              &Menu::AuthStatus_Status_IsValid },
            { "Menu.FileInfoData.FileInfo.FileType",
              { { "DEVICE", 0 },
                { "SOCKET", 1 },
                { "PIPE", 2 },
                { "LINK", 3 },
                { "DIR", 4 },
                { "FILE", 5 },
                { "UNKNOWN", 6 } },
              &Menu::FileInfoData_FileInfo_FileType_descriptor,
              &Menu::FileInfoData_FileInfo_FileType_IsValid },
            { "Menu.ChangePasswordStatus.Status",
              { { "SUCCESS", 0 }, { "WARNING", 1 }, { "ERROR", 2 } },
              &Menu::ChangePasswordStatus_Status_descriptor,
              &Menu::ChangePasswordStatus_Status_IsValid },
            { "Menu.LaunchUrl.Type",
              { { "unspecified", 0 }, { "reporting", 1 } },
              &Menu::LaunchUrl_Type_descriptor,
              &Menu::LaunchUrl_Type_IsValid },
        },
    };
    return schema;
}

} // namespace

// Joins the table to the byte-level test. The base class gets its data through the schema()
// override, while the handshake slots work on the generated classes directly and don't read the
// table.
class TestMenuSchema : public SchemaTest
{
    Q_OBJECT
protected:
    // Returns a reference, so the table has to outlive the call; the static inside menuSchema()
    // sees to that.
    const Schema& schema() const override { return menuSchema(); }

private slots:
    // Qt Test pairs this slot with handshakeGoldenBytes by the "_data" suffix, runs it first and
    // then runs the test once for each row. Renaming one without the other breaks the pairing.
    void handshakeGoldenBytes_data();
    void handshakeGoldenBytes();
};

// Composes the expected bytes from shared pieces, so the two rows differ just in the port field
// and in the length in front of the handshake. A field's tag byte is its number times 8 plus its
// wire type: field 3 as a varint gives 3 * 8 + 0 = 0x18, field 5 as length-delimited gives 5 * 8 +
// 2 = 0x2a.
void TestMenuSchema::handshakeGoldenBytes_data()
{
    // The column names and types must agree with the QFETCH lines in the test, which look the
    // values up by name at run time.
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("golden");

    // The 09 is the length of the nine characters after it, making 11 bytes in all. A version text
    // of another length changes this byte and also the handshake length in both rows: ten
    // characters would give 0a here, and 1d and 1b there.
    const QByteArray version = QByteArray::fromHex("0a09") + "1.9.0-285"; // 1 version
    // Adds 11 bytes for the local address and 2 for the public one. The trailing zero byte
    // survives because "3200" is joined as a QByteArray, which carries its own size, and not as a
    // C string, which would end at the zero. With the default port the handshake is 11 + 4 + 11 +
    // 2 = 28 bytes, hence 1c. The port's varint holds 33333 in groups of seven bits, lowest first:
    // 53, 4 and 2, with the high bit set on all but the last, giving b5 84 02.
    const QByteArray addresses = QByteArray::fromHex("2a09") + "127.0.0.1" // 5 local_address
        + QByteArray::fromHex("3200"); // 6 public_address, empty
    // 0x0a: field 1 (handshake), length-delimited; then the handshake's length.
    QTest::newRow("the default port 33333 is still encoded")
        << 33333
        << QByteArray::fromHex("0a1c") + version + QByteArray::fromHex("18b58402") + addresses; // 3 port: 33333
    // Zero takes a single varint byte, so the port field shrinks from 4 bytes to 2 and the
    // handshake to 11 + 2 + 11 + 2 = 26, hence 1a. The field has to be on the wire even for zero:
    // a reader that finds no port falls back to the default 33333, not to 0.
    QTest::newRow("port 0 is encoded") << 0
                                       << QByteArray::fromHex("0a1a") + version + QByteArray::fromHex("1800")
            + addresses; // 3 port: 0
}

// The first envelope of every opening of the menu connection: every field set, the public
// address empty because the hub gave none.
void TestMenuSchema::handshakeGoldenBytes()
{
    // Fetches the current row's values; both calls fail the test at run time if a column of that
    // name and type was not added.
    QFETCH(int, port);
    QFETCH(QByteArray, golden);

    Menu::Envelope envelope;
    // Creates the handshake inside the envelope and marks it present. The envelope keeps
    // ownership, so the pointer must not be deleted and is good only while the envelope lives.
    Menu::Handshake* handshake = envelope.mutable_handshake();
    // The golden bytes spell the version out as 1.9.0-285, so this constant has to hold exactly
    // that text. Raising it means editing the golden version, its length bytes and the comparison
    // after parsing.
    handshake->set_version(Protocol::ClientVersion);
    // Setting the field marks it present even when the value equals the default, which is what the
    // 33333 row relies on.
    handshake->set_port(port);
    handshake->set_local_address("127.0.0.1");
    // Setting an empty string is not the same as leaving the field unset: it puts the two bytes 32
    // 00 on the wire. Without this call the handshake would be 2 bytes shorter and its length byte
    // would no longer match.
    handshake->set_public_address("");
    QByteArray encoded;
    // A failed QVERIFY or QCOMPARE returns from the test at once, so the bytes are compared only
    // after serializing has reported success.
    QVERIFY(Protocol::serialize(envelope, encoded));
    // The golden bytes start with the envelope's own tag, so the serialized form must be the bare
    // message with nothing in front. Comparing as spaced hex makes a mismatch readable byte by
    // byte.
    QCOMPARE(encoded.toHex(' '), golden.toHex(' '));

    // Reading starts from the golden bytes and a fresh envelope, not from the output above, so a
    // mistake shared by writing and reading can't cancel itself out.
    Menu::Envelope parsed;
    QVERIFY(parsed.ParseFromArray(golden.constData(), golden.size()));
    std::vector<const google::protobuf::FieldDescriptor*> present;
    // Collects just the known fields that are set, so a count of 1 together with has_handshake()
    // shows that no other envelope field was filled.
    parsed.GetReflection()->ListFields(parsed, &present);
    QCOMPARE(int(present.size()), 1);
    QVERIFY(parsed.has_handshake());
    const Menu::Handshake& h = parsed.handshake();
    QCOMPARE(QByteArray::fromStdString(h.version()), QByteArray("1.9.0-285"));
    // For the 33333 row the value alone proves nothing, since an absent port reads back as 33333
    // too; the presence check tells the two cases apart.
    QVERIFY(h.has_port());
    QCOMPARE(h.port(), port);
    QCOMPARE(QByteArray::fromStdString(h.local_address()), QByteArray("127.0.0.1"));
    // An absent string also reads as empty, so presence is checked before emptiness.
    QVERIFY(h.has_public_address());
    QVERIFY(h.public_address().empty());
    // Parsing doesn't fail on a field number the schema lacks; it sets the field aside as unknown.
    // An empty set shows that the handshake's fields were all recognised.
    QVERIFY(h.GetReflection()->GetUnknownFields(h).empty());
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
VU_TEST_MAIN(TestMenuSchema)
#include "tst_menuschema.moc"
