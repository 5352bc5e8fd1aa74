/*
 * Checks the terminal page, the DataPump that carries its bytes and the page's registration. Most
 * tests use ChannelRig, which calls the transceiver directly, so the effect of a received envelope
 * can be checked at once and each sent envelope is recorded. SocketRig repeats the exchange over a
 * real connection, where results have to be waited for. An incoming data packet goes into the
 * pump, whose readyRead makes the terminal read and parse it slice by slice; bytes written to the
 * pump come out again through dataOut.
 */
#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "connection/ChannelTranceiver.h"
#include "connection/LogFile.h"
#include "connection/SocketTranceiver.h"
#include "shell/AppPageRegistry.h"

#include "PaintCounter.h"
#include "ScreenText.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerTerminalApp.h"
#include "support/DebugPortPageRig.h"
#include "support/LogCapture.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include "dorave.pb.h"

#include <google/protobuf/descriptor.h>

#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace {

QByteArray bytesOf(const dorave::Envelope& envelope)
{
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

// The names of the set fields of an envelope, in field-number order.
QStringList fieldsOf(const dorave::Envelope& envelope)
{
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    // Unset fields are left out, so comparing the whole list with one name also proves that
    // nothing else was sent in the envelope.
    envelope.GetReflection()->ListFields(envelope, &fields);
    QStringList names;
    for (const auto* field : fields)
        names << QString::fromStdString(field->name());
    return names;
}

// A failed parse only warns and still returns the envelope, so it is the caller's comparisons that
// fail the test.
dorave::Envelope parsed(const QByteArray& bytes)
{
    dorave::Envelope envelope;
    if (!envelope.ParseFromArray(bytes.constData(), bytes.size()))
        qWarning("the client sent an envelope that does not parse");
    return envelope;
}

// A page on a hub channel's transceiver, fed as the hub would feed it; what the page
// sends is recorded.
struct ChannelRig
{
    // Watched and not owned: the page becomes the transceiver's parent and deletes it with itself.
    QPointer<ChannelTranceiver> transceiver = new ChannelTranceiver(7);
    std::unique_ptr<TerminalTaskWidget> page;
    QList<QByteArray> sent;

    ChannelRig()
    {
        // Connected before the page is made, because the page sends its handshake while it is
        // being constructed. For the same reason a new rig starts with one entry in sent, which
        // tests that count later messages clear first.
        QObject::connect(transceiver, &ChannelTranceiver::channelDataSend, transceiver,
                         [this](ushort id, const QByteArray& data) {
                             if (id == 7)
                                 sent.append(data);
                         });
        dorave::Envelope handshake;
        handshake.mutable_handshake()->set_ui_version("4.0.2");
        handshake.mutable_handshake()->set_type(dorave::Handshake::TERMINAL);
        // Fed before the page exists, so the page is made on a transceiver that already has the
        // peer's handshake.
        receive(handshake);
        page.reset(new TerminalTaskWidget(transceiver));
    }
    void receive(const QByteArray& bytes) { transceiver->channelDataRcvd(bytes.constData(), bytes.size()); }
    void receive(const dorave::Envelope& envelope) { receive(bytesOf(envelope)); }
    void receiveData(const QByteArray& data)
    {
        dorave::Envelope envelope;
        // The length is passed along, so NUL bytes inside the data survive.
        envelope.mutable_data_packet()->set_data(data.constData(), size_t(data.size()));
        receive(envelope);
    }
    QVTerminal* terminal() const { return page->terminal(); }
    QString screen() const { return vutest::screenText(terminal()->layout()); }
};

// The scripted terminal application on the client's debug port: a listener on loopback
// accepts it, its handshake makes the transceiver a terminal one, and the page is made on
// it as the main window makes it.
struct SocketRig : vutest::DebugPortPageRig<TerminalTaskWidget, PeerTerminalApp, AppTranceiver::TerminalApp>
{
    QString screen() const { return vutest::screenText(page->terminal()->layout()); }
};

} // namespace

