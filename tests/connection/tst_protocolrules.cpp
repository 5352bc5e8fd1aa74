// The encoding rules that every protocol schema of the client shares, checked through
// the generated classes of all five schemas with real bytes.
#include "support/TestMain.h"

#include "dictedit.pb.h"
#include "dorave.pb.h"
#include "menu.pb.h"
#include "uidlg.pb.h"
#include "vuhub.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <memory>

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

namespace {

// Referencing each schema keeps its generated code, and so its registration in the
// generated pool, in this statically linked test.
const Descriptor* const kSchemas[]
    = { Pb::UIEnvelope::descriptor(), Menu::Envelope::descriptor(), VuHubProto::Envelope::descriptor(),
        dorave::Envelope::descriptor(), dictedit::Envelope::descriptor() };

// Creates an empty message from its full name, such as "Pb.Handshake", and passes ownership to the
// caller. An unknown name gives null, which the tests turn into a failure that prints the name.
std::unique_ptr<Message> newMessage(const QString& fullName)
{
    // Counts as a use of the array, which nothing else in the code reads.
    Q_UNUSED(kSchemas);
    const Descriptor* d = DescriptorPool::generated_pool()->FindMessageTypeByName(fullName.toStdString());
    if (!d)
        return nullptr;
    return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// Gives null for an unknown name. The descriptor belongs to the type and not to the message, so
// the tests may use it with a second message of the same type.
const FieldDescriptor* field(const Message& m, const QString& name)
{
    return m.GetDescriptor()->FindFieldByName(name.toStdString());
}

QByteArray bytesOf(const Message& m)
{
    std::string s;
    m.SerializeToString(&s);
    return QByteArray::fromStdString(s);
}

// Appends a number in protobuf's variable-length form: seven bits per byte, lowest group first,
// with the top bit set on every byte but the last. For 300 the loop writes AC, leaving 2, and the
// last line writes 02. Zero skips the loop and becomes a single 00.
void appendVarint(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

} // namespace

// Most tests name messages and fields as text and reach them by reflection, so one body serves all
// the schemas. A misspelt or removed name shows up as a failed check when the row runs, not as a
// compile error.
class TestProtocolRules : public QObject
{
    Q_OBJECT
private slots:
    void absentFieldsReadDefaults_data();
    void absentFieldsReadDefaults();
    void zeroHeaderFieldsAreEncoded();
    void emptySubMessageIsPresent_data();
    void emptySubMessageIsPresent();
    void undeclaredEnumNumberIsKeptUnknown_data();
    void undeclaredEnumNumberIsKeptUnknown();
    void latin1StringsRoundTrip_data();
    void latin1StringsRoundTrip();
    void unknownEnvelopeFieldTravelsOn();
};

// Covers defaults that a schema declares itself, such as true or 33333, along with those that fall
// back to zero, false or empty. Enum rows give the number of the expected value, not its name.
void TestProtocolRules::absentFieldsReadDefaults_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("ActivateField.activate reads true") << "Pb.ActivateField"
                                                       << "activate" << QVariant(true);
    QTest::newRow("LookupStatus.is_active reads true") << "Pb.LookupStatus"
                                                       << "is_active" << QVariant(true);
    QTest::newRow("NavBarStatus.is_enabled reads true") << "Pb.NavBarStatus"
                                                        << "is_enabled" << QVariant(true);
    QTest::newRow("Menu.Handshake.port reads 33333") << "Menu.Handshake"
                                                     << "port" << QVariant(33333);
    QTest::newRow("Menu.LaunchUrl.internal reads true") << "Menu.LaunchUrl"
                                                        << "internal" << QVariant(true);
    QTest::newRow("Handshake.is_menuopt reads false") << "Pb.Handshake"
                                                      << "is_menuopt" << QVariant(false);
    QTest::newRow("Handshake.type reads CLASSIC") << "Pb.Handshake"
                                                  << "type" << QVariant(0);
    QTest::newRow("UIEnvelope.pid reads 0") << "Pb.UIEnvelope"
                                            << "pid" << QVariant(0u);
    QTest::newRow("SetTitle.window_title reads empty") << "Pb.SetTitle"
                                                       << "window_title" << QVariant(QString());
    QTest::newRow("Menu.SchedProcCount.proc_count reads 0") << "Menu.SchedProcCount"
                                                            << "proc_count" << QVariant(0);
    QTest::newRow("Menu.LaunchUrl.type reads unspecified") << "Menu.LaunchUrl"
                                                           << "type" << QVariant(0);
    QTest::newRow("dorave.Handshake.type reads CLASSIC") << "dorave.Handshake"
                                                         << "type" << QVariant(0);
    QTest::newRow("dictedit.Handshake.type reads CLASSIC") << "dictedit.Handshake"
                                                           << "type" << QVariant(0);
}

void TestProtocolRules::absentFieldsReadDefaults()
{
    QFETCH(QString, message);
    QFETCH(QString, fieldName);
    QFETCH(QVariant, expected);
    auto m = newMessage(message);
    QVERIFY2(m, qPrintable(message));
    // Parsed from nothing: every field absent.
    QVERIFY(m->ParseFromArray("", 0));
    const FieldDescriptor* f = field(*m, fieldName);
    QVERIFY2(f, qPrintable(fieldName));
    const auto* r = m->GetReflection();
    // Confirms that the field is absent, so the value read below can only be its default.
    QVERIFY(!r->HasField(*m, f));
    // Reflection getters must match the field's C++ type, and a mismatch aborts the program, so
    // the getter is chosen from the descriptor.
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL:
        QCOMPARE(r->GetBool(*m, f), expected.toBool());
        break;
    case FieldDescriptor::CPPTYPE_INT32:
        QCOMPARE(r->GetInt32(*m, f), expected.toInt());
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        QCOMPARE(r->GetUInt32(*m, f), expected.toUInt());
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        QCOMPARE(r->GetEnumValue(*m, f), expected.toInt());
        break;
    case FieldDescriptor::CPPTYPE_STRING:
        QCOMPARE(QString::fromStdString(r->GetString(*m, f)), expected.toString());
        break;
    default:
        // A row with another type has to fail here; otherwise it would pass without having
        // compared anything.
        QFAIL("row names a field type this test does not read");
    }
}

