// The hub link's frames: the writer (framing, compression), the reader (fragments,
// coalescing, compressed frames, unknown types, malformed frames) and the re-entrance
// guard, against the scripted TLS hub on loopback.
#include "HubRig.h"

#include "base/DeferredModals.h"
#include "connection/FrameReader.h"
#include "connection/Global.h"
#include "connection/LogFile.h"
#include "connection/PayloadInflater.h"

#include "support/AllocationMeter.h"
#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

using vutest::LogCapture;

namespace {

// The seed is fixed, so each run gets the same bytes and a failure can be repeated. The buffer is
// filled in whole 32-bit words: size has to be a multiple of 4, or the last one to three bytes
// would stay uninitialised.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Repeats a 16-byte text, which compresses to a small part of its size at the lengths used here.
QByteArray compressibleBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // The loop may overshoot by up to 15 bytes, which truncate() takes off again. For 1999 bytes
    // it appends 125 times to reach 2000 and then drops one byte.
    while (bytes.size() < size)
        bytes += "menu entry text ";
    bytes.truncate(size);
    return bytes;
}

// A channel payload begins with the channel id as two bytes, high byte first, followed by the
// data. Id 9 gives 00 09 in front of the data; with empty data the id stands alone, which is still
// a valid payload.
QByteArray channelPayload(quint16 id, const QByteArray& data)
{
    QByteArray payload(2, '\0');
    qToBigEndian<quint16>(id, payload.data());
    return payload + data;
}

// What the hub connection hands on, in order, as one list of tagged strings.
struct Deliveries
{
    // The three signals write into one list, so the order across menu, channel and state messages
    // can be checked too. The lambdas capture this object, which therefore must not be copied or
    // moved.
    explicit Deliveries(HubConnection* hub)
    {
        // The bytes are copied by their stated length. That keeps zero bytes inside the data, and
        // nothing depends on the pointer once the slot has returned.
        QObject::connect(hub, &HubConnection::menuMessageReceived, hub,
                         [this](const char* data, int length) { items << "menu:" + QByteArray(data, length); });
        QObject::connect(hub, &HubConnection::channelMessageRcvd, hub, [this](ushort id, const char* data, int length) {
            items << "channel " + QByteArray::number(id) + ":" + QByteArray(data, length);
        });
        QObject::connect(hub, &HubConnection::channelState, hub, [this](ushort id, bool open) {
            items << "state " + QByteArray::number(id) + (open ? " open" : " closed");
        });
    }
    QList<QByteArray> items;
};

} // namespace

// The link tests each set up a HubRig and talk to the peer through real frames; the inflater tests
// call PayloadInflater directly and need no link. Many tests append a known good frame after the
// interesting bytes, because its arrival or absence shows whether the reader kept its place in the
// stream.
class TestHubFraming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void frameArrivesInPieces_data();
    void frameArrivesInPieces();
    void coalescedFramesAreAllDispatched();
    void writerCompressesOnlyWhenWorthwhile_data();
    void writerCompressesOnlyWhenWorthwhile();
    void channelMessagesCompressWithTheirId();
    void compressedReceivedFrameEqualsPlainOne();
    void compressedBytesAreFreedBeforeThePayloadIsHandedOn();
    void unknownFrameTypeIsSkipped();
    void malformedFrameAbortsTheLink_data();
    void malformedFrameAbortsTheLink();
    void channelMessageBytesOnTheWire();
    void writersRefuseOutsideConnectedState();
    void framesFlowWhileANotificationIsOpen();
    void notificationBoxShowsTheTextAsItCame();
    void notificationsOpenOneAtATimeAndBounded();
    void readerHeldByAHandlerHoldsTheHubBack();
    void inflaterRefusesBadPayloads_data();
    void inflaterRefusesBadPayloads();
    void inflaterReadsAPayloadsHeadAlone_data();
    void inflaterReadsAPayloadsHeadAlone();

private:
    std::unique_ptr<Global> m_global;
};

void TestHubFraming::initTestCase()
{
    QVERIFY(PeerCertificates::ensure());
    m_global = std::make_unique<Global>();
    // A plain pointer beside the owning m_global; cleanupTestCase() clears it before the object
    // goes.
    Global::g_global_struct = m_global.get();
    // Debug lines are checked here, so the log keeps them.
    logLevel = 0;
}

void TestHubFraming::cleanupTestCase()
{
    Global::g_global_struct = nullptr;
    m_global.reset();
}

void TestHubFraming::frameArrivesInPieces_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("piece");

    QTest::newRow("a short frame arrives one byte at a time") << QByteArray("fragmented payload") << 1;
    // The extra 124 bytes keep the frame from ending on a piece boundary. With 2 bytes of channel
    // id and 6 of length and type it has 2097284 bytes: eight full pieces and a last one of 132
    // bytes.
    QTest::newRow("a long frame arrives in 256 KiB pieces") << randomBytes(2 * 1024 * 1024 + 124) << 256 * 1024;
}