class TestTerminalTaskWidget : public QObject
{
    Q_OBJECT

private slots:
    void pageSendsItsHandshakeOnCreation();
    void formAndTexts();
    void dataFlowsBothWaysOverTheDebugPort();
    void packetWithNulDeliversEveryByte();
    void packetsOfOnePassArePaintedOnce();
    void dataIsHandledBeforeConfig();
    void largePacketIsShownInSlicesAsIfWhole_data();
    void largePacketIsShownInSlicesAsIfWhole();
    void configSetsEchoOnlyWhenPresent_data();
    void configSetsEchoOnlyWhenPresent();
    void keysWithoutBytesSendNothing();
    void closeQuestion_data();
    void closeQuestion();
    void channelClosingUnderTheQuestionDeletesThePage();
    void unparsableAndUnhandledMessagesAreLogged();
    void pumpReadsFromTheFront();
    void pumpKeepsTheOrderWhileReadInPiecesAndFed();
    void registeredForTerminalApplications();
};

void TestTerminalTaskWidget::pageSendsItsHandshakeOnCreation()
{
    ChannelRig rig;
    QCOMPARE(rig.sent.size(), 1);
    const dorave::Envelope envelope = parsed(rig.sent.at(0));
    QCOMPARE(fieldsOf(envelope), QStringList { "handshake" });
    QCOMPARE(QByteArray::fromStdString(envelope.handshake().ui_version()), QByteArray("1.9.0-285"));
    QVERIFY(envelope.handshake().has_type());
    QCOMPARE(envelope.handshake().type(), dorave::Handshake::TERMINAL);
    // Presence is checked and not the value, since an unset field would read as its default.
    QVERIFY(!envelope.handshake().has_is_menuopt());
    // The transceiver lives and dies with the page.
    QCOMPARE(rig.transceiver->parent(), rig.page.get());
    rig.page.reset();
    QVERIFY(rig.transceiver.isNull());
}

void TestTerminalTaskWidget::formAndTexts()
{
    ChannelRig rig;
    TerminalTaskWidget* page = rig.page.get();
    QCOMPARE(page->title(), QStringLiteral("Virtual Terminal"));
    QCOMPARE(page->acronym(), QStringLiteral("VT"));
    QCOMPARE(page->objectName(), QStringLiteral("TerminalTaskWidget"));
    QCOMPARE(page->findChild<QLabel*>("formTitle")->text(), QStringLiteral("Virtual Terminal"));
    auto* detach = page->findChild<QPushButton*>("detachButton");
    QVERIFY(detach);
    QCOMPARE(detach->toolTip(), QStringLiteral("Detach/Attach Window"));
    QCOMPARE(detach->size(), QSize(40, 40));
    QVERIFY(page->findChild<QPushButton*>("closeButton"));
    QWidget* container = page->findChild<QWidget*>("pageContainer");
    QVERIFY(container);
    QCOMPARE(rig.terminal()->parentWidget(), container);
    // Focus given to the page goes on to the terminal, so typing works without a click into it.
    QCOMPARE(page->focusProxy(), rig.terminal());

    QSignalSpy detachClicked(page, &TaskPageWidget::detachClicked);
    detach->click();
    QCOMPARE(detachClicked.count(), 1);
    QSignalSpy attached(page, &TaskPageWidget::attachedChanged);
    page->setAttached(true);
    QVERIFY(page->isAttached());
    QCOMPARE(attached.count(), 1);
}

