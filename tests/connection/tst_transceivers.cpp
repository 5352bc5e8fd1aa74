// The application-channel transceivers: the handshake that classifies a channel, the
// local debug-socket framing, and the hub-channel transport.
#include "connection/ChannelTranceiver.h"
#include "connection/FrameReader.h"
#include "connection/SocketTranceiver.h"

#include "peer/PeerDebugApp.h"
#include "support/LogCapture.h"
#include "support/LoopTurns.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include "uidlg.pb.h"

using vutest::LogCapture;

namespace {

// Expected log texts of the three ways a handshake can fail. Tests look them up in the captured
// log, so a new wording in the transceiver has to be carried over here.
const QString Timeout = QStringLiteral("AppTranceiver::processIncomingMessage() - handshake timeout.");
const QString Unparsable = QStringLiteral("AppTranceiver::processIncomingMessage() - Unable to parse first message.");
const QString NoHandshake = QStringLiteral("AppTranceiver::processIncomingMessage() - First message not 'handshake'.");

// Builds a first message that parses but holds no handshake. mutable_beep() alone marks that
// submessage as present, even with none of its fields set, so the result is a well-formed envelope
// of another kind.
QByteArray envelopeWithTitleOnly()
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(4);
    envelope.mutable_beep();
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

} // namespace

// A debug listener with one fake application connected to it.
struct DebugLink
{
    // Tests declare their link before the transceiver, so a transceiver on the stack is destroyed
    // first, while server and application are still there.
    QTcpServer server;
    PeerDebugApp app;
    // Null until open() has succeeded. The server owns the socket at first; once a transceiver
    // wraps it, the socket is found among the transceiver's children and goes soon after it, so a
    // test that looks at the socket later watches it through a QPointer, not through this field.
    QTcpSocket* accepted = nullptr;

    // Returns false at the first step that fails. The order is fixed: the port is known only after
    // listen(), and there is nothing to accept before the application has connected.
    bool open()
    {
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide.
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        if (!app.connectTo(server.serverPort()))
            return false;
        if (!server.waitForNewConnection(5000))
            return false;
        accepted = server.nextPendingConnection();
        return accepted != nullptr;
    }
};

class TestTransceivers : public QObject
{
    Q_OBJECT

private slots:
    void classifiesFirstMessage_data();
    void classifiesFirstMessage();
    void reportsHandshakeBufferedBeforeWiring();
    void givesUpAfterFiveSilentSeconds();
    void handshakeLimitIsNeverCutShort();
    void laterMessagesPassOnUnread();
    void fragmentsAreReassembledAndLogged();
    void coalescedMessagesAreDeliveredInOrder();
    void nestedEventLoopDoesNotReorderMessages();
    void heldReaderHoldsTheApplicationBack();
    void oversizedLengthFailsTheChannel();
    void sendsLengthPrefixedMessages();
    void reportsEndOfSocket();
    void receiverMayDeleteTheTransceiverInItsReports_data();
    void receiverMayDeleteTheTransceiverInItsReports();
    void transceiverDeletedWhileAReceiversBoxIsOpen();
    void closingSendsWhatWasWritten();
    void channelTransceiverUsesItsChannel();
};