void TestHubFraming::frameArrivesInPieces()
{
    QFETCH(QByteArray, data);
    QFETCH(int, piece);
    HubRig rig;
    QVERIFY(rig.connectHub());
    QSslSocket* socket = rig.clientSocket();
    QVERIFY(socket);
    Deliveries got(rig.hub.get());
    // This counts arrivals at the socket, which unlike the deliveries also happen for pieces that
    // do not complete a frame.
    QSignalSpy arrivals(socket, &QSslSocket::readyRead);
    LogCapture log;

    const QByteArray frame = PeerHub::frameBytes(PeerHub::Channel, channelPayload(9, data));
    for (int at = 0; at < frame.size(); at += piece) {
        // The count is taken before sending, so an arrival caused by this very piece is what ends
        // the wait.
        const int before = arrivals.count();
        rig.peer.sendRaw(frame.mid(at, piece));
        // Each piece arrives before the next is sent.
        QTRY_VERIFY_WITH_TIMEOUT(arrivals.count() > before, 3000);
        // A frame still arriving is held once, by the link; the socket keeps no copy of its
        // body, only the bytes of a length field that is not whole yet.
        const int received = qMin(at + piece, frame.size());
        // In the one-byte row the first three bytes stay in the socket, so it holds 1, 2 and then
        // 3. With the fourth the length is known, the reader takes it, and from there on the
        // socket is found empty after every piece.
        QCOMPARE(socket->bytesAvailable(), qint64(received < 4 ? received : 0));
        // Nothing may be handed on before the last byte. The last piece is left out here because
        // it completes the frame.
        if (at + piece < frame.size())
            QCOMPARE(got.items.size(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(got.items.size(), 1, 3000);
    QCOMPARE(got.items.first(), "channel 9:" + data);
    // One log line for the whole frame, however many pieces it came in: the message is logged when
    // it is dispatched and not as its bytes arrive.
    QCOMPARE(log.texts(QtDebugMsg).filter(QStringLiteral("on channel")),
             QStringList { QStringLiteral("receiving data on channel 9") });

    // The link is still in step: the next frame is read normally.
    rig.peer.sendMenuPayload("after");
    QTRY_COMPARE_WITH_TIMEOUT(got.items.size(), 2, 3000);
    QCOMPARE(got.items.at(1), QByteArray("menu:after"));
}

void TestHubFraming::coalescedFramesAreAllDispatched()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    Deliveries got(rig.hub.get());
    QSslSocket* socket = rig.clientSocket();
    QSignalSpy arrivals(socket, &QSslSocket::readyRead);

    VuHubProto::Envelope open;
    open.mutable_classic_connection_status()->set_channel_id(3);
    open.mutable_classic_connection_status()->set_is_connected(true);
    // Five frames go out in a single write: a control message, channel data, a compressed menu
    // frame, a channel frame without data and a plain menu frame. A reader that handled one frame
    // per readyRead could leave the rest lying, since no further bytes follow to wake it.
    const QByteArray wire = PeerHub::frameBytes(PeerHub::Control, QByteArray::fromStdString(open.SerializeAsString()))
        + PeerHub::frameBytes(PeerHub::Channel, channelPayload(3, "one"))
        + PeerHub::compressedFrameBytes(PeerHub::Menu, compressibleBytes(3000))
        + PeerHub::frameBytes(PeerHub::Channel, channelPayload(3, QByteArray()))
        + PeerHub::frameBytes(PeerHub::Menu, "two");
    rig.peer.sendRaw(wire);
    QTRY_COMPARE_WITH_TIMEOUT(got.items.size(), 5, 3000);
    // The channel frame with no data is still delivered, as "channel 3:" with nothing behind it.
    // The compressed frame keeps its place between its plain neighbours.
    QCOMPARE(got.items,
             (QList<QByteArray> { "state 3 open", "channel 3:one", "menu:" + compressibleBytes(3000),
                                  "channel 3:", "menu:two" }));
    QVERIFY(arrivals.count() >= 1);
}

void TestHubFraming::writerCompressesOnlyWhenWorthwhile_data()
{
    QTest::addColumn<bool>("hubCompresses");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("expectCompressed");
    QTest::addColumn<QString>("expectedLog");

    // This row and the next lie on either side of the threshold. It is inclusive: 1999 bytes go
    // out plain and 2000 are compressed.
    QTest::newRow("1999 bytes are sent plain") << true << compressibleBytes(1999) << false << QString();
    QTest::newRow("2000 bytes are compressed")
        << true << compressibleBytes(2000) << true << QStringLiteral("Send compressed message. orig: 2000  comp: %1");
    // Above the threshold the writer tries to compress, but random bytes do not get smaller, so it
    // must fall back to the plain frame and log that it did.
    QTest::newRow("random data that does not shrink is sent plain")
        << true << randomBytes(5000) << false << QStringLiteral("Message did not compress. size: 5000");
    QTest::newRow("nothing is compressed when the hub does not support it")
        << false << compressibleBytes(50000) << false << QString();
}

void TestHubFraming::writerCompressesOnlyWhenWorthwhile()
{
    QFETCH(bool, hubCompresses);
    QFETCH(QByteArray, data);
    QFETCH(bool, expectCompressed);
    QFETCH(QString, expectedLog);

    HubRig rig;
    // The peer announces its support in the hello acknowledgement, so this has to be set before
    // the link is made.
    rig.peer.helloAck().set_supports_compression(hubCompresses);
    QVERIFY(rig.connectHub());
    QCOMPARE(rig.hub->compressionSupported(), hubCompresses);
    // The handshake has already left frames in the peer's record. With those cleared, the last
    // frame read below is the menu message.
    rig.peer.clearRecord();

    LogCapture log;
    rig.hub->sendMenuMessage(data);
    QTRY_COMPARE_WITH_TIMEOUT(rig.peer.menuPayloads().size(), 1, 5000);
    const PeerHub::Frame frame = rig.peer.frames().constLast();
    QCOMPARE(frame.type, quint16(PeerHub::Menu));
    QCOMPARE(frame.compressed, expectCompressed);
    // The peer records the payload after undoing the compression, so one comparison serves the
    // plain and the compressed rows.
    QCOMPARE(frame.payload, data);
    if (expectCompressed) {
        QVERIFY(frame.lengthField < quint32(data.size()));
        // The length field counts the two bytes of the frame type, while the writer logs the
        // compressed payload alone, hence the subtraction.
        QVERIFY2(log.contains(QtDebugMsg, expectedLog.arg(frame.lengthField - 2)), qPrintable(log.texts().join('\n')));
    } else {
        // A plain frame's length is the payload plus the two type bytes: 1999 bytes of data give
        // 2001.
        QCOMPARE(frame.lengthField, quint32(data.size() + 2));
        if (!expectedLog.isEmpty())
            QVERIFY2(log.contains(QtDebugMsg, expectedLog), qPrintable(log.texts().join('\n')));
        QCOMPARE(log.countContaining(QStringLiteral("Send compressed message.")), 0);
    }
}

void TestHubFraming::channelMessagesCompressWithTheirId()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    rig.peer.clearRecord();
    // 1997 + 2 bytes of channel id stay below the threshold; 1998 + 2 reach it.
    rig.hub->channelMessageSend(0x4321, compressibleBytes(1997));
    rig.hub->channelMessageSend(0x4321, compressibleBytes(1998));
    QTRY_COMPARE_WITH_TIMEOUT(rig.peer.channelPayloads().size(), 2, 3000);
    QCOMPARE(rig.peer.frames().at(0).compressed, false);
    QCOMPARE(rig.peer.frames().at(1).compressed, true);
    // The id is part of what is compressed, so it has to come out intact on both ways.
    QCOMPARE(rig.peer.channelPayloads().at(0).first, quint16(0x4321));
    QCOMPARE(rig.peer.channelPayloads().at(0).second, compressibleBytes(1997));
    QCOMPARE(rig.peer.channelPayloads().at(1).first, quint16(0x4321));
    QCOMPARE(rig.peer.channelPayloads().at(1).second, compressibleBytes(1998));
}

void TestHubFraming::compressedReceivedFrameEqualsPlainOne()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    Deliveries got(rig.hub.get());
    LogCapture log;

    const QByteArray payload = compressibleBytes(4000);
    rig.peer.sendMenuPayload(payload);
    rig.peer.sendFrame(PeerHub::Menu, payload, true);
    rig.peer.sendChannelPayload(0x2222, payload, true);
    QTRY_COMPARE_WITH_TIMEOUT(got.items.size(), 3, 3000);
    QCOMPARE(got.items.at(0), "menu:" + payload);
    // The same payload once plain and once compressed must reach the receiver as identical
    // deliveries.
    QCOMPARE(got.items.at(1), got.items.at(0));
    QCOMPARE(got.items.at(2), "channel " + QByteArray::number(0x2222) + ":" + payload);

    // On the receiving side the logged size is the frame's whole length field: the qCompress()
    // output, with its 4-byte size field, plus the two type bytes. The writer's log line leaves
    // the type out.
    const int compressedLength = qCompress(payload).size() + 2;
    QVERIFY2(
        log.contains(QtDebugMsg, QStringLiteral("Rcvd compressed message. orig: 4000  comp: %1").arg(compressedLength)),
        qPrintable(log.texts().join('\n')));
}

