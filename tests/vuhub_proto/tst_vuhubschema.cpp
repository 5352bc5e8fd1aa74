// The hub control schema, held against the protocol's tables and against bytes worked out
// by hand from the wire format.
#include "support/SchemaTable.h"
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"
#include "vuhub.pb.h"

#include <QByteArray>

#include <vector>

using namespace vutest::schema;

namespace {

// Checks the hub protocol in the same two ways for its own messages: a hand-written table of
// fields and enum values, given to the base class through schema(), and one fully worked message.
// The test fills a hello inside an envelope, compares the serialized bytes with hand-made ones,
// then parses the hand-made bytes and reads each field back. Both identifiers are fixed constants,
// which keeps the expected bytes the same on every run.
constexpr Label Opt = Label::Optional;

// Builds the table on the first call and returns the same object afterwards, so callers may hold
// on to the reference.
const Schema& hubSchema()
{
    // The 12 and the 1 are the numbers of message and enum entries below and have to follow any
    // addition or removal. The numbering of Hello starts at 3, so its first encoded field is the
    // platform. A fixed32 such as "classic_listen_port" takes four bytes on the wire and has a
    // different wire type from a varint uint32, so the two can't be swapped without breaking the
    // other end.
    static const Schema schema {
        "vuhub.proto",
        "VuHubProto",
        12,
        1,
        {
            { "VuHubProto.Envelope",
              {
                  { "ping", 1, Opt, "VuHubProto.Ping" },
                  { "hello", 1001, Opt, "VuHubProto.Hello" },
                  { "menu_connection_control", 1002, Opt, "VuHubProto.MenuConnectionControl" },
                  { "password_change", 1003, Opt, "VuHubProto.PasswordChange" },
                  { "username_update", 1004, Opt, "VuHubProto.UsernameUpdate" },
                  { "hello_ack", 2001, Opt, "VuHubProto.HelloAck" },
                  { "menu_connection_status", 2002, Opt, "VuHubProto.MenuConnectionStatus" },
                  { "classic_connection_status", 2003, Opt, "VuHubProto.ClassicConnectionStatus" },
                  { "password_change_result", 2004, Opt, "VuHubProto.PasswordChangeResult" },
                  { "force_disconnect", 2005, Opt, "VuHubProto.ForceDisconnect" },
                  { "notify", 2006, Opt, "VuHubProto.Notify" },
              },
              &VuHubProto::Envelope::descriptor },
            { "VuHubProto.Ping", { { "timestamp", 1, Opt, "uint64" } } },
            { "VuHubProto.Hello",
              {
                  { "platform", 3, Opt, "VuHubProto.Platform" },
                  { "version", 4, Opt, "string" },
                  { "supports_compression", 5, Opt, "bool", "false" },
                  { "cpu", 6, Opt, "string" },
                  { "kernel_type", 7, Opt, "string" },
                  { "kernel_version", 8, Opt, "string" },
                  { "uuid_system", 9, Opt, "string" },
                  { "uuid_user", 10, Opt, "string" },
              } },
            { "VuHubProto.UsernameUpdate", { { "username", 1, Opt, "string" } } },
            { "VuHubProto.MenuConnectionControl", { { "connect_state", 1, Opt, "bool" } } },
            { "VuHubProto.PasswordChange",
              {
                  { "username", 1, Opt, "string" },
                  { "old_password", 2, Opt, "string" },
                  { "new_password", 3, Opt, "string" },
              } },
            { "VuHubProto.HelloAck",
              {
                  { "accepted", 1, Opt, "bool" },
                  { "reject_reason", 2, Opt, "string" },
                  { "classic_listen_port", 3, Opt, "fixed32" },
                  { "client_version", 4, Opt, "string" },
                  { "client_incompatible", 5, Opt, "bool", "false" },
                  { "installer_url", 6, Opt, "string" },
                  { "supports_compression", 7, Opt, "bool", "false" },
                  { "client_public_address", 8, Opt, "string" },
              } },
            { "VuHubProto.MenuConnectionStatus",
              {
                  { "is_connected", 1, Opt, "bool" },
                  { "error_message", 2, Opt, "string" },
              } },
            { "VuHubProto.ClassicConnectionStatus",
              {
                  { "channel_id", 1, Opt, "fixed32" },
                  { "is_connected", 2, Opt, "bool" },
              } },
            { "VuHubProto.PasswordChangeResult",
              {
                  { "success", 1, Opt, "bool" },
                  { "result_message", 2, Opt, "string" },
              } },
            { "VuHubProto.ForceDisconnect", { { "message", 1, Opt, "string" } } },
            { "VuHubProto.Notify", { { "message", 1, Opt, "string" } } },
        },
        {
            { "VuHubProto.Platform",
              { { "WIN", 0 }, { "MAC", 1 }, { "OTHER", 2 } },
              &VuHubProto::Platform_descriptor,
              &VuHubProto::Platform_IsValid },
        },
    };
    return schema;
}

// Both texts include their braces: 36 characters plus 2 makes 38, which is the 0x26 length byte in
// the golden bytes. A text of another length would change that byte and the total of 117.
const char* const SystemId = "{1b4e28ba-2fa1-41d2-883f-0016d3cca427}";
const char* const UserId = "{6fa459ea-ee8a-4ca4-894e-db77e160355e}";

} // namespace