void TestTransceivers::classifiesFirstMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<QString>("expectedLog");
    QTest::addColumn<int>("expectedLevel");

    const QString version
        = QStringLiteral("AppTranceiver::processIncomingMessage() - App version = \"7.2.1\"  is menuOpt: ");
    QTest::newRow("handshake without a type starts a classic application")
        << PeerDebugApp::handshakeMessage(-1) << int(AppTranceiver::ClassicApp) << version + "false" << int(QtInfoMsg);
    QTest::newRow("type 0 is classic") << PeerDebugApp::handshakeMessage(0) << int(AppTranceiver::ClassicApp)
                                       << version + "false" << int(QtInfoMsg);
    QTest::newRow("type 1 is a terminal")
        << PeerDebugApp::handshakeMessage(1) << int(AppTranceiver::TerminalApp) << version + "false" << int(QtInfoMsg);
    QTest::newRow("type 2 is the dictionary editor")
        << PeerDebugApp::handshakeMessage(2) << int(AppTranceiver::DictEditApp) << version + "false" << int(QtInfoMsg);
    // A declared type is not required: an unknown number ends as ClassicApp, like a handshake with
    // no type at all, and not as InvalidApp.
    QTest::newRow("undeclared type 7 is classic")
        << PeerDebugApp::handshakeMessage(7) << int(AppTranceiver::ClassicApp) << version + "false" << int(QtInfoMsg);
    QTest::newRow("menu option flag is logged")
        << PeerDebugApp::handshakeMessage(1, QStringLiteral("7.2.1"), true) << int(AppTranceiver::TerminalApp)
        << version + "true" << int(QtInfoMsg);
    QTest::newRow("envelope without handshake fails")
        << envelopeWithTitleOnly() << int(AppTranceiver::InvalidApp) << NoHandshake << int(QtCriticalMsg);
    // Zero bytes are a valid protobuf encoding of a message with no fields set, so the parse
    // succeeds and the failure is the missing handshake, not unparsable data.
    QTest::newRow("empty first message is an envelope without handshake")
        << QByteArray() << int(AppTranceiver::InvalidApp) << NoHandshake << int(QtCriticalMsg);
    QTest::newRow("garbage fails to parse") << QByteArray("\xff\xff\xff\xff\x0f garbage", 14)
                                            << int(AppTranceiver::InvalidApp) << Unparsable << int(QtCriticalMsg);
}

void TestTransceivers::classifiesFirstMessage()
{
    QFETCH(QByteArray, message);
    QFETCH(int, expectedType);
    QFETCH(QString, expectedLog);
    QFETCH(int, expectedLevel);

    LogCapture log;
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    QSignalSpy passed(&transceiver, &AppTranceiver::rawMessageRcvd);

    link.app.sendMessage(message);
    QVERIFY(types.wait(3000));
    QCOMPARE(types.count(), 1);
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::AppType(expectedType));
    QCOMPARE(int(transceiver.m_appType), expectedType);
    QVERIFY2(log.contains(QtMsgType(expectedLevel), expectedLog), qPrintable(log.texts().join('\n')));
    // The first message is consumed, never passed on.
    QCOMPARE(passed.count(), 0);
    if (expectedType != AppTranceiver::InvalidApp) {
        QCOMPARE(transceiver.m_appVersion, QStringLiteral("7.2.1"));
    }
}

void TestTransceivers::reportsHandshakeBufferedBeforeWiring()
{
    LogCapture log;
    DebugLink link;
    QVERIFY(link.open());
    const QByteArray handshake = PeerDebugApp::handshakeMessage(1);
    link.app.sendMessage(handshake);
    // The whole handshake waits on the socket before the transceiver exists.
    QTRY_COMPARE_WITH_TIMEOUT(link.accepted->bytesAvailable(), qint64(4 + handshake.size()), 5000);

    SocketTranceiver transceiver(link.accepted);
    // Connected only after construction, as the main window does.
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    // readyRead announces new data only, so bytes that were already buffered bring no further
    // signal. The transceiver has to look at the socket by itself, and not before its constructor
    // has returned, since the spy would miss a report made there.
    QVERIFY(types.wait(3000));
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::TerminalApp);
}