void TestHubFraming::compressedBytesAreFreedBeforeThePayloadIsHandedOn()
{
    if (!vutest::AllocationMeter::available())
        QSKIP("the allocation meter needs the sanitizer build");
    HubRig rig;
    QVERIFY(rig.connectHub());

    // 64 letters at random: the payload compresses to about three quarters of its size, so
    // compressed bytes kept beside the inflated ones would be most of a copy.
    constexpr int Size = 8 * 1024 * 1024;
    QByteArray payload(Size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    // Each byte is one of 64 values from '0' to 'o' and so carries 6 bits of information in 8,
    // which is where the three quarters come from.
    for (char& c : payload)
        c = char('0' + generator.bounded(64));
    const QByteArray frame = PeerHub::compressedFrameBytes(PeerHub::Menu, payload);
    // Guards the premise: if the frame were small, compressed bytes that were kept would vanish
    // within the tolerance below and the test would prove nothing.
    QVERIFY(frame.size() > Size / 2);

    vutest::AllocationMeter meter;
    // A negative value means that nothing has been delivered yet, and the wait below ends when it
    // turns into a real reading.
    qint64 liveAtDelivery = -1;
    bool asSent = false;
    connect(rig.hub.get(), &HubConnection::menuMessageReceived, this, [&](const char* data, int length) {
        // The reading is taken inside the signal, while the reader still holds whatever belongs to
        // the frame. It comes before the comparison so that nothing done by the check can count.
        liveAtDelivery = meter.live();
        asSent = length == Size && std::memcmp(data, payload.constData(), Size) == 0;
    });
    meter.start();
    rig.peer.sendRaw(frame);
    QTRY_VERIFY_WITH_TIMEOUT(liveAtDelivery >= 0, 10000);
    QVERIFY(asSent);
    // What was freed once the delivery was over is what the frame still held during it:
    // the inflated payload, not the compressed bytes besides. The socket's last batch of
    // encrypted bytes may be freed with it, which the bound leaves room for. (The meter's
    // absolute figure also holds both TLS ends' buffers, which stay allocated.)
    const qint64 heldByTheFrame = liveAtDelivery - meter.live();
    // With about 6 MiB of compressed data the bounds are 7 MiB and roughly 11 MiB. Holding the 8
    // MiB payload alone falls between them; holding the compressed frame as well would come to
    // about 14 MiB and fail.
    QVERIFY2(heldByTheFrame > Size - Size / 8 && heldByTheFrame < Size + frame.size() / 2,
             qPrintable(QStringLiteral("%1 bytes, compressed frame %2").arg(heldByTheFrame).arg(frame.size())));
}

void TestHubFraming::unknownFrameTypeIsSkipped()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    Deliveries got(rig.hub.get());
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    LogCapture log;

    // Two unknown types, one with a payload and one without, stand before a menu frame. The menu
    // frame can be read correctly only if the reader skips exactly the length each of them states.
    rig.peer.sendRaw(PeerHub::frameBytes(7, "not for this client") + PeerHub::frameBytes(0x7fff, QByteArray())
                     + PeerHub::frameBytes(PeerHub::Menu, "next"));
    QTRY_COMPARE_WITH_TIMEOUT(got.items.size(), 1, 3000);
    QCOMPARE(got.items.at(0), QByteArray("menu:next"));
    QCOMPARE(rig.hub->state(), HubConnection::Connected);
    QCOMPARE(lost.count(), 0);
    // Dropped without a word, as the protocol has it.
    QCOMPARE(log.countContaining(QStringLiteral("HubConnection")), 0);
}

