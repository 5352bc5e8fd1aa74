#pragma once

// A hub connection wired to the scripted TLS hub on loopback, for the hub tests.

#include "connection/HostInfo.h"
#include "connection/HubConnection.h"

#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <memory>

// True when QCoreApplication::quit() was called since the last check. The request is
// then taken back, so that the test's later event loops (and modal dialogs) run again.
inline bool takeQuitRequest()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    // A pending quit makes every event loop return -1 at once.
    if (probe.exec() != -1)
        return false;
    // QCoreApplication::exec clears the pending quit when it starts and when it ends.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return true;
}

// A port on loopback that was free a moment ago: nothing listens there, so a connection to
// it is refused.
inline quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

struct HubRig
{
    explicit HubRig(PeerCertificates::Kind certificate = PeerCertificates::CaSigned)
        : peer(certificate)
    {
        hub = std::make_unique<HubConnection>();
    }
    ~HubRig()
    {
        hub.reset();
        PeerCertificates::untrustAuthority();
    }

    // Starts the peer and points the hub connection at it (by name, so that the
    // certificate's host name matches).
    bool listen(bool trust = true)
    {
        if (!peer.start())
            return false;
        if (trust)
            PeerCertificates::trustAuthority();
        host.name = QStringLiteral("test");
        host.host = QStringLiteral("localhost");
        host.port = peer.port();
        hub->m_hostInfo = &host;
        return true;
    }

    // Logs in and waits for the connected state.
    bool connectHub(bool menu = false)
    {
        if (!listen())
            return false;
        hub->startConnection(menu);
        return QTest::qWaitFor([this] { return hub->state() == HubConnection::Connected; }, 10000);
    }

    // The client's socket (a child of the hub connection).
    QSslSocket* clientSocket() const
    {
        const auto sockets = hub->findChildren<QSslSocket*>();
        for (QSslSocket* socket : sockets)
            if (socket->state() != QAbstractSocket::UnconnectedState)
                return socket;
        return nullptr;
    }

    PeerHub peer;
    HostInfo host;
    std::unique_ptr<HubConnection> hub;
};
