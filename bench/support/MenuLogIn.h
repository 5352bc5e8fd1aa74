#pragma once

// The log-in the end-to-end benchmarks share: the client's hub link to a scripted server
// on this machine, the first release offered, and the menu it sends.

#include "bench/support/ProcessMemory.h"
#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "settings/SettingsManager.h"

#include <cstdio>
#include <memory>

namespace vubench {

// Logs hub on to the scripted server listening on localhost at port and waits up to 30 s
// for the menu. Returns the menu session, or null (said on stderr) when the log-in did not
// complete. host holds the hub's host entry and must outlive hub.
inline MainConnection* logInToMenu(HubConnection& hub, HostInfo& host, quint16 port)
{
    host.name = QStringLiteral("bench");
    host.host = QStringLiteral("localhost");
    host.port = port;
    SettingsManager::instance()->setMainConnection(nullptr);
    hub.m_hostInfo = &host;
    MainConnection* menu = hub.mainConnection();
    menu->setCredentials(QStringLiteral("bench"), QStringLiteral("secret"));
    QObject::connect(menu, &MainConnection::releaseListRcvd, menu, [menu](const MainConnection::ReleaseList& list) {
        if (!list.isEmpty())
            menu->setRelease(list.first());
    });
    const auto menuCame = std::make_shared<bool>(false);
    QObject::connect(menu, &MainConnection::menuReceived, menu, [menuCame](MenuItem* root) {
        delete root;
        *menuCame = true;
    });
    hub.startConnection(true);
    if (!waitFor([&] { return menu->state() == MainConnection::Connected && *menuCame; }, 30000)) {
        std::fprintf(stderr, "no log-in\n");
        return nullptr;
    }
    return menu;
}

} // namespace vubench