void TestHubFraming::malformedFrameAbortsTheLink_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expectedLog");
    // The link is told that no channel has a receiver: a compressed channel frame is then
    // dropped on its channel id alone, but one that cannot give its id is still an error.
    QTest::addColumn<bool>("noChannels");

    // Builds the frame start by hand, so that the stated length can differ from the bytes that
    // really follow.
    auto lengthOnly = [](quint32 length, const QByteArray& rest) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(length, bytes.data());
        return bytes + rest;
    };
    // The first four bytes of a compressed payload state its inflated size, here one more than the
    // limit. The stream behind them is a valid one, so the stated size alone has to cause the
    // refusal.
    QByteArray claimsTooMuch(4, '\0');
    qToBigEndian<quint32>(FrameReader::MaxFrameLength + 1, claimsTooMuch.data());
    // qCompress() writes a size field of its own in front; mid(4) removes it and leaves the bare
    // stream.
    claimsTooMuch += qCompress(QByteArray("tiny")).mid(4);

    // The length includes the two type bytes, so 2 is the smallest valid value, and both 0 and 1
    // are refused.
    QTest::newRow("length 0 leaves no room for the type")
        << lengthOnly(0, QByteArray()) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - frame too short for its type, length: 0") << false;
    QTest::newRow("length 1 leaves no room for the type")
        << lengthOnly(1, QByteArray(1, '\0')) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - frame too short for its type, length: 1") << false;
    // The length in this message is that of the payload, one byte where the channel id needs two.
    // The messages from socketReadyRead() give the frame's length with the type included.
    QTest::newRow("channel frame without its channel id")
        << PeerHub::frameBytes(PeerHub::Channel, QByteArray(1, '\x12')) << int(QtWarningMsg)
        << QStringLiteral(
               "HubConnection::processRawMessage() - channel message too short for its channel id, length: 1")
        << false;
    // The frame is long enough as it stands and turns out to be too short once it is inflated, so
    // the id has to be checked after inflating as well.
    QTest::newRow("compressed channel frame that inflates short of a channel id")
        << PeerHub::compressedFrameBytes(PeerHub::Channel, QByteArray(1, '\x12')) << int(QtWarningMsg)
        << QStringLiteral(
               "HubConnection::processRawMessage() - channel message too short for its channel id, length: 1")
        << false;
    // The size field states 16 bytes and the eight that follow are no valid stream. The length 12
    // is given explicitly because the literal starts with zero bytes, at which a C string would
    // end; with the type it makes the 14 in the log.
    QTest::newRow("compressed payload that does not inflate")
        << PeerHub::frameBytes(PeerHub::Menu | PeerHub::CompressedFlag, QByteArray("\x00\x00\x00\x10garbage!", 12))
        << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - compressed payload does not inflate, length: 14")
        << false;
    QTest::newRow("compressed payload too short for its size field")
        << PeerHub::frameBytes(PeerHub::Menu | PeerHub::CompressedFlag, QByteArray("\x00\x01", 2)) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - compressed payload does not inflate, length: 4") << false;
    QTest::newRow("compressed payload that would inflate past the limit")
        << PeerHub::frameBytes(PeerHub::Control | PeerHub::CompressedFlag, claimsTooMuch) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - compressed payload would inflate past the limit: %1")
               .arg(FrameReader::MaxFrameLength + 1)
        << false;
    // The frame claims far more than the 64 bytes sent. It has to be refused on the length alone,
    // since a reader that waited for the rest would wait for good.
    QTest::newRow("length over the limit")
        << lengthOnly(FrameReader::MaxFrameLength + 1, QByteArray(64, 'x')) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - frame length over the limit: %1")
               .arg(FrameReader::MaxFrameLength + 1)
        << false;
    // Five bytes of 0xff cannot be a protobuf message: each has the continuation bit set, so the
    // number that should open the first field never ends.
    QTest::newRow("control frame that does not parse")
        << PeerHub::frameBytes(PeerHub::Control, QByteArray("\xff\xff\xff\xff\xff", 5)) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::processMessage() - Unable to parse envelope") << false;
    QTest::newRow("compressed channel frame that inflates short of a channel id, no channel open")
        << PeerHub::compressedFrameBytes(PeerHub::Channel, QByteArray(1, '\x12')) << int(QtWarningMsg)
        << QStringLiteral(
               "HubConnection::processRawMessage() - channel message too short for its channel id, length: 1")
        << true;
    QTest::newRow("compressed channel frame that does not inflate, no channel open")
        << PeerHub::frameBytes(PeerHub::Channel | PeerHub::CompressedFlag, QByteArray("\x00\x00\x00\x10garbage!", 12))
        << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - compressed payload does not inflate, length: 14") << true;
    QTest::newRow("compressed channel frame that would inflate past the limit, no channel open")
        << PeerHub::frameBytes(PeerHub::Channel | PeerHub::CompressedFlag, claimsTooMuch) << int(QtWarningMsg)
        << QStringLiteral("HubConnection::socketReadyRead() - compressed payload would inflate past the limit: %1")
               .arg(FrameReader::MaxFrameLength + 1)
        << true;
}