void TestTerminalTaskWidget::dataFlowsBothWaysOverTheDebugPort()
{
    SocketRig rig;
    QVERIFY(rig.open());
    QSignalSpy pageGone(rig.page.data(), &TerminalTaskWidget::disconnected);

    // A sequence split across packets, as a server's writes fall.
    rig.app->sendScript({ "login: ok\r\n\x1b[", "1;3", "1mred\x1b[0m plain\r\n$ " });
    QTRY_COMPARE(rig.screen(), QStringLiteral("login: ok|red plain|$ "));
    const QVTLine& line = rig.page->terminal()->layout().lineAt(1);
    // In "red plain" column 0 is the r, coloured by the sequence put together from three packets,
    // and column 4 is the p, after the reset.
    QCOMPARE(line.chars().at(0).format().foreground(), QColor("#ff8080"));
    QCOMPARE(line.chars().at(4).format().foreground(), QColor("#eeeeee"));

    rig.page->terminal()->setFocus();
    QTest::keyClicks(rig.page->terminal(), QStringLiteral("ls"));
    QTest::keyClick(rig.page->terminal(), Qt::Key_Up);
    QTest::keyClick(rig.page->terminal(), Qt::Key_Return);
    QTRY_COMPARE(rig.app->receivedData(), QByteArray("ls\x1b[A\n"));
    // The page's handshake plus one packet for each of the four keys: l, s, Up and Return. mid(1)
    // below skips the handshake.
    QCOMPARE(rig.app->received().size(), 5);
    for (const dorave::Envelope& envelope : rig.app->received().mid(1))
        QCOMPARE(fieldsOf(envelope), QStringList { "data_packet" });
    // Echo is still off, so the typed keys reached the peer without showing here.
    QCOMPARE(rig.screen(), QStringLiteral("login: ok|red plain|$ "));

    rig.app->sendConfig(true, true);
    rig.app->sendData("");
    // The keys must wait for this: typed before the config arrives, they would be sent but not
    // shown.
    QTRY_VERIFY(rig.page->terminal()->echo());
    QTest::keyClicks(rig.page->terminal(), QStringLiteral("pwd"));
    QCOMPARE(rig.screen(), QStringLiteral("login: ok|red plain|$ pwd"));

    rig.app->close();
    // wait() sees only a signal emitted while it runs; the count covers one that came before.
    QVERIFY(pageGone.wait(5000) || pageGone.count() == 1);
    // The page reports the end but does not delete itself; that is left to whoever listens to
    // disconnected.
    QVERIFY(!rig.page.isNull());
}

void TestTerminalTaskWidget::packetWithNulDeliversEveryByte()
{
    ChannelRig rig;
    vutest::LogCapture capture;
    capture.setForwarding(false);
    // The dropped NUL is told at debug level.
    logLevel = 0;
    // 14 bytes: "before" is 6, the NUL 1, "after" 5 and the line end 2. Without the length the
    // literal would end at the NUL.
    rig.receiveData(QByteArray("before\0after\r\n", 14));
    // Put back before the comparisons, because a failing one returns from the function and would
    // leave the level at 0 for the tests that follow.
    logLevel = 1;
    QCOMPARE(rig.screen(), QStringLiteral("beforeafter"));
    QCOMPARE(rig.terminal()->cursorPos(), QPoint(0, 1));
    QCOMPARE(capture.countContaining(QStringLiteral("unhandled TEXT character")), 1);

    // A packet without data adds nothing.
    dorave::Envelope empty;
    empty.mutable_data_packet();
    rig.receive(empty);
    QCOMPARE(rig.screen(), QStringLiteral("beforeafter"));
}

void TestTerminalTaskWidget::packetsOfOnePassArePaintedOnce()
{
    ChannelRig rig;
    rig.page->resize(900, 600);
    rig.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.page.get()));
    vutest::PaintCounter paints(rig.terminal()->viewport());
    // Gets the first full paint over with, so that the counting below starts from a settled view.
    rig.receiveData("warm up");
    QTRY_COMPARE(paints.fullPaints(), 1);
    paints.rects.clear();

    for (int i = 0; i < 100; ++i)
        rig.receiveData("packet " + QByteArray::number(i) + "\r\n");
    // The first packet continues the "warm up" row, and 100 line ends then bring the cursor to row
    // 100. All packets are parsed by now, yet nothing is painted until the event loop runs.
    QCOMPARE(rig.terminal()->cursorPos(), QPoint(0, 100));
    QVERIFY(paints.rects.isEmpty());
    QTRY_COMPARE(paints.fullPaints(), 1);
    // Two more turns of the event loop give a surplus repaint the chance to show up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(paints.fullPaints(), 1);
}

void TestTerminalTaskWidget::dataIsHandledBeforeConfig()
{
    ChannelRig rig;
    DataPump* pump = rig.page->findChild<DataPump*>();
    QVERIFY(pump);
    // QIODevice's own buffer would hide bytes from bytesAvailable.
    QCOMPARE(pump->openMode(), QIODevice::ReadWrite | QIODevice::Unbuffered);
    QList<bool> echoWhenDataCame;
    // Runs inside receive(), at the moment the data is announced, and so records whether the
    // config had been applied by then.
    connect(pump, &DataPump::readyRead, this, [&] { echoWhenDataCame << rig.terminal()->echo(); });

    dorave::Envelope both;
    // The config is set first on purpose: the order of these two calls does not decide the order
    // of handling.
    both.mutable_config()->set_echo(true);
    both.mutable_data_packet()->set_data("x");
    rig.receive(both);
    QCOMPARE(echoWhenDataCame, QList<bool> { false });
    QVERIFY(rig.terminal()->echo());
    QCOMPARE(rig.screen(), QStringLiteral("x"));
    QCOMPARE(pump->bytesAvailable(), 0);
}