// Setting a field to zero is different from not setting it. The tags are 1 << 3 = 08 and 2 << 3 =
// 10, each followed by the value 00, which gives 08 00 10 00. The untouched envelope encodes to
// nothing.
void TestProtocolRules::zeroHeaderFieldsAreEncoded()
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(0);
    envelope.set_window_id(0);
    QCOMPARE(bytesOf(envelope), QByteArray::fromHex("08001000"));
    Pb::UIEnvelope unset;
    QCOMPARE(bytesOf(unset), QByteArray());
}

// The tag is the field number shifted left by three, plus 2 for the length-delimited type. For
// 1008 that is 8066, whose variable-length form is 82 3F; for field 1 it is 0A. The final 00 is
// the length of the empty message.
void TestProtocolRules::emptySubMessageIsPresent_data()
{
    QTest::addColumn<QString>("envelope");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QByteArray>("wire");
    // Tag of a length-delimited field, then length 0.
    QTest::newRow("Pb beep (1008)") << "Pb.UIEnvelope"
                                    << "beep" << QByteArray::fromHex("823f00");
    QTest::newRow("Pb hide (1004)") << "Pb.UIEnvelope"
                                    << "hide" << QByteArray::fromHex("e23e00");
    QTest::newRow("Menu releasedatarequest (2002)") << "Menu.Envelope"
                                                    << "releasedatarequest" << QByteArray::fromHex("927d00");
    QTest::newRow("dorave kill_process (1004)") << "dorave.Envelope"
                                                << "kill_process" << QByteArray::fromHex("e23e00");
    QTest::newRow("VuHubProto ping (1)") << "VuHubProto.Envelope"
                                         << "ping" << QByteArray::fromHex("0a00");
}

void TestProtocolRules::emptySubMessageIsPresent()
{
    QFETCH(QString, envelope);
    QFETCH(QString, fieldName);
    QFETCH(QByteArray, wire);
    auto m = newMessage(envelope);
    QVERIFY2(m, qPrintable(envelope));
    const FieldDescriptor* f = field(*m, fieldName);
    QVERIFY2(f, qPrintable(fieldName));
    // Asking for the mutable sub-message is enough to mark it present; none of its own fields is
    // set. The returned pointer is not needed.
    m->GetReflection()->MutableMessage(m.get(), f);
    QCOMPARE(bytesOf(*m), wire);

    // The opposite direction: a length of zero must be read back as a present field, since a
    // message without content carries its meaning by presence alone.
    auto back = newMessage(envelope);
    QVERIFY(back->ParseFromArray(wire.constData(), wire.size()));
    QVERIFY(back->GetReflection()->HasField(*back, f));
}

// Each number must be one that the enum does not declare, which the test verifies before using it.
// 300 also takes two bytes on the wire, AC 02.
void TestProtocolRules::undeclaredEnumNumberIsKeptUnknown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("number");
    QTest::newRow("Pb.Handshake.type 7") << "Pb.Handshake"
                                         << "type" << 7;
    QTest::newRow("Menu.StatusMessage.type 9") << "Menu.StatusMessage"
                                               << "type" << 9;
    QTest::newRow("Menu.AuthStatus.status 77") << "Menu.AuthStatus"
                                               << "status" << 77;
    QTest::newRow("VuHubProto.Hello.platform 300") << "VuHubProto.Hello"
                                                   << "platform" << 300;
    QTest::newRow("dictedit.Handshake.type 3") << "dictedit.Handshake"
                                               << "type" << 3;
}