void TestHubFraming::malformedFrameAbortsTheLink()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, level);
    QFETCH(QString, expectedLog);
    QFETCH(bool, noChannels);

    HubRig rig;
    QVERIFY(rig.connectHub());
    // The check answers no for every channel id, which switches on the early drop of compressed
    // channel frames.
    if (noChannels)
        rig.hub->setChannelCheck([](ushort) { return false; });
    Deliveries got(rig.hub.get());
    QSignalSpy lost(rig.hub.get(), &HubConnection::disconnected);
    QSignalSpy closed(rig.hub.get(), &HubConnection::channelCloseAll);
    LogCapture log;

    // A good frame first and one behind the bad one: the first is handled, the second never.
    rig.peer.sendRaw(PeerHub::frameBytes(PeerHub::Menu, "before") + wire + PeerHub::frameBytes(PeerHub::Menu, "after"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QVERIFY2(log.contains(QtMsgType(level), expectedLog), qPrintable(log.texts().join('\n')));
    QCOMPARE(rig.hub->state(), HubConnection::Disconnected);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(got.items, QList<QByteArray> { "menu:before" });
    // The socket is deleted some time after the loss is signalled, so its disappearance is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub->findChildren<QSslSocket*>().size(), 0, 3000);
}

void TestHubFraming::channelMessageBytesOnTheWire()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    rig.peer.clearRecord();
    LogCapture log;
    // The length is passed because the data ends in a zero byte, which a plain C string would
    // lose.
    rig.hub->channelMessageSend(0x1234, QByteArray("\x08\x01\x10\x00", 4));
    QTRY_COMPARE_WITH_TIMEOUT(rig.peer.channelPayloads().size(), 1, 3000);
    // Byte by byte: 00 00 00 08 is the length, made up of 2 for the type, 2 for the channel id and
    // 4 for the data; 00 02 is the channel type; 12 34 is the id, high byte first; the data
    // follows unchanged.
    QCOMPARE(rig.peer.rawReceived(), QByteArray("\x00\x00\x00\x08\x00\x02\x12\x34\x08\x01\x10\x00", 12));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("sending data on channel 4660")));
}

