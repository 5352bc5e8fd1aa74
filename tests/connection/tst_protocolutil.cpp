/*
 * Checks the helpers that turn wire bytes into Qt text and back, and the one that encodes protobuf
 * messages. Text goes through Protocol::fromLatin1 and toLatin1, with isLatin1 and outsideLatin1
 * telling what the conversion would lose. Messages go through Protocol::serialize, which reports
 * by its return value and leaves its output buffer holding either the exact encoding or nothing.
 * Rows from a _data slot feed the test slot of the same name.
 */
#include "connection/ProtocolUtil.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include "uidlg.pb.h"

class TestProtocolUtil : public QObject
{
    Q_OBJECT
private slots:
    void latin1RoundTrip_data();
    void latin1RoundTrip();
    void outsideLatin1BecomesQuestionMark();
    void whatLatin1CannotHold_data();
    void whatLatin1CannotHold();
    void serializeWritesExactSize();
    void oversizedMessageIsRefused();
    void versionConstant();
};

void TestProtocolUtil::latin1RoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain ASCII") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray();
    // The length is given because QByteArray would otherwise stop at the first NUL and hold just
    // "a".
    QTest::newRow("embedded NUL bytes") << QByteArray("a\0b\0", 4);
    QTest::newRow("high Latin-1 bytes") << QByteArray("\xE9\xFF\x80\xA0", 4);
}

void TestProtocolUtil::latin1RoundTrip()
{
    QFETCH(QByteArray, bytes);
    const std::string in(bytes.constData(), static_cast<size_t>(bytes.size()));
    const QString text = Protocol::fromLatin1(in);
    QCOMPARE(text.size(), bytes.size());
    // A plain char may be signed: 0xE9 would then widen to 0xFFE9, so it goes through uchar first
    // to give 0x00E9.
    for (int i = 0; i < bytes.size(); ++i)
        QCOMPARE(text.at(i).unicode(), static_cast<ushort>(static_cast<uchar>(bytes.at(i))));
    QCOMPARE(Protocol::toLatin1(text), in);
}

void TestProtocolUtil::outsideLatin1BecomesQuestionMark()
{
    QCOMPARE(Protocol::toLatin1(QStringLiteral("a\u20ACb")), std::string("a?b"));
}

void TestProtocolUtil::whatLatin1CannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outside");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ASCII") << QStringLiteral("rm -rf *.txt") << QString();
    QTest::newRow("Latin-1 up to y with diaeresis") << QStringLiteral("caf\u00e9 \u00ff\u00a0") << QString();
    QTest::newRow("Cyrillic") << QStringLiteral("\u0416.txt") << QStringLiteral("\u0416");
    // The second euro sign is dropped as already listed and U+00E9 is within Latin-1, which leaves
    // U+20AC, U+0416, U+03A9.
    QTest::newRow("mixed, each once, in order")
        << QStringLiteral("\u20ac caf\u00e9 \u0416\u20ac\u03a9") << QStringLiteral("\u20ac\u0416\u03a9");
    QTest::newRow("first character past Latin-1") << QStringLiteral("\u0100") << QStringLiteral("\u0100");
    // U+1F600 takes two QChars in UTF-16, so both halves have to come out together and count as
    // one character.
    QTest::newRow("a character beyond 16 bits stays whole")
        << QStringLiteral("a\U0001F600b\U0001F600") << QStringLiteral("\U0001F600");
}

void TestProtocolUtil::whatLatin1CannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, outside);
    QCOMPARE(Protocol::isLatin1(text), outside.isEmpty());
    QCOMPARE(Protocol::outsideLatin1(text), outside);
}

void TestProtocolUtil::serializeWritesExactSize()
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(812);
    envelope.mutable_set_title()->set_window_title("Students");
    // Old contents make the size check fail if serialize appends to them or leaves a tail behind.
    QByteArray out("garbage that must go");
    QVERIFY(Protocol::serialize(envelope, out));
    QCOMPARE(size_t(out.size()), envelope.ByteSizeLong());
    Pb::UIEnvelope back;
    QVERIFY(back.ParseFromArray(out.constData(), out.size()));
    QCOMPARE(back.pid(), 812u);
    QCOMPARE(back.set_title().window_title(), std::string("Students"));

    Pb::UIEnvelope empty;
    // An empty result with true is a message without set fields; a refused message gives an empty
    // result with false.
    QVERIFY(Protocol::serialize(empty, out));
    QVERIFY(out.isEmpty());
}

void TestProtocolUtil::oversizedMessageIsRefused()
{
    // One byte over the largest encoding the runtime can write: the length prefix alone
    // pushes a 2^31 - 8 byte file over the limit.
    Pb::FileMessage message;
    message.mutable_file()->resize(size_t(Protocol::MaxMessageSize) - 4);
    QVERIFY(message.ByteSizeLong() > size_t(Protocol::MaxMessageSize));

    // The capture has to exist before serialize runs, or the warning is gone by the time it is
    // counted.
    vutest::LogCapture log;
    QByteArray out("x");
    QVERIFY(!Protocol::serialize(message, out));
    QVERIFY(out.isEmpty());
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("message too large to send")), 1);
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("Pb.FileMessage")), 1);
}

void TestProtocolUtil::versionConstant()
{
    QCOMPARE(QByteArray(Protocol::ClientVersion), QByteArray("1.9.0-285"));
}

VU_TEST_MAIN(TestProtocolUtil)
#include "tst_protocolutil.moc"