void TestTransceivers::givesUpAfterFiveSilentSeconds()
{
    LogCapture log;
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    // The limit is read off the channel's clock, then the clock is run out at once.
    auto* clock = transceiver.findChild<QTimer*>("handshakeTimer");
    // The timer is found by its object name, so the name "handshakeTimer" is part of what this
    // test relies on.
    QVERIFY(clock);
    QVERIFY(clock->isActive());
    QVERIFY(clock->isSingleShot());
    // Read before the restart below, because start(0) replaces the interval as well.
    QCOMPARE(clock->interval(), 5000);
    // With an interval of 0 the timer fires on the next turn of the event loop, which takes the
    // real time-out path without the wait.
    clock->start(0);
    QVERIFY(types.wait(3000));
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::InvalidApp);
    QVERIFY(log.contains(QtCriticalMsg, Timeout));

    // A message after the time-out is not read as a handshake, but is passed on.
    QSignalSpy passed(&transceiver, &AppTranceiver::rawMessageRcvd);
    link.app.sendMessage(PeerDebugApp::handshakeMessage(1));
    QVERIFY(passed.wait(3000));
    // Still the one report of the time-out: had the late handshake been read as one, it would have
    // added a second with TerminalApp.
    QCOMPARE(types.count(), 1);
    QCOMPARE(transceiver.m_appType, AppTranceiver::InvalidApp);
}

void TestTransceivers::handshakeLimitIsNeverCutShort()
{
    // A server is given its full five seconds: the limit is timed as set, not as a coarse
    // timer rounds it (which may end it up to 5% early). A coarse timer whose end would fall
    // just after a whole second of the monotonic clock is moved back onto that second; the
    // channel opens at such a moment.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor(
        [&clock] {
            // Restarted at each poll, so that once the phase fits, elapsed() counts from that very
            // moment.
            clock.start();
            // The position within the current second. Say the channel opens at 150 ms: five
            // seconds on, a timer moved back onto the whole second would fire after 4850 ms, which
            // the last check refuses.
            const qint64 phase = clock.msecsSinceReference() % 1000;
            return phase >= 100 && phase <= 200;
        },
        3000));
    // A hub channel needs no socket, and this one is never fed a message, so the report waited for
    // is the time-out.
    ChannelTranceiver transceiver(7, nullptr);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    QVERIFY(types.wait(10000));
    // The clock started before the channel's timer did, so this covers at least the timer's whole
    // run: a value under 5000 means that the timer really ended early.
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::InvalidApp);
    QVERIFY2(elapsed >= 5000, qPrintable(QString::number(elapsed)));
}

void TestTransceivers::laterMessagesPassOnUnread()
{
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QList<QByteArray> delivered;
    connect(&transceiver, &AppTranceiver::rawMessageRcvd, this,
            [&](const char* data, int length) { delivered << QByteArray(data, length); });

    // A valid handshake on purpose: if a later message were still read as one, the type would
    // change to DictEditApp and the message would not be delivered.
    const QByteArray second = PeerDebugApp::handshakeMessage(2, QStringLiteral("second"));
    link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
    link.app.sendMessage(second);
    link.app.sendMessage(QByteArray());
    // Three messages were sent but two are expected, because the first is consumed as the
    // handshake. The empty one counts as a message of its own.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, 3000);
    QCOMPARE(delivered.at(0), second);
    QCOMPARE(delivered.at(1), QByteArray());
    QCOMPARE(transceiver.m_appType, AppTranceiver::ClassicApp);
}

void TestTransceivers::fragmentsAreReassembledAndLogged()
{
    LogCapture log;
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);

    const QByteArray wire = PeerDebugApp::framed(PeerDebugApp::handshakeMessage(1));
    const int length = wire.size() - 4;
    // Two of the four header bytes, hence "2 / 4" in the log. The wait after each piece keeps TCP
    // from joining it with the next.
    link.app.sendRaw(wire.left(2));
    QTRY_VERIFY_WITH_TIMEOUT(log.countContaining(QStringLiteral("WARNING: Message header fragmented.")) == 1, 3000);
    // The other two header bytes and the first byte of the message, hence 1 of length in the log.
    link.app.sendRaw(wire.mid(2, 3));
    QTRY_VERIFY_WITH_TIMEOUT(log.countContaining(QStringLiteral("WARNING: Message fragmented.")) == 1, 3000);
    QCOMPARE(types.count(), 0);
    link.app.sendRaw(wire.mid(5));
    QVERIFY(types.wait(3000));

    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("WARNING: Message header fragmented. ( 2 / 4 )")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("WARNING: Message fragmented. ( 1 / %1 )").arg(length)));
    QCOMPARE(log.countContaining(QStringLiteral("fragmented")), 2);
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::TerminalApp);
}

