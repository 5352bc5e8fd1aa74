// The terminal-session schema, held against the protocol's tables and against bytes worked
// out by hand from the wire format.
#include "support/ClientHandshake.h"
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

    QVERIFY(dorave::Handshake_Type_IsValid(dorave::Handshake::TERMINAL));
    vutest::checkClientHandshake<dorave::Envelope>(golden, dorave::Handshake::TERMINAL);
    QCOMPARE(int(Pb::Handshake::TERMINAL), 1);
}

VU_TEST_MAIN(TestDoraveSchema)
#include "tst_doraveschema.moc"
