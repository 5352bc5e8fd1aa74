/*
 * Checks how a protobuf envelope is split into calls to a receiver's slots, where a payload field
 * such as set_title leads to the slot mh_set_title. A policy passed with each dispatch sets the
 * lowest field number considered, whether a window id precedes the payload, and the level and text
 * of log messages. Two receivers with different slot signatures record their calls, and the tests
 * compare those records and the captured log with what the policy asks for. Envelopes are either
 * built in memory and dispatched, or given as raw bytes and parsed first.
 */
#include "connection/EnvelopeDispatcher.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include "uidlg.pb.h"

#include <google/protobuf/descriptor.h>

#include <QPointer>

namespace {

// Serialised data may contain zero bytes. The conversion goes by the string's length, so they are
// kept.
QByteArray bytesOf(const Pb::UIEnvelope& envelope)
{
    std::string s;
    envelope.SerializeToString(&s);
    return QByteArray::fromStdString(s);
}

// Starts at field 1000, which leaves out lower fields such as the window id, and passes a window
// id to match the slots of ClassicReceiver. Tests change single members of the returned copy.
EnvelopeDispatcher::Policy classicPolicy()
{
    EnvelopeDispatcher::Policy p;
    p.lowestFieldNumber = 1000;
    p.passWindowId = true;
    return p;
}

} // namespace

// Handlers as a classic session declares them: window id first.
class ClassicReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    QList<quint32> windowIds;
    std::string title;
    // Makes mh_set_title delete the receiver, which must then have been created with new.
    bool deleteSelfOnTitle = false;

public slots:
    // The payload arrives as the base message type. The cast is to a reference, so a payload of
    // the wrong type throws std::bad_cast instead of passing unnoticed.
    void mh_set_title(quint32 windowId, const google::protobuf::Message& message)
    {
        record("set_title", windowId);
        title = dynamic_cast<const Pb::SetTitle&>(message).window_title();
        // Has to come last, since no member may be touched after the deletion.
        if (deleteSelfOnTitle)
            delete this;
    }
    void mh_load_screen(quint32 windowId, const google::protobuf::Message& message)
    {
        record("load_screen", windowId);
        (void)dynamic_cast<const Pb::LoadScreen&>(message);
    }
    void mh_put_field(quint32 windowId, const google::protobuf::Message&) { record("put_field", windowId); }
    void mh_beep(quint32 windowId, const google::protobuf::Message&) { record("beep", windowId); }

private:
    // Both lists grow together, so entry i of each belongs to the same call.
    void record(const char* name, quint32 windowId)
    {
        calls << QString::fromLatin1(name);
        windowIds << windowId;
    }
};

// Handlers as the other receivers declare them: the payload alone.
class PlainReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void mh_handshake(const google::protobuf::Message&) { calls << QStringLiteral("handshake"); }
    void mh_set_title(const google::protobuf::Message&) { calls << QStringLiteral("set_title"); }
    void mh_load_screen(const google::protobuf::Message&) { calls << QStringLiteral("load_screen"); }
};

// A LogCapture is created after the envelope is set up and before the dispatch, so the entries it
// holds come from the dispatch under test.
class TestEnvelopeDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void payloadsRunInFieldNumberOrder();
    void fieldsBelowTheLowestNumberAreSkipped_data();
    void fieldsBelowTheLowestNumberAreSkipped();
    void missingHandlerIsLoggedAndOthersStillRun_data();
    void missingHandlerIsLoggedAndOthersStillRun();
    void unparsableEnvelopeIsLogged_data();
    void unparsableEnvelopeIsLogged();
    void unknownEnvelopeFieldReachesNoHandlerAndLogsNothing();
    void handlersAreGivenWindowIdZeroAndTraced();
    void receiverDeletedByItsHandlerEndsTheDispatch();
};

