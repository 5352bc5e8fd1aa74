#pragma once

#include "peer/PeerMenuServer.h"
#include "connection/HostInfo.h"
#include "connection/MainConnection.h"
#include "settings/SettingsManager.h"

#include <QSignalSpy>
#include <QtTest>

// A menu session wired straight to the scripted menu server, without a hub: the server
// plays the hub's part of opening and closing the menu connection.
struct MenuRig
{
    HostInfo host;
    MainConnection connection;
    PeerMenuServer server;

    explicit MenuRig(bool withSettingsManager = false)
    {
        // The settings manager, given the connection, adds its own file requests; tests of
        // the session itself leave it out.
        if (withSettingsManager)
            SettingsManager::instance()->setMainConnection(&connection);
        host.name = QStringLiteral("campus");
        host.host = QStringLiteral("127.0.0.1");
        host.port = 4433;
        connection.setHostInfo(&host);
        connection.setClientPort(5123);
        connection.setIpAddress(QStringLiteral("10.0.0.2"), QStringLiteral("203.0.113.9"));
        connection.setCredentials(QStringLiteral("tester"), QStringLiteral("secret"));
        server.attachDirect(&connection);
        server.setReleases(
            { { QStringLiteral("r1"), QStringLiteral("Live") }, { QStringLiteral("r2"), QStringLiteral("Test") } });
    }

    // Logs in and chooses the release with this key from the list offered.
    bool logIn(const QString& releaseKey = QStringLiteral("r2"))
    {
        QObject chooser;
        QObject::connect(&connection, &MainConnection::releaseListRcvd, &chooser,
                         [this, releaseKey](const MainConnection::ReleaseList& list) {
                             for (const auto& release : list) {
                                 if (release.key == releaseKey)
                                     connection.setRelease(release);
                             }
                         });
        connection.startConnection();
        return waitForState(MainConnection::Connected);
    }

    bool waitForState(MainConnection::State state, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this, state] { return connection.state() == state; }, timeoutMs);
    }

    // Waits until the server has received this many envelopes in all.
    bool waitForReceived(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this, count] { return server.received().size() >= count; }, timeoutMs);
    }
};