void TestTerminalTaskWidget::largePacketIsShownInSlicesAsIfWhole_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("waiting"); // bytes left for later turns when the handler returns

    const qint64 slice = QVTerminal::SliceBytes;
    QByteArray across;
    // Each colour sequence is 7 bytes long. The first starts 3 bytes before the end of the first
    // slice and runs 4 past it. The second filler is 10 bytes short of a slice, so its sequence
    // starts 6 bytes before the end of the second slice and runs 1 past it.
    for (int i = 0; i < 3; ++i)
        across
            += QByteArray(int(slice) - 3 - (i ? 7 : 0), char('a' + i)) + "\x1b[1;3" + QByteArray::number(i + 1) + "m";
    across += "\r\nend\x1b[0m";
    QByteArray lines;
    // More than two slices of lines with 0 to 149 dots, so short and wrapping lines alternate with
    // changing colours and the slices end at varied places in them.
    for (int i = 0; lines.size() < 2 * slice + 500; ++i)
        lines += "\x1b[3" + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) + QByteArray(i % 150, '.')
            + "\r\n";
    QTest::newRow("colour sequences across the ends of slices") << across << qint64(across.size() - slice);
    QTest::newRow("wrapping coloured lines") << lines << qint64(lines.size() - slice);
    QTest::newRow("exactly one slice") << QByteArray(int(slice), 'x') << qint64(0);
    QTest::newRow("one byte more than a slice") << QByteArray(int(slice), 'x') + "y" << qint64(1);
}

// A packet of several slices leaves the handler with the rest waiting, lets the event
// loop run between slices, and ends with the screen that parsing it whole gives.
void TestTerminalTaskWidget::largePacketIsShownInSlicesAsIfWhole()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, waiting);

    ChannelRig rig;
    DataPump* pump = rig.page->findChild<DataPump*>();
    rig.receiveData(data);
    // The first slice is read within receive() itself; only what exceeds it waits.
    QCOMPARE(pump->bytesAvailable(), waiting);
    // Each turn of the event loop shows at most one more slice.
    int turns = 0;
    // The limit of 100 turns makes a pump that stops moving fail the check below instead of
    // hanging the test.
    for (qint64 before = waiting; before > 0 && turns < 100; ++turns) {
        QCoreApplication::processEvents();
        const qint64 now = pump->bytesAvailable();
        QVERIFY2(before - now <= QVTerminal::SliceBytes,
                 qPrintable(QStringLiteral("%1 bytes in one turn").arg(before - now)));
        before = now;
    }
    QCOMPARE(pump->bytesAvailable(), qint64(0));

    QVTerminal whole;
    // Invoked by name, and directly, so the reference screen is complete when the call returns.
    QVERIFY(QMetaObject::invokeMethod(&whole, "appendData", Qt::DirectConnection, Q_ARG(QByteArray, data)));
    QCOMPARE(vutest::screenDump(rig.terminal()->layout()), vutest::screenDump(whole.layout()));
    QCOMPARE(rig.terminal()->cursorPos(), whole.cursorPos());
    // No sequence was left half read at the end of the last slice.
    QCOMPARE(rig.terminal()->parser().state(), int(QVTParser::Text));
}

void TestTerminalTaskWidget::configSetsEchoOnlyWhenPresent_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("withEcho");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("after");
    QTest::newRow("echo false turns it off") << true << true << false << false;
    QTest::newRow("echo true turns it on") << false << true << true << true;
    // An unset echo reads as false, so a page that took the value without testing for presence
    // would turn echo off in this row.
    QTest::newRow("no echo leaves it on") << true << false << false << true;
    QTest::newRow("no echo leaves it off") << false << false << false << false;
}