void TestHubFraming::writersRefuseOutsideConnectedState()
{
    HubRig rig;
    LogCapture log;
    // Nothing has been started yet, so all four writers must refuse. They have to do it without
    // touching a socket, and each leaves its own line in the log, in the order of the calls.
    rig.hub->sendRawMessage(HubConnection::MenuMessage, "x");
    rig.hub->sendMenuMessage("x");
    rig.hub->menuSendRawMessage("x");
    rig.hub->channelMessageSend(1, "x");
    QCOMPARE(log.texts(QtWarningMsg),
             (QStringList { "Trying to write to hub without a connection",
                            "HubConnection::sendMenuMessage() - invalid state: 0",
                            "HubConnection::menuSendRawMessage() - invalid state: 0",
                            "HubConnection::channelMessageSend() - invalid state: 0" }));

    // In the hello state the link exists but carries no menu or channel traffic.
    rig.peer.setAnswerHello(false);
    QVERIFY(rig.listen());
    QSignalSpy hello(&rig.peer, &PeerHub::helloReceived);
    rig.hub->startConnection(false);
    QVERIFY(hello.wait(10000));
    // This is the state that appears as 2 in the warnings below, as Disconnected appeared as 0
    // above.
    QCOMPARE(rig.hub->state(), HubConnection::HelloSent);
    log.clear();
    // Removes the hello from the record, so that the marker should be the one frame in it at the
    // end.
    rig.peer.clearRecord();
    rig.hub->channelMessageSend(1, "x");
    rig.hub->sendMenuMessage("x");
    QCOMPARE(log.texts(QtWarningMsg),
             (QStringList { "HubConnection::channelMessageSend() - invalid state: 2",
                            "HubConnection::sendMenuMessage() - invalid state: 2" }));
    // A marker written straight onto the socket: the peer reads in order, so anything sent
    // by mistake would have arrived before it.
    QSignalSpy pings(&rig.peer, &PeerHub::pingReceived);
    VuHubProto::Envelope marker;
    marker.mutable_ping()->set_timestamp(7);
    // The marker goes to the socket directly and so passes by the very writers under test, which
    // refuse in this state.
    rig.clientSocket()->write(
        PeerHub::frameBytes(PeerHub::Control, QByteArray::fromStdString(marker.SerializeAsString())));
    QVERIFY(pings.wait(5000));
    QCOMPARE(rig.peer.frames().size(), 1);
}

void TestHubFraming::framesFlowWhileANotificationIsOpen()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    Deliveries got(rig.hub.get());
    QSslSocket* socket = rig.clientSocket();

    // A copy taken at the moment the box opens, since the live list goes on growing while the
    // handler runs.
    QList<QByteArray> seenWhenOpened;
    bool arrivedWhileOpen = false;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        seenWhenOpened = got.items;
        // More data arrives while the box's own event loop runs, and is handled there.
        rig.peer.sendChannelPayload(5, "during");
        // The wait runs inside the box's own event loop. Reaching two items there proves that the
        // reader was not stuck behind the notification, and the box is closed only afterwards.
        arrivedWhileOpen = QTest::qWaitFor([&] { return got.items.size() == 2; }, 3000);
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
    });
    VuHubProto::Envelope notify;
    notify.mutable_notify()->set_message("maintenance at <b>noon</b>");
    // Both frames are sent in one write, with the notification first. If the box opened right
    // inside the dispatch of its frame, the channel message behind it would still be missing from
    // seenWhenOpened.
    rig.peer.sendRaw(PeerHub::frameBytes(PeerHub::Control, QByteArray::fromStdString(notify.SerializeAsString()))
                     + PeerHub::frameBytes(PeerHub::Channel, channelPayload(5, "behind")));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    // The frame behind the notification was handled before its box opened.
    QCOMPARE(seenWhenOpened, QList<QByteArray> { "channel 5:behind" });
    QVERIFY(arrivedWhileOpen);
    QCOMPARE(got.items, (QList<QByteArray> { "channel 5:behind", "channel 5:during" }));
    QCOMPARE(answer.seenText(), QStringLiteral("The Vu system sent the following notification:"));
    QVERIFY(socket);
}

void TestHubFraming::notificationBoxShowsTheTextAsItCame()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    QString shown;
    vutest::ModalAnswerer answer([&](QWidget* modal) {
        // The text is read only from a real message box; with any other kind of modal window shown
        // stays empty and the comparison fails.
        if (qobject_cast<QMessageBox*>(modal))
            shown = vutest::shownBoxText(modal);
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
    });
    rig.peer.sendNotify(QStringLiteral("maintenance at <b>noon</b>"));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 5000);
    // The tags must appear as typed characters. If the box took the text for rich text, they would
    // vanish and the word would turn bold.
    QCOMPARE(shown, QStringLiteral("The Vu system sent the following notification:\nmaintenance at <b>noon</b>"));
}

