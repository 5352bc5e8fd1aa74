/*
 * Runs one terminal session over a hub channel from opening to close. An opened channel gets a
 * transceiver, the handshake arriving on it makes the page, and messages are then routed both ways
 * by channel id. Closing takes the same path back: the transceiver is told, the page reports the
 * disconnection and is deleted from the event loop.
 */
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "connection/ChannelTranceiver.h"

#include "ScreenText.h"
#include "connection/HubRig.h"
#include "peer/PeerTerminalApp.h"
#include "support/TestMain.h"

#include <QHash>
#include <QPointer>

// The scripted terminal application on a hub channel, over the real TLS hub link. The
// channel is routed to its transceiver and page here as the main window routes it.
class TestTerminalHubChannel : public QObject
{
    Q_OBJECT

private slots:
    void sessionOnAHubChannel();
};

void TestTerminalHubChannel::sessionOnAHubChannel()
{
    HubRig rig;
    QVERIFY(rig.connectHub());
    HubConnection* hub = rig.hub.get();

    QHash<ushort, QPointer<ChannelTranceiver>> channels;
    QPointer<TerminalTaskWidget> page;
    bool pageDisconnected = false;
    connect(hub, &HubConnection::channelState, this, [&](ushort id, bool open) {
        if (!open) {
            // An unknown id gives a null pointer and is passed over. take() removes the entry
            // before the transceiver is told, so the closed channel is already out of the map when
            // the page reacts.
            if (channels.value(id))
                channels.take(id)->channelDisconnected();
            return;
        }
        auto* transceiver = new ChannelTranceiver(id);
        channels.insert(id, transceiver);
        connect(transceiver, &ChannelTranceiver::channelDataSend, hub, &HubConnection::channelMessageSend);
        // The transceiver is a local of the outer handler, which has returned by the time this
        // runs, so it is captured by value.
        connect(transceiver, &AppTranceiver::appTypeChanged, this, [&, transceiver](AppTranceiver::AppType type) {
            QCOMPARE(type, AppTranceiver::TerminalApp);
            page = new TerminalTaskWidget(transceiver);
            connect(page, &TerminalTaskWidget::disconnected, this, [&] {
                pageDisconnected = true;
                page->deleteLater();
            });
        });
    });
    connect(hub, &HubConnection::channelMessageRcvd, this, [&](ushort id, const char* data, int length) {
        if (channels.value(id))
            channels.value(id)->channelDataRcvd(data, length);
    });

    PeerTerminalApp app(&rig.peer, 12);
    // Messages for an id without a transceiver are dropped above, so the handshake waits for the
    // channel.
    QTRY_VERIFY(channels.contains(12));
    app.sendHandshake();
    QTRY_VERIFY(page);
    QTRY_COMPARE(app.received().size(), 1);
    QVERIFY(app.received().at(0).has_handshake());

    // The explicit length of 5 keeps the NUL in the packet. The colour sequence is split after
    // "1", so a parser that lost its state between packets would show ";31m" before the z.
    app.sendScript({ QByteArray("x\0y\r\n", 5), "\x1b[1", ";31mz" });
    app.sendConfig(true, true);
    QTRY_COMPARE(vutest::screenText(page->terminal()->layout()), QStringLiteral("xy|z"));
    QTRY_VERIFY(page->terminal()->echo());
    QTest::keyClicks(page->terminal(), QStringLiteral("ok"));
    QTRY_COMPARE(app.receivedData(), QByteArray("ok"));
    QCOMPARE(vutest::screenText(page->terminal()->layout()), QStringLiteral("xy|zok"));

    app.close();
    QTRY_VERIFY(pageDisconnected);
    QTRY_VERIFY(page.isNull());
    QVERIFY(channels.isEmpty());
}

VU_TEST_MAIN(TestTerminalHubChannel)
#include "tst_terminalhubchannel.moc"
