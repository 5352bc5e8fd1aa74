#pragma once

#include "connection/SocketTranceiver.h"
#include "dictedit/DictEditTaskWidget.h"
#include "peer/PeerDebugApp.h"
#include "peer/PeerDictEditApp.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace vutest {

// A dictionary-editor page on the client's debug port with a scripted dictionary program
// at the other end: the program connects and sends its handshake, and the page is made
// when the transceiver reports the handshake, as the main window makes it.
struct DictEditPeerRig
{
    QTcpServer server;
    PeerDebugApp connection;
    QPointer<SocketTranceiver> transceiver;
    QPointer<DictEditTaskWidget> page;
    std::unique_ptr<PeerDictEditApp> app;

    ~DictEditPeerRig()
    {
        delete page.data();
        delete transceiver.data();
    }

    // True once the page is up and its own handshake has reached the program.
    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost) || !connection.connectTo(server.serverPort()))
            return false;
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return false;
        transceiver = new SocketTranceiver(server.nextPendingConnection());
        QObject::connect(transceiver, &AppTranceiver::appTypeChanged, transceiver, [this](AppTranceiver::AppType type) {
            if (type == AppTranceiver::DictEditApp)
                page = new DictEditTaskWidget(transceiver);
        });
        app.reset(new PeerDictEditApp(&connection));
        app->sendHandshake();
        return QTest::qWaitFor([this] { return page && app->received().size() == 1; }, 5000);
    }

    template<class T> T* find(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
};

} // namespace vutest