// Order must follow the field numbers and not the position in the bytes: the wire holds put_field,
// load_screen, set_title, and the calls come out the other way round.
void TestEnvelopeDispatcher::payloadsRunInFieldNumberOrder()
{
    // Three single-payload envelopes written back to back merge into one envelope whose
    // payloads stand on the wire in descending field number.
    Pb::UIEnvelope putField, loadScreen, setTitle;
    putField.mutable_put_field()->set_data("x");
    loadScreen.mutable_load_screen()->set_screen_id(3);
    setTitle.mutable_set_title()->set_window_title("Enrolment");
    const QByteArray wire = bytesOf(putField) + bytesOf(loadScreen) + bytesOf(setTitle);

    ClassicReceiver receiver;
    Pb::UIEnvelope envelope;
    QVERIFY(EnvelopeDispatcher::parseAndDispatch(&receiver, envelope, wire.constData(), wire.size(), classicPolicy()));
    QCOMPARE(receiver.calls, (QStringList { "set_title", "load_screen", "put_field" }));
    QCOMPARE(receiver.title, std::string("Enrolment"));
}

// The limit itself is included: load_screen still runs at 1013, while set_title, whose number lies
// from 1002 to 1012, does not.
void TestEnvelopeDispatcher::fieldsBelowTheLowestNumberAreSkipped_data()
{
    QTest::addColumn<int>("lowest");
    QTest::addColumn<QStringList>("expected");
    // The process id and window id set in the envelope are considered here too, yet they lead to
    // no call and no log entry.
    QTest::newRow("nothing skipped") << 0 << QStringList { "handshake", "set_title", "load_screen" };
    QTest::newRow("header fields skipped (1000)") << 1000 << QStringList { "handshake", "set_title", "load_screen" };
    QTest::newRow("handshake skipped (1002)") << 1002 << QStringList { "set_title", "load_screen" };
    QTest::newRow("all but load_screen skipped (1013)") << 1013 << QStringList { "load_screen" };
}

void TestEnvelopeDispatcher::fieldsBelowTheLowestNumberAreSkipped()
{
    QFETCH(int, lowest);
    QFETCH(QStringList, expected);
    Pb::UIEnvelope envelope;
    envelope.set_pid(5);
    envelope.set_window_id(2);
    envelope.mutable_handshake()->set_ui_version("1");
    // Calling the mutable accessor is enough to mark the field as present; an empty payload is
    // dispatched like a filled one.
    envelope.mutable_set_title();
    envelope.mutable_load_screen();

    PlainReceiver receiver;
    // The window id setting keeps its default, which suits slots that take the payload alone.
    EnvelopeDispatcher::Policy policy;
    policy.lowestFieldNumber = lowest;
    vutest::LogCapture log;
    EnvelopeDispatcher::dispatch(&receiver, envelope, policy);
    QCOMPARE(receiver.calls, expected);
    QVERIFY(log.entries().isEmpty());
}

void TestEnvelopeDispatcher::missingHandlerIsLoggedAndOthersStillRun_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("classic session: warning") << int(QtWarningMsg) << QStringLiteral("No message handler found for");
    QTest::newRow("hub: debug") << int(QtDebugMsg) << QStringLiteral("HubConnection: No message handler found for");
    QTest::newRow("menu: warning") << int(QtWarningMsg) << QStringLiteral("MC: No message handler found for");
}

// ClassicReceiver has no mh_help slot, so the help payload yields one log entry made of the
// policy's text, a blank and the field name in double quotes. The two other payloads still reach
// their slots.
void TestEnvelopeDispatcher::missingHandlerIsLoggedAndOthersStillRun()
{
    QFETCH(int, level);
    QFETCH(QString, text);
    const QByteArray textBytes = text.toLatin1();
    EnvelopeDispatcher::Policy policy = classicPolicy();
    policy.noHandlerLevel = QtMsgType(level);
    // The policy holds a plain pointer into textBytes, so that array must outlive the dispatch.
    policy.noHandlerText = textBytes.constData();

    Pb::UIEnvelope envelope;
    envelope.mutable_set_title();
    envelope.mutable_help();
    envelope.mutable_put_field();

    ClassicReceiver receiver;
    vutest::LogCapture log;
    EnvelopeDispatcher::dispatch(&receiver, envelope, policy);
    QCOMPARE(receiver.calls, (QStringList { "set_title", "put_field" }));
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(int(log.entries().at(0).type), level);
    QCOMPARE(log.entries().at(0).text, text + QStringLiteral(" \"help\""));
}