void TestTerminalTaskWidget::configSetsEchoOnlyWhenPresent()
{
    QFETCH(bool, before);
    QFETCH(bool, withEcho);
    QFETCH(bool, echo);
    QFETCH(bool, after);
    ChannelRig rig;
    rig.terminal()->setEcho(before);
    dorave::Envelope envelope;
    dorave::Config* config = envelope.mutable_config();
    // mutable_config() alone already makes the config present; only its echo field stays unset.
    if (withEcho)
        config->set_echo(echo);
    rig.receive(envelope);
    QCOMPARE(rig.terminal()->echo(), after);
}

void TestTerminalTaskWidget::keysWithoutBytesSendNothing()
{
    ChannelRig rig;
    rig.sent.clear();
    QTest::keyClick(rig.terminal(), Qt::Key_F1);
    QTest::keyClick(rig.terminal(), Qt::Key_Shift);
    // An empty write must not become an empty data packet.
    rig.terminal()->writeData(QByteArray());
    QVERIFY(rig.sent.isEmpty());

    // Shows that the silence above was not a broken path, and that Tab reaches the session instead
    // of moving the focus.
    QTest::keyClick(rig.terminal(), Qt::Key_Tab);
    QCOMPARE(rig.sent.size(), 1);
    const dorave::Envelope envelope = parsed(rig.sent.at(0));
    QCOMPARE(fieldsOf(envelope), QStringList { "data_packet" });
    QCOMPARE(QByteArray::fromStdString(envelope.data_packet().data()), QByteArray("\t"));
}

void TestTerminalTaskWidget::closeQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kills");
    QTest::newRow("No sends nothing") << QStringLiteral("No") << false;
    QTest::newRow("Yes sends kill_process") << QStringLiteral("Yes") << true;
}

void TestTerminalTaskWidget::closeQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, kills);
    ChannelRig rig;
    rig.sent.clear();
    QSignalSpy gone(rig.page.get(), &TerminalTaskWidget::disconnected);

    // Set up before the click, because the question runs its own event loop and click() does not
    // return until it is answered.
    vutest::ModalAnswerer answerer(answer);
    rig.page->findChild<QPushButton*>("closeButton")->click();
    QTRY_VERIFY(answerer.answered());
    QCOMPARE(answerer.seenTitle(), QStringLiteral("Close Terminal Session"));
    QCOMPARE(answerer.seenText(), QStringLiteral("Are you sure you want to terminate this process?"));

    if (!kills) {
        QVERIFY(rig.sent.isEmpty());
        return;
    }
    QCOMPARE(rig.sent.size(), 1);
    const dorave::Envelope envelope = parsed(rig.sent.at(0));
    QCOMPARE(fieldsOf(envelope), QStringList { "kill_process" });
    // The message has no content; its presence in the envelope is the whole request.
    QCOMPARE(envelope.kill_process().ByteSizeLong(), size_t(0));
    // The page stays until the server ends the session.
    QCOMPARE(gone.count(), 0);
    rig.transceiver->channelDisconnected();
    QCOMPARE(gone.count(), 1);
}

void TestTerminalTaskWidget::channelClosingUnderTheQuestionDeletesThePage()
{
    ChannelRig rig;
    rig.sent.clear();
    // The rig gives up ownership because deleteLater destroys the page here; kept in the
    // unique_ptr it would be deleted twice.
    QPointer<TerminalTaskWidget> page = rig.page.release();
    // As the main window does: the page goes when its channel closes.
    connect(page, &TerminalTaskWidget::disconnected, page, &QObject::deleteLater);

    // Instead of pressing a button, this closes the channel while the question is open.
    vutest::ModalAnswerer answerer([&rig](QWidget*) { rig.transceiver->channelDisconnected(); });
    page->findChild<QPushButton*>("closeButton")->click();
    QVERIFY(answerer.answered());
    // Already gone without another turn of the event loop here, so the page was deleted during
    // click(). The code after the question has to allow for that and must not send kill_process.
    QVERIFY(page.isNull());
    QVERIFY(rig.sent.isEmpty());
}

