/*
 * Joins only host and port, so entries differing just in name or release share one key.
 */
#include "connection/HostInfo.h"

QString defaultReleaseKey(const HostInfo& hostInfo)
{
    return QStringLiteral("%1:%2").arg(hostInfo.host).arg(hostInfo.port);
}