// Supplies the hub table to the base class and adds a single worked message, so one plain slot is
// enough and no data rows are needed.
class TestVuHubSchema : public SchemaTest
{
    Q_OBJECT
protected:
    const Schema& schema() const override { return hubSchema(); }

private slots:
    void helloGoldenBytes();
};

// The client's introduction as it goes out on a new hub link: every field set, platform
// OTHER, compression offered.
void TestVuHubSchema::helloGoldenBytes()
{
    // Field 1001 as length-delimited gives the tag 1001 * 8 + 2 = 8010, which needs two varint
    // bytes: the low seven bits are 74, sent as ca with the high bit set, and the rest is 62, sent
    // as 3e. The pieces stand in ascending field number, the order in which the serializer is
    // expected to write them.
    const QByteArray golden = QByteArray::fromHex("ca3e") // field 1001 (hello), length-delimited
        + QByteArray::fromHex("75") // 117 bytes follow
        + QByteArray::fromHex("1802") // 3 platform: OTHER (2)
        + QByteArray::fromHex("2209") + "1.9.0-285" // 4 version
        + QByteArray::fromHex("2801") // 5 supports_compression: true
        + QByteArray::fromHex("3206") + "x86_64" // 6 cpu
        + QByteArray::fromHex("3a05") + "linux" // 7 kernel_type
        + QByteArray::fromHex("4205") + "6.1.0" // 8 kernel_version
        + QByteArray::fromHex("4a26") + SystemId // 9 uuid_system, 38 characters
        + QByteArray::fromHex("5226") + UserId; // 10 uuid_user, 38 characters
    // Guards the hand-made bytes before they are used: 2 tag bytes and 1 length byte, then 2 + 11
    // + 2 + 8 + 7 + 7 + 40 + 40 = 117. A slip in the golden text shows up here and not as a
    // puzzling mismatch later.
    QCOMPARE(golden.size(), 3 + 117);

    VuHubProto::Envelope envelope;
    // The envelope owns the hello that this call creates, and the call alone marks field 1001 as
    // present.
    VuHubProto::Hello* hello = envelope.mutable_hello();
    QVERIFY(VuHubProto::Platform_IsValid(VuHubProto::OTHER));
    // OTHER has the value 2, so it can't be confused with an absent platform, which would read
    // back as WIN, the value 0.
    hello->set_platform(VuHubProto::OTHER);
    // Has to equal the 1.9.0-285 written in the golden bytes; a new client version means updating
    // that text, its length byte, the 117 and the comparison after parsing.
    hello->set_version(Protocol::ClientVersion);
    hello->set_supports_compression(true);
    hello->set_cpu("x86_64");
    hello->set_kernel_type("linux");
    hello->set_kernel_version("6.1.0");
    hello->set_uuid_system(SystemId);
    hello->set_uuid_user(UserId);
    QByteArray encoded;
    QVERIFY(Protocol::serialize(envelope, encoded));
    // Covers field numbers, wire types, lengths and order at once, since one differing byte fails
    // it.
    QCOMPARE(encoded.toHex(' '), golden.toHex(' '));

    VuHubProto::Envelope parsed;
    // Parses the hand-made bytes and not the encoded ones, so reading is checked independently of
    // writing.
    QVERIFY(parsed.ParseFromArray(golden.constData(), golden.size()));
    std::vector<const google::protobuf::FieldDescriptor*> present;
    parsed.GetReflection()->ListFields(parsed, &present);
    // The cast gives both sides the same type, as QCOMPARE requires. The single entry must be the
    // hello, which the next check confirms.
    QCOMPARE(int(present.size()), 1);
    QVERIFY(parsed.has_hello());
    const VuHubProto::Hello& h = parsed.hello();
    QVERIFY(h.has_platform());
    QCOMPARE(h.platform(), VuHubProto::OTHER);
    QCOMPARE(QByteArray::fromStdString(h.version()), QByteArray("1.9.0-285"));
    // Presence is checked apart from the value, because the field has a default of false and a
    // reader could otherwise not tell "unset" from "set to false".
    QVERIFY(h.has_supports_compression());
    QCOMPARE(h.supports_compression(), true);
    QCOMPARE(QByteArray::fromStdString(h.cpu()), QByteArray("x86_64"));
    QCOMPARE(QByteArray::fromStdString(h.kernel_type()), QByteArray("linux"));
    QCOMPARE(QByteArray::fromStdString(h.kernel_version()), QByteArray("6.1.0"));
    QCOMPARE(QByteArray::fromStdString(h.uuid_system()), QByteArray(SystemId));
    QCOMPARE(QByteArray::fromStdString(h.uuid_user()), QByteArray(UserId));
    // Fields with unrecognised numbers are kept aside without failing the parse, and each message
    // keeps its own set. The hello and the envelope around it are therefore both checked.
    QVERIFY(h.GetReflection()->GetUnknownFields(h).empty());
    QVERIFY(parsed.GetReflection()->GetUnknownFields(parsed).empty());
}

// The moc output has to be included after the class, as its Q_OBJECT code is generated from this
// source file.
VU_TEST_MAIN(TestVuHubSchema)
#include "tst_vuhubschema.moc"
