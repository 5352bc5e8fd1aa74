#pragma once

#include "connection/AppTranceiver.h"
#include "connection/SocketTranceiver.h"
#include "peer/PeerDebugApp.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace vutest {

// A task page on the client's debug port with a scripted application (App, a
// PeerChannelApp with sendHandshake and received) at the other end: the application
// connects and sends its handshake, and the page is made when the transceiver reports the
// handshake's kind, as the main window makes it.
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
        if (!server.listen(QHostAddress::LocalHost) || !connection.connectTo(server.serverPort()))
            return false;
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return false;
        transceiver = new SocketTranceiver(server.nextPendingConnection());
        QObject::connect(transceiver, &AppTranceiver::appTypeChanged, transceiver, [this](AppTranceiver::AppType type) {
            if (type == Type)
                page = new Page(transceiver);
        });
        app.reset(new App(&connection));
        app->sendHandshake();
        return QTest::qWaitFor([this] { return page && app->received().size() == 1; }, 5000);
    }
};

} // namespace vutest
