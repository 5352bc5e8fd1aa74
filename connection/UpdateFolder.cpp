#include "connection/UpdateFolder.h"

#include <QStandardPaths>

namespace UpdateFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/QuenmarkVuDesktopUpdater");
}

} // namespace UpdateFolder