void TestTransceivers::coalescedMessagesAreDeliveredInOrder()
{
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QList<QByteArray> delivered;
    connect(&transceiver, &AppTranceiver::rawMessageRcvd, this,
            [&](const char* data, int length) { delivered << QByteArray(data, length); });

    QByteArray wire = PeerDebugApp::framed(PeerDebugApp::handshakeMessage(0));
    // Lengths 0, 100, 200, 300 and 400, each with its own letter, so a lost, swapped or wrongly
    // cut message shows up. The empty one sits right behind the handshake.
    for (int i = 0; i < 5; ++i)
        wire += PeerDebugApp::framed(QByteArray(i * 100, char('a' + i)));
    link.app.sendRaw(wire);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 5, 3000);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(delivered.at(i), QByteArray(i * 100, char('a' + i)));
}

void TestTransceivers::nestedEventLoopDoesNotReorderMessages()
{
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    auto* socket = transceiver.findChild<QTcpSocket*>();
    QVERIFY(socket);

    QList<QByteArray> delivered;
    // depth counts the receivers now running and deepest keeps the highest count; a message
    // delivered from the nested loop would make it 2.
    int depth = 0;
    int deepest = 0;
    connect(&transceiver, &AppTranceiver::rawMessageRcvd, this, [&](const char* data, int length) {
        ++depth;
        deepest = qMax(deepest, depth);
        delivered << QByteArray(data, length);
        if (delivered.size() == 1) {
            // Like a modal dialog: a nested loop that runs while further messages arrive.
            link.app.sendMessage("second");
            link.app.sendMessage("third");
            // 19 bytes: two headers of 4 plus "second" and "third". They can only pile up on the
            // socket if the transceiver reads nothing while its receiver is still busy.
            QVERIFY(QTest::qWaitFor([&] { return socket->bytesAvailable() >= (4 + 6) + (4 + 5); }, 3000));
        }
        --depth;
    });
    link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
    link.app.sendMessage("first");
    // No more data comes after the receiver returns, so the transceiver itself has to go on with
    // the two messages that waited.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 3, 3000);
    QCOMPARE(deepest, 1);
    QCOMPARE(delivered, (QList<QByteArray> { "first", "second", "third" }));
}

void TestTransceivers::heldReaderHoldsTheApplicationBack()
{
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    auto* socket = transceiver.findChild<QTcpSocket*>();
    QVERIFY(socket);
    // While a receiver runs a nested event loop, the application goes on sending; the
    // client takes no more from the network than its read buffer.
    constexpr int Messages = 32;
    constexpr int MessageSize = 1024 * 1024;
    bool tookItAll = true;
    qint64 held = -1;
    QList<QByteArray> delivered;
    connect(&transceiver, &AppTranceiver::rawMessageRcvd, this, [&](const char* data, int length) {
        delivered << QByteArray(data, qMin(length, 8));
        if (delivered.size() != 1)
            return;
        for (int i = 0; i < Messages; ++i) {
            QByteArray message(MessageSize, 'm');
            message.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
            link.app.sendMessage(message);
        }
        // This wait is meant to time out after 3 s: it succeeds only if the socket takes in more
        // than four times its buffer limit while the receiver is busy.
        tookItAll
            = QTest::qWaitFor([&] { return socket->bytesAvailable() > 4 * FrameReader::DeviceBufferLimit; }, 3000);
        held = socket->bytesAvailable();
    });
    link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
    link.app.sendMessage("first");
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1 + Messages, 30000);
    QVERIFY2(!tookItAll, qPrintable(QString::number(held)));
    QVERIFY2(held <= FrameReader::DeviceBufferLimit, qPrintable(QString::number(held)));
    for (int i = 0; i < Messages; ++i)
        QCOMPARE(delivered.at(1 + i), QByteArray::number(i).rightJustified(8, '0'));
}

