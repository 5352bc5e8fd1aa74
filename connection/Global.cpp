#include "connection/Global.h"

#include <QDebug>
#include <QSettings>

Global* Global::g_global_struct = nullptr;

namespace {

const QString SystemIdKey = QStringLiteral("systemID");
const QString UserIdKey = QStringLiteral("userID");

// Writing may fail although the store looked writable (a full disk, a folder made
// read-only meanwhile); only a successful sync counts as stored.
bool store(QSettings& settings, const QString& key, const QUuid& id)
{
    settings.setValue(key, id.toString());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

Global::Global()
{
    QSettings user;
    QSettings system(QSettings::SystemScope, user.organizationName(), user.applicationName());

    if (system.contains(SystemIdKey)) {
        systemUuid = QUuid(system.value(SystemIdKey).toString());
    } else {
        // A normal user often may not write the system-wide store. The hub still needs an
        // identifier, so this run gets one even when it cannot be kept.
        systemUuid = QUuid::createUuid();
        bool stored = false;
        if (system.isWritable()) {
            qInfo() << "Generating system UUID";
            stored = store(system, SystemIdKey, systemUuid);
        }
        if (!stored)
            qWarning() << "Could not save system UUID. System settings are not writable.";
    }

    if (user.contains(UserIdKey)) {
        userUuid = QUuid(user.value(UserIdKey).toString());
    } else {
        qInfo() << "Generating user UUID";
        userUuid = QUuid::createUuid();
        if (!store(user, UserIdKey, userUuid))
            qWarning() << "Could not save user UUID. User settings are not writable.";
    }
}

Global::~Global() = default;
