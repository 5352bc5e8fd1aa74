#pragma once

#include <QMetaType>
#include <QString>

// One host the client can log in to. The start-up controller owns the record of the host
// in use for the whole process; the hub connection, the menu connection and the main
// window read it through a pointer, so it is a plain value that is copied, never shared.
struct HostInfo
{
    // The host group's name in the host list, or "host" for an entry made from the
    // command line or from a list without groups.
    QString name;
    QString host;
    quint16 port = 0;
    // Before log-in the stored default release of this host (empty when none); after the
    // release is chosen, the key of the release in use.
    QString releaseKey;
    QString releaseTitle;
};

Q_DECLARE_METATYPE(HostInfo)

// The key under which the default release of a host is remembered: "host:port".
QString defaultReleaseKey(const HostInfo& hostInfo);