void TestHubFraming::notificationsOpenOneAtATimeAndBounded()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    LogCapture log;
    // A burst far beyond what anyone reads: the boxes wait in turn, never one inside
    // another, and what does not fit is dropped and said so.
    constexpr int Sent = 60;
    QByteArray burst;
    for (int i = 0; i < Sent; ++i) {
        VuHubProto::Envelope notify;
        notify.mutable_notify()->set_message("notice " + std::to_string(i));
        burst += PeerHub::frameBytes(PeerHub::Control, QByteArray::fromStdString(notify.SerializeAsString()));
    }
    // The whole burst goes out in one write, so the notices come in much faster than boxes can be
    // closed.
    rig.peer.sendRaw(burst);

    // Each box is read and closed as it comes, from the event loop it runs.
    QStringList shown;
    int mostOpenAtOnce = 0;
    // A repeating timer keeps firing in whatever event loop is running, including that of an open
    // box, so it can close one box after another without knowing when they appear.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // All top-level windows are counted, not just the active one, because a box nested inside
        // another would leave the outer one visible underneath.
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                ++open;
        }
        mostOpenAtOnce = qMax(mostOpenAtOnce, open);
        shown << box->informativeText();
        vutest::ModalAnswerer::pressButton(box, QStringLiteral("OK"));
    });
    reader.start(5);
    const auto dropped = [&log] {
        return log.countContaining(QtWarningMsg, QStringLiteral("DeferredModals::post() - too many boxes waiting"));
    };
    // Each notice ends either shown or dropped, so the two counts have to add up to 60. The second
    // condition also waits for the last box to close.
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() + dropped() == Sent && !QApplication::activeModalWidget(), 30000);
    reader.stop();
    QCOMPARE(mostOpenAtOnce, 1);
    // The most that the test accepts is one box on the screen plus a full waiting queue.
    QVERIFY2(shown.size() <= 1 + DeferredModals::MaxWaiting, qPrintable(QString::number(shown.size())));
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), QStringLiteral("notice 0"));
    // In the order sent, with a gap only where the queue was full.
    for (int i = 1; i < shown.size(); ++i)
        QVERIFY(shown.at(i).mid(7).toInt() > shown.at(i - 1).mid(7).toInt());
    QCOMPARE(dropped(), Sent - shown.size());
    // A notice that was not shown is in the log with its text.
    const QString last = QStringLiteral("notice %1").arg(Sent - 1);
    // Whether the last notice finds room depends on the queue, so the test accepts either way: it
    // was shown, or its text stands in exactly one warning.
    QVERIFY(shown.contains(last) || log.countContaining(QtWarningMsg, last) == 1);
    QCOMPARE(rig.hub->state(), HubConnection::Connected);
}

void TestHubFraming::readerHeldByAHandlerHoldsTheHubBack()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    QSslSocket* socket = rig.clientSocket();
    QVERIFY(socket);
    // A handler that runs an event loop of its own (as a modal dialog does) holds the
    // reader: frames wait, in order, and the client takes no more from the network than
    // its read buffer, whatever the hub goes on sending meanwhile.
    constexpr int Frames = 64;
    constexpr int FrameSize = 512 * 1024;
    bool tookItAll = true;
    qint64 heldInTheSocket = -1;
    int handledWhileHeld = -1;
    QList<QByteArray> received;
    QObject::connect(
        rig.hub.get(), &HubConnection::channelMessageRcvd, rig.hub.get(), [&](ushort, const char* data, int length) {
            // Eight bytes are enough to tell the frames apart, and they spare the test from
            // keeping 32 MiB of copies. The first message is shorter, so its own length is the
            // limit there.
            received << QByteArray(data, qMin(length, 8));
            // Only the first delivery holds the reader. The size test also stops a later delivery
            // from sending the whole series again.
            if (received.size() != 1)
                return;
            for (int i = 0; i < Frames; ++i) {
                QByteArray bytes(FrameSize, char('a' + i % 26));
                // The frame number, padded to eight digits, replaces the start of the data without
                // changing its length: frame 7 begins with 00000007.
                bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
                rig.peer.sendChannelPayload(5, bytes);
            }
            // What a client without a bound takes in: all of it, in its
            // socket's buffers (the TLS socket decrypts nothing more while its
            // own signal is on the stack, so the bytes wait encrypted).
            const auto held = [socket] { return socket->bytesAvailable() + socket->encryptedBytesAvailable(); };
            // A bounded client never meets this condition, so the wait is expected to run its full
            // three seconds, which also gives the peer time to push as much as it can.
            tookItAll = QTest::qWaitFor([&] { return held() > 8 * FrameReader::DeviceBufferLimit; }, 3000);
            heldInTheSocket = held();
            // Read while the handler is still on the stack. A value above 1 would mean that the
            // reader was entered again and delivered a frame from inside the delivery of another.
            handledWhileHeld = received.size();
        });
    rig.peer.sendChannelPayload(5, "first");
    // Once the handler returns, reading has to resume by itself and bring in all that was held
    // back: the first message and the 64 frames.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1 + Frames, 60000);
    QVERIFY2(!tookItAll, qPrintable(QString::number(heldInTheSocket)));
    // One buffer of decrypted bytes and one of encrypted ones at most.
    QVERIFY2(heldInTheSocket <= 2 * FrameReader::DeviceBufferLimit + 64 * 1024,
             qPrintable(QString::number(heldInTheSocket)));
    QCOMPARE(handledWhileHeld, 1);
    // Index 0 holds the first message, so frame i is found at 1 + i. Nothing may be missing or out
    // of order after the pause.
    for (int i = 0; i < Frames; ++i)
        QCOMPARE(received.at(1 + i), QByteArray::number(i).rightJustified(8, '0'));
    QCOMPARE(rig.hub->state(), HubConnection::Connected);
}

