#pragma once

#include "connection/AppTranceiver.h"
#include "connection/SocketTranceiver.h"
#include "peer/PeerDebugApp.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

namespace vutest {

// A task page (or a classic session) on the client's debug port with a scripted
// application (App, a PeerChannelApp with sendHandshake and received) at the other end:
// the application connects and sends its handshake, and the page is made when the
// transceiver reports the handshake's kind, as the main window makes it.
template<class Page, class App, AppTranceiver::AppType Type> struct DebugPortPageRig
{
    QTcpServer server;
    PeerDebugApp connection;
    std::unique_ptr<App> app;
    QPointer<SocketTranceiver> transceiver;
    QPointer<Page> page;

    ~DebugPortPageRig()
    {
        delete page.data();
        delete transceiver.data();
    }

    // True once the page is up and its own handshake has reached the application.
    bool open()
    {
        return open([](SocketTranceiver* transceiver) { return new Page(transceiver); },
                    [](App& application) { application.sendHandshake(); });
    }
    // The same, with the page made by make and the application's handshake sent by greet.
    bool open(const std::function<Page*(SocketTranceiver*)>& make, const std::function<void(App&)>& greet)
    {
        if (!server.listen(QHostAddress::LocalHost) || !connection.connectTo(server.serverPort()))
            return false;
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return false;
        transceiver = new SocketTranceiver(server.nextPendingConnection());
        QObject::connect(transceiver, &AppTranceiver::appTypeChanged, transceiver,
                         [this, make](AppTranceiver::AppType type) {
                             if (type == Type)
                                 page = make(transceiver);
                         });
        app.reset(new App(&connection));
        greet(*app);
        return QTest::qWaitFor([this] { return page && app->received().size() == 1; }, 5000);
    }
};

} // namespace vutest