void TestProtocolRules::undeclaredEnumNumberIsKeptUnknown()
{
    QFETCH(QString, message);
    QFETCH(QString, fieldName);
    QFETCH(int, number);
    auto m = newMessage(message);
    QVERIFY2(m, qPrintable(message));
    const FieldDescriptor* f = field(*m, fieldName);
    QVERIFY2(f && f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM, qPrintable(fieldName));
    // If a schema later declares the number, the row fails here and needs another number; the
    // checks below would no longer apply to it.
    QVERIFY(!f->enum_type()->FindValueByNumber(number));

    // The bytes are built by hand because the generated setters are meant for declared values.
    // Enums travel as varints, whose wire type is 0, so the shifted field number is already the
    // whole tag. Field 1 with the value 7 would be 08 07.
    QByteArray wire;
    appendVarint(wire, quint64(f->number()) << 3);
    appendVarint(wire, quint64(number));
    QVERIFY(m->ParseFromArray(wire.constData(), wire.size()));
    const auto* r = m->GetReflection();
    // The parse succeeds, yet the field counts as absent and reads as 0. Code that looks only at
    // the value cannot tell this from a sender that left the field out.
    QVERIFY(!r->HasField(*m, f));
    QCOMPARE(r->GetEnumValue(*m, f), 0);
    // The number itself is kept among the unknown fields under its original field number, which is
    // why serializing again yields the same bytes.
    const auto& unknown = r->GetUnknownFields(*m);
    QCOMPARE(unknown.field_count(), 1);
    QCOMPARE(unknown.field(0).number(), f->number());
    QCOMPARE(unknown.field(0).varint(), quint64(number));
    QCOMPARE(bytesOf(*m), wire);
}

void TestProtocolRules::latin1StringsRoundTrip_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("Pb.SetTitle.window_title") << "Pb.SetTitle"
                                              << "window_title";
    QTest::newRow("Pb.Handshake.ui_version") << "Pb.Handshake"
                                             << "ui_version";
    QTest::newRow("Menu.Authenticate.password") << "Menu.Authenticate"
                                                << "password";
    QTest::newRow("VuHubProto.Notify.message") << "VuHubProto.Notify"
                                               << "message";
}

void TestProtocolRules::latin1StringsRoundTrip()
{
    QFETCH(QString, message);
    QFETCH(QString, fieldName);
    auto m = newMessage(message);
    QVERIFY2(m, qPrintable(message));
    const FieldDescriptor* f = field(*m, fieldName);
    // Asks for the declared type because string and bytes fields share one C++ type, and only
    // string fields are supposed to hold UTF-8.
    QVERIFY2(f && f->type() == FieldDescriptor::TYPE_STRING, qPrintable(fieldName));
    // Not valid UTF-8: the runtime only complains on its own logger and keeps the bytes.
    const std::string latin1("\xE9\xFF", 2);
    m->GetReflection()->SetString(m.get(), f, latin1);
    const QByteArray wire = bytesOf(*m);
    // Expects the length 2 and then both bytes unchanged. The tag in front differs from row to row
    // and is left out of the comparison.
    QVERIFY(wire.endsWith(QByteArray("\x02\xE9\xFF", 3)));
    auto back = newMessage(message);
    QVERIFY(back->ParseFromArray(wire.constData(), wire.size()));
    QCOMPARE(back->GetReflection()->GetString(*back, f), latin1);
}

void TestProtocolRules::unknownEnvelopeFieldTravelsOn()
{
    // Field 999 (length-delimited) is declared by no envelope.
    QByteArray wire;
    // (999 << 3) | 2 is 7994, encoded as BA 3E. With the length 3 and the text, the whole message
    // is BA 3E 03 61 62 63.
    appendVarint(wire, (999u << 3) | 2);
    wire.append(char(3)).append("abc");
    for (const char* name :
         { "Pb.UIEnvelope", "Menu.Envelope", "VuHubProto.Envelope", "dorave.Envelope", "dictedit.Envelope" }) {
        auto m = newMessage(QString::fromLatin1(name));
        QVERIFY2(m, name);
        QVERIFY(m->ParseFromArray(wire.constData(), wire.size()));
        std::vector<const FieldDescriptor*> present;
        m->GetReflection()->ListFields(*m, &present);
        // ListFields reports only declared fields that are set, so an empty list shows that the
        // data was not taken for a known field.
        QVERIFY2(present.empty(), name);
        auto copy = newMessage(QString::fromLatin1(name));
        // Copying must carry the unknown field along too, so an envelope passed on by a program
        // with an older schema loses nothing.
        copy->CopyFrom(*m);
        QCOMPARE(bytesOf(*copy), wire);
    }
}

VU_TEST_MAIN(TestProtocolRules)
#include "tst_protocolrules.moc"
