/*
 * Builds the update folder's path under the user's cache location and remakes that folder from
 * nothing; recreate() succeeds only once the owner-only permissions are set too.
 */
#include "connection/UpdateFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace UpdateFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/QuenmarkVuDesktopUpdater");
}

bool recreate()
{
    const QString folder = path();
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace UpdateFolder
