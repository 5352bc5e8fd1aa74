// The terminal-session schema, held against the protocol's tables and against bytes worked
// out by hand from the wire format.
#include "support/SchemaTable.h"
#include "support/TestMain.h"

#include "connection/ProtocolUtil.h"
#include "dorave.pb.h"
#include "uidlg.pb.h"

#include <QByteArray>

#include <vector>

using namespace vutest::schema;

namespace {

constexpr Label Opt = Label::Optional;

const Schema& terminalSchema()
{
    static const Schema schema {
        "dorave.proto",
        "dorave",
        5,
        1,
        {
            { "dorave.Envelope",
              {
                  { "handshake", 1001, Opt, "dorave.Handshake" },
                  { "data_packet", 1002, Opt, "dorave.DataPacket" },
                  { "config", 1003, Opt, "dorave.Config" },
                  { "kill_process", 1004, Opt, "dorave.KillProcess" },
              },
              &dorave::Envelope::descriptor },
            { "dorave.Handshake",
              {
                  { "ui_version", 1, Opt, "string" },
                  { "is_menuopt", 2, Opt, "bool", "false" },
                  { "type", 100, Opt, "dorave.Handshake.Type", "CLASSIC" },
              } },
            { "dorave.DataPacket", { { "data", 1, Opt, "bytes" } } },
            { "dorave.Config", { { "echo", 1, Opt, "bool" } } },
            { "dorave.KillProcess", {} },
        },
        {
            { "dorave.Handshake.Type",
              { { "CLASSIC", 0 }, { "TERMINAL", 1 } },
              &dorave::Handshake_Type_descriptor,
              &dorave::Handshake_Type_IsValid },
        },
    };
    return schema;
}

} // namespace

class TestDoraveSchema : public SchemaTest
{
    Q_OBJECT
protected:
    const Schema& schema() const override { return terminalSchema(); }

private slots:
    void handshakeGoldenBytes();
};

// The terminal page's first message. Its handshake shares its layout with the screen
// protocol's, so the same bytes read as a screen envelope naming a terminal session.
void TestDoraveSchema::handshakeGoldenBytes()
{
    const QByteArray golden = QByteArray::fromHex("ca3e0e") // field 1001 (handshake), 14 bytes
        + QByteArray::fromHex("0a09") + "1.9.0-285" // 1 ui_version
        + QByteArray::fromHex("a00601"); // 100 type: TERMINAL (1)

    dorave::Envelope envelope;
    dorave::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version(Protocol::ClientVersion);
    QVERIFY(dorave::Handshake_Type_IsValid(dorave::Handshake::TERMINAL));
    handshake->set_type(dorave::Handshake::TERMINAL);
    QByteArray encoded;
    QVERIFY(Protocol::serialize(envelope, encoded));
    QCOMPARE(encoded.toHex(' '), golden.toHex(' '));

    dorave::Envelope parsed;
    QVERIFY(parsed.ParseFromArray(golden.constData(), golden.size()));
    std::vector<const google::protobuf::FieldDescriptor*> present;
    parsed.GetReflection()->ListFields(parsed, &present);
    QCOMPARE(int(present.size()), 1);
    QVERIFY(parsed.has_handshake());
    QCOMPARE(QByteArray::fromStdString(parsed.handshake().ui_version()), QByteArray("1.9.0-285"));
    QVERIFY(!parsed.handshake().has_is_menuopt());
    QVERIFY(parsed.handshake().has_type());
    QCOMPARE(parsed.handshake().type(), dorave::Handshake::TERMINAL);

    Pb::UIEnvelope screen;
    QVERIFY(screen.ParseFromArray(golden.constData(), golden.size()));
    QVERIFY(!screen.has_pid());
    QVERIFY(!screen.has_window_id());
    QVERIFY(screen.has_handshake());
    QCOMPARE(QByteArray::fromStdString(screen.handshake().ui_version()), QByteArray("1.9.0-285"));
    QVERIFY(!screen.handshake().has_is_menuopt());
    QVERIFY(screen.handshake().has_type());
    QCOMPARE(int(screen.handshake().type()), 1);
    QCOMPARE(screen.handshake().type(), Pb::Handshake::TERMINAL);
    QVERIFY(screen.GetReflection()->GetUnknownFields(screen).empty());
    QVERIFY(screen.handshake().GetReflection()->GetUnknownFields(screen.handshake()).empty());
}

VU_TEST_MAIN(TestDoraveSchema)
#include "tst_doraveschema.moc"