void TestHubFraming::inflaterRefusesBadPayloads_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("inflated");

    const QByteArray text = compressibleBytes(10000);
    // qCompress() puts the inflated size in front as four bytes, high byte first. Overwriting them
    // gives an intact stream with a false size: 100 here and 20000 below, for 10000 real bytes.
    QByteArray understated = qCompress(text);
    qToBigEndian<quint32>(100, understated.data());
    QByteArray overstated = qCompress(text);
    qToBigEndian<quint32>(20000, overstated.data());

    QTest::newRow("qCompress output inflates") << qCompress(text) << int(PayloadInflater::Result::Ok) << text;
    // For empty input qCompress() writes four zero bytes and no stream. A size of zero with
    // nothing behind it is therefore valid, while the row further down with a size of 5 and no
    // stream is not.
    QTest::newRow("empty input as qCompress writes it")
        << qCompress(QByteArray()) << int(PayloadInflater::Result::Ok) << QByteArray();
    QTest::newRow("stream longer than its stated size")
        << understated << int(PayloadInflater::Result::Corrupt) << QByteArray();
    QTest::newRow("stream shorter than its stated size")
        << overstated << int(PayloadInflater::Result::Corrupt) << QByteArray();
    QTest::newRow("truncated stream") << qCompress(text).left(30) << int(PayloadInflater::Result::Corrupt)
                                      << QByteArray();
    QTest::newRow("size field only, non-zero")
        << QByteArray("\x00\x00\x00\x05", 4) << int(PayloadInflater::Result::Corrupt) << QByteArray();
    // The stated size of 2147483647 must be refused before any room is set aside for it. The
    // result differs from Corrupt, as the stream itself was not judged.
    QTest::newRow("stated size above the limit")
        << QByteArray("\x7f\xff\xff\xff\x78\x9c", 6) << int(PayloadInflater::Result::TooLarge) << QByteArray();
}

void TestHubFraming::inflaterRefusesBadPayloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, result);
    QFETCH(QByteArray, inflated);
    // The buffer starts with old content to show that a refusal also empties it; otherwise a
    // caller could take what was there before for the result.
    QByteArray out("stale");
    QCOMPARE(int(PayloadInflater::inflate(payload.constData(), payload.size(), FrameReader::MaxFrameLength, out)),
             result);
    QCOMPARE(out, inflated);
}

void TestHubFraming::inflaterReadsAPayloadsHeadAlone_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("head");

    const QByteArray text = compressibleBytes(10000);
    QByteArray overstated = qCompress(text);
    qToBigEndian<quint32>(20000, overstated.data());

    // The head is the first two inflated bytes, here the start of "menu". Two is also the size of
    // the channel id that opens a channel payload.
    QTest::newRow("qCompress output") << qCompress(text) << int(PayloadInflater::Result::Ok) << QByteArray("me");
    // Reading the head stops long before the end of the stream, so the false size goes unnoticed
    // here, whereas inflate() calls the same payload corrupt.
    QTest::newRow("a stream shorter than its stated size still begins with its head")
        << overstated << int(PayloadInflater::Result::Ok) << QByteArray("me");
    // The payload is sound but states one byte where two are asked for, so there is no full head
    // to return.
    QTest::newRow("a payload stating fewer bytes than the head")
        << qCompress(QByteArray("x")) << int(PayloadInflater::Result::Corrupt) << QByteArray();
    QTest::newRow("size field only") << QByteArray("\x00\x00\x00\x05", 4) << int(PayloadInflater::Result::Corrupt)
                                     << QByteArray();
    // Six bytes are the size field and the two header bytes of the zlib stream, so not one byte of
    // content can come out.
    QTest::newRow("stream cut before its first bytes")
        << qCompress(text).left(6) << int(PayloadInflater::Result::Corrupt) << QByteArray();
    QTest::newRow("stream that does not inflate")
        << QByteArray("\x00\x00\x00\x10garbage!", 12) << int(PayloadInflater::Result::Corrupt) << QByteArray();
    QTest::newRow("stated size above the limit")
        << QByteArray("\x7f\xff\xff\xff\x78\x9c", 6) << int(PayloadInflater::Result::TooLarge) << QByteArray();
}

void TestHubFraming::inflaterReadsAPayloadsHeadAlone()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, result);
    QFETCH(QByteArray, head);
    char out[2] = { '?', '?' };
    QCOMPARE(
        int(PayloadInflater::inflateHead(payload.constData(), payload.size(), FrameReader::MaxFrameLength, out, 2)),
        result);
    // The rows that fail carry an empty head, and for them the content of out is left unchecked:
    // callers have to look at the result before they use the bytes.
    if (!head.isEmpty())
        QCOMPARE(QByteArray(out, 2), head);
}

VU_TEST_MAIN(TestHubFraming)
#include "tst_hubframing.moc"