void TestTerminalTaskWidget::unparsableAndUnhandledMessagesAreLogged()
{
    ChannelRig rig;
    vutest::LogCapture capture;
    capture.setForwarding(false);
    // Every byte has the continuation bit set, so the first field tag never ends and the parse
    // fails.
    rig.receive(QByteArray("\xff\xff\xff", 3));
    QCOMPARE(capture.texts(QtWarningMsg),
             QStringList { "TerminalTaskWidget::processRawMessage() - Unable to parse envelope" });

    capture.clear();
    dorave::Envelope envelope;
    envelope.mutable_handshake()->set_type(dorave::Handshake::TERMINAL);
    envelope.mutable_data_packet()->set_data("ok");
    envelope.mutable_kill_process();
    rig.receive(envelope);
    // The parentheses keep the comma between the two strings from splitting the macro's arguments.
    QCOMPARE(capture.texts(QtDebugMsg),
             (QStringList { "No 'vuterm' message handler found for \"handshake\"",
                            "No 'vuterm' message handler found for \"kill_process\"" }));
    QVERIFY(capture.texts(QtWarningMsg).isEmpty());
    // The other fields of the envelope are still handled.
    QCOMPARE(rig.screen(), QStringLiteral("ok"));
}

void TestTerminalTaskWidget::pumpReadsFromTheFront()
{
    DataPump pump;
    QVERIFY(pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QVERIFY(pump.isSequential());
    QSignalSpy ready(&pump, &QIODevice::readyRead);
    QSignalSpy out(&pump, &DataPump::dataOut);
    pump.dataIn(QByteArray("ab\0cdef", 7));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(pump.bytesAvailable(), 7);
    // Reading takes the bytes out: 3 of the 7 go, a NUL counting like the others, and 4 stay.
    QCOMPARE(pump.read(3), QByteArray("ab\0", 3));
    QCOMPARE(pump.bytesAvailable(), 4);
    QCOMPARE(pump.readAll(), QByteArray("cdef"));
    QCOMPARE(pump.bytesAvailable(), 0);
    char byte = 0;
    // An empty pump answers 0, which means nothing to read yet, and not the -1 of an error.
    QCOMPARE(pump.read(&byte, 1), qint64(0));
    QCOMPARE(pump.readAll(), QByteArray());

    QCOMPARE(pump.write(QByteArray("key\0s", 5)), qint64(5));
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.at(0).at(0).toByteArray(), QByteArray("key\0s", 5));
}

void TestTerminalTaskWidget::pumpKeepsTheOrderWhileReadInPiecesAndFed()
{
    DataPump pump;
    QVERIFY(pump.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QByteArray fed;
    QByteArray read;
    for (int packet = 0; packet < 6; ++packet) {
        QByteArray bytes(40000 + packet * 1000, '\0');
        // The pattern repeats only every 251 bytes and starts differently in each packet, so lost,
        // doubled or swapped pieces show up in the final comparison.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + packet) % 251);
        pump.dataIn(bytes);
        fed += bytes;
        // Pieces of several sizes, some ending past half the buffer and some not.
        for (int piece : { 1, 4096, 16384, 9000 + packet * 3000 })
            read += pump.read(piece);
        // Each round leaves a remainder, so the next packet is added behind unread bytes. The
        // first feeds 40000 and reads 1 + 4096 + 16384 + 9000 = 29481, leaving 10519; after the
        // sixth 33114 are left.
        QCOMPARE(pump.bytesAvailable(), qint64(fed.size() - read.size()));
    }
    read += pump.readAll();
    QCOMPARE(pump.bytesAvailable(), qint64(0));
    QVERIFY(read == fed);
}

void TestTerminalTaskWidget::registeredForTerminalApplications()
{
    AppPageRegistry::registerBuiltIns();
    const AppPageRegistry::Maker maker = AppPageRegistry::maker(AppTranceiver::TerminalApp);
    QVERIFY(maker);
    auto* transceiver = new ChannelTranceiver(3);
    // Must be listening before the maker runs, since the page sends its handshake during
    // construction.
    QSignalSpy sent(transceiver, &ChannelTranceiver::channelDataSend);
    std::unique_ptr<TaskPageWidget> page(maker(transceiver, nullptr));
    QVERIFY(qobject_cast<TerminalTaskWidget*>(page.get()));
    QCOMPARE(page->acronym(), QStringLiteral("VT"));
    // A page made through the registry takes over its transceiver just as one constructed directly
    // does, so deleting the page frees both.
    QCOMPARE(transceiver->parent(), page.get());
    QCOMPARE(sent.count(), 1);
}

VU_TEST_MAIN(TestTerminalTaskWidget)
#include "tst_terminaltaskwidget.moc"