void TestTransceivers::oversizedLengthFailsTheChannel()
{
    LogCapture log;
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    QSignalSpy ended(&transceiver, &AppTranceiver::disconnected);

    QByteArray header(4, '\0');
    // One more than the limit is the smallest length that has to be refused, written in the
    // big-endian order of the wire.
    qToBigEndian<quint32>(FrameReader::MaxFrameLength + 1, header.data());
    // Just 16 bytes follow, so the refusal has to come from the header alone, not from waiting for
    // the announced data.
    link.app.sendRaw(header + QByteArray(16, 'x'));
    QVERIFY(types.wait(3000));
    QCOMPARE(types.at(0).at(0).value<AppTranceiver::AppType>(), AppTranceiver::InvalidApp);
    QVERIFY(log.contains(QtCriticalMsg,
                         QStringLiteral("SocketTranceiver::socketReadyRead() - message length over the limit: %1")
                             .arg(FrameReader::MaxFrameLength + 1)));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 3000);
}

void TestTransceivers::sendsLengthPrefixedMessages()
{
    DebugLink link;
    QVERIFY(link.open());
    SocketTranceiver transceiver(link.accepted);
    QSignalSpy got(&link.app, &PeerDebugApp::messageReceived);
    transceiver.rawMessageSend("hello");
    // An empty message still goes out as a header with length 0, so the application counts two
    // messages.
    transceiver.rawMessageSend(QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(link.app.received().size(), 2, 3000);
    QCOMPARE(link.app.received().at(0), QByteArray("hello"));
    QCOMPARE(link.app.received().at(1), QByteArray());
}

void TestTransceivers::reportsEndOfSocket()
{
    DebugLink link;
    QVERIFY(link.open());
    QPointer<SocketTranceiver> transceiver = new SocketTranceiver(link.accepted);
    QSignalSpy ended(transceiver.data(), &AppTranceiver::disconnected);
    link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
    link.app.close();
    QVERIFY(ended.wait(3000));
    QCOMPARE(ended.count(), 1);
    // The QPointer turns null if the transceiver is already gone, and deleting null does nothing.
    delete transceiver.data();
}

void TestTransceivers::receiverMayDeleteTheTransceiverInItsReports_data()
{
    QTest::addColumn<bool>("failedHandshake");
    QTest::newRow("the main window drops a channel whose handshake failed") << true;
    QTest::newRow("a session ends with the end of its socket") << false;
}

void TestTransceivers::receiverMayDeleteTheTransceiverInItsReports()
{
    QFETCH(bool, failedHandshake);
    DebugLink link;
    QVERIFY(link.open());
    const QPointer<QTcpSocket> socket = link.accepted;
    QPointer<SocketTranceiver> transceiver = new SocketTranceiver(link.accepted);
    // Recorded in the receivers and checked later, because a failing QVERIFY inside a lambda
    // leaves only the lambda.
    bool socketKeptThroughItsSignal = false;
    // Both reports come from inside one of the socket's own signals, which must not delete
    // the socket under the code that emits them.
    if (failedHandshake) {
        connect(transceiver.data(), &AppTranceiver::appTypeChanged, this, [&](AppTranceiver::AppType type) {
            if (type == AppTranceiver::InvalidApp) {
                // After this delete the emitting code runs on with its object gone, so the
                // transceiver must not touch its members once it has emitted.
                delete transceiver.data();
                socketKeptThroughItsSignal = !socket.isNull();
            }
        });
        link.app.sendMessage(QByteArray("\xff\xff\xff\xff\x0f garbage", 14));
    } else {
        connect(transceiver.data(), &AppTranceiver::disconnected, this, [&] {
            delete transceiver.data();
            socketKeptThroughItsSignal = !socket.isNull();
        });
        link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
        link.app.close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!transceiver, 3000);
    QVERIFY(socketKeptThroughItsSignal);
    // It goes once its signal is over.
    QTRY_VERIFY_WITH_TIMEOUT(!socket, 3000);
}

void TestTransceivers::transceiverDeletedWhileAReceiversBoxIsOpen()
{
    DebugLink link;
    QVERIFY(link.open());
    const QPointer<QTcpSocket> socket = link.accepted;
    QPointer<SocketTranceiver> transceiver = new SocketTranceiver(link.accepted);
    // A session shows a box for a message (inside the socket's readyRead); while it is
    // open the application ends and the session's owner deletes the transceiver.
    connect(transceiver.data(), &AppTranceiver::rawMessageRcvd, this, [] {
        // exec() runs its own event loop, so readyRead and the transceiver's read stay on the
        // stack for as long as the box is open.
        QMessageBox box(QMessageBox::Information, "Session", "A message");
        box.exec();
    });
    connect(transceiver.data(), &AppTranceiver::disconnected, this, [&transceiver] { delete transceiver.data(); });
    bool socketKeptWhileOpen = false;
    vutest::ModalAnswerer answerer([&](QWidget* modal) {
        // Runs inside the box's loop. The end of the application is noticed here, and its report
        // deletes the transceiver beneath the box.
        link.app.close();
        if (!QTest::qWaitFor([&transceiver] { return transceiver.isNull(); }, 3000))
            return;
        // A deferred deletion of the socket that was scheduled too early would be carried out in
        // these turns, while the socket's signal is still being emitted.
        vutest::spinLoopTurns(5);
        socketKeptWhileOpen = !socket.isNull();
        vutest::ModalAnswerer::pressButton(modal, "OK");
    });
    link.app.sendMessage(PeerDebugApp::handshakeMessage(0));
    link.app.sendMessage("first");
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered(), 5000);
    QVERIFY(transceiver.isNull());
    QVERIFY2(socketKeptWhileOpen, "the socket outlives the box opened under its signal");
    QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), 3000);
}