void TestEnvelopeDispatcher::unparsableEnvelopeIsLogged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    // 08 announces field 1 as a varint, and FF has its continuation bit set with no byte after it.
    QTest::newRow("truncated varint, classic text")
        << QByteArray("\x08\xFF", 2) << int(QtCriticalMsg) << QStringLiteral("Unable to parse Envelope");
    // EA 3E decodes to 8042, which is field 1005 with wire type 2 (length-delimited). The length
    // says 5 bytes, but one follows.
    QTest::newRow("length past the end, menu text")
        << QByteArray("\xEA\x3E\x05\x01", 4) << int(QtWarningMsg)
        << QStringLiteral("MainConnection::processMessage() - Unable to parse envelope");
    // 0C is field 1 with wire type 4, the end of a group that was never opened.
    QTest::newRow("end-group tag without start")
        << QByteArray("\x0C", 1) << int(QtCriticalMsg) << QStringLiteral("Unable to parse Envelope");
}

void TestEnvelopeDispatcher::unparsableEnvelopeIsLogged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, level);
    QFETCH(QString, text);
    const QByteArray textBytes = text.toLatin1();
    EnvelopeDispatcher::Policy policy = classicPolicy();
    policy.parseFailureLevel = QtMsgType(level);
    policy.parseFailureText = textBytes.constData();

    ClassicReceiver receiver;
    Pb::UIEnvelope envelope;
    vutest::LogCapture log;
    // A failed parse returns false and reaches no slot, and it is logged once with the policy's
    // own level and text.
    QVERIFY(!EnvelopeDispatcher::parseAndDispatch(&receiver, envelope, bytes.constData(), bytes.size(), policy));
    QVERIFY(receiver.calls.isEmpty());
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(int(log.entries().at(0).type), level);
    QCOMPARE(log.entries().at(0).text, text);
}

// Parsing must succeed, because protobuf accepts fields that it doesn't know. The tag e2 5d
// decodes to 12002 = 1500 * 8 + 2, and 82 3f to 8066 = 1008 * 8 + 2, which is beep; each is
// followed by a zero length.
void TestEnvelopeDispatcher::unknownEnvelopeFieldReachesNoHandlerAndLogsNothing()
{
    // Field 1500 (length-delimited, empty) is declared nowhere, then a known beep.
    const QByteArray wire = QByteArray::fromHex("e25d00") + QByteArray::fromHex("823f00");
    ClassicReceiver receiver;
    Pb::UIEnvelope envelope;
    vutest::LogCapture log;
    QVERIFY(EnvelopeDispatcher::parseAndDispatch(&receiver, envelope, wire.constData(), wire.size(), classicPolicy()));
    QCOMPARE(receiver.calls, QStringList { "beep" });
    QVERIFY(log.entries().isEmpty());
}

// The envelope carries window id 7, but the slots are given 0, so a handler can't learn the
// envelope's window from its argument. The trace callback sees each dispatched payload in order,
// and not the window id field, which lies below the policy's limit.
void TestEnvelopeDispatcher::handlersAreGivenWindowIdZeroAndTraced()
{
    Pb::UIEnvelope envelope;
    envelope.set_window_id(7);
    envelope.mutable_set_title();
    envelope.mutable_beep();

    QStringList traced;
    EnvelopeDispatcher::Policy policy = classicPolicy();
    // Captures the list by reference, so the list must live as long as the policy is used.
    policy.trace
        = [&traced](const google::protobuf::FieldDescriptor& field) { traced << QString::fromStdString(field.name()); };
    ClassicReceiver receiver;
    EnvelopeDispatcher::dispatch(&receiver, envelope, policy);
    QCOMPARE(receiver.windowIds, (QList<quint32> { 0, 0 }));
    QCOMPARE(traced, (QStringList { "set_title", "beep" }));
}

// As load_screen comes after set_title in field order, it is still waiting when the receiver
// deletes itself. The dispatcher has to notice this and stop, since another call would go to a
// destroyed object.
void TestEnvelopeDispatcher::receiverDeletedByItsHandlerEndsTheDispatch()
{
    auto* receiver = new ClassicReceiver;
    receiver->deleteSelfOnTitle = true;
    // QPointer turns null when the object is destroyed, which proves that the handler ran and
    // deleted it.
    QPointer<ClassicReceiver> guard(receiver);
    Pb::UIEnvelope envelope;
    envelope.mutable_set_title();
    envelope.mutable_load_screen();
    EnvelopeDispatcher::dispatch(receiver, envelope, classicPolicy());
    QVERIFY(guard.isNull());
}

VU_TEST_MAIN(TestEnvelopeDispatcher)
#include "tst_envelopedispatcher.moc"
