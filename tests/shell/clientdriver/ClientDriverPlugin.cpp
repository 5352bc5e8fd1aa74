/*
 * Turns the plugin's key, in any letter case, into a new ClientDriver.
 */
#include "ClientDriverPlugin.h"
#include "ClientDriver.h"

QObject* ClientDriverPlugin::create(const QString& name, const QString& spec)
{
    Q_UNUSED(spec)
    return name.compare(QStringLiteral("vuclientdriver"), Qt::CaseInsensitive) == 0 ? new ClientDriver : nullptr;
}