void TestTransceivers::closingSendsWhatWasWritten()
{
    DebugLink link;
    QVERIFY(link.open());
    const QPointer<QTcpSocket> socket = link.accepted;
    auto* transceiver = new SocketTranceiver(link.accepted);
    // 256 KiB, so that part of it may still be waiting in the socket when the transceiver is
    // deleted.
    const QByteArray last(256 * 1024, 'r');
    transceiver->rawMessageSend("first");
    transceiver->rawMessageSend(last);
    // Deleted with no wait in between: data not yet written has to go out first, and the socket
    // must outlive its transceiver until then.
    delete transceiver;
    QTRY_COMPARE_WITH_TIMEOUT(link.app.received().size(), 2, 5000);
    QCOMPARE(link.app.received().at(1), last);
    QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), 5000);
}

void TestTransceivers::channelTransceiverUsesItsChannel()
{
    ChannelTranceiver transceiver(7);
    QCOMPARE(transceiver.channelId(), ushort(7));
    QSignalSpy sent(&transceiver, &ChannelTranceiver::channelDataSend);
    QSignalSpy types(&transceiver, &AppTranceiver::appTypeChanged);
    QSignalSpy passed(&transceiver, &AppTranceiver::rawMessageRcvd);
    QSignalSpy ended(&transceiver, &AppTranceiver::disconnected);

    // No length goes in front here, unlike on the socket: the signal carries "abc" bare, next to
    // the channel's id.
    transceiver.rawMessageSend("abc");
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<ushort>(), ushort(7));
    QCOMPARE(sent.at(0).at(1).toByteArray(), QByteArray("abc"));

    const QByteArray handshake = PeerDebugApp::handshakeMessage(2);
    // A direct call: the handshake is classified before it returns, so the counts are checked
    // without waiting.
    transceiver.channelDataRcvd(handshake.constData(), handshake.size());
    QCOMPARE(types.count(), 1);
    QCOMPARE(transceiver.m_appType, AppTranceiver::DictEditApp);
    transceiver.channelDataRcvd("xyz", 3);
    QCOMPARE(passed.count(), 1);
    transceiver.channelDisconnected();
    QCOMPARE(ended.count(), 1);
}

VU_TEST_MAIN(TestTransceivers)
#include "tst_transceivers.moc"
