#include "connection/Global.h"

#include "base/SettingsKeys.h"

#include <QDebug>
#include <QSettings>

Global* Global::g_global_struct = nullptr;

namespace {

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

    if (system.contains(SettingsKeys::SystemId)) {
        systemUuid = QUuid(system.value(SettingsKeys::SystemId).toString());
    } else {
        // An identifier that cannot be kept would make the hub see a new installation at
        // every start: the installation then goes without one (the null identifier).
        bool stored = false;
        if (system.isWritable()) {
            qInfo() << "Generating system UUID";
            const QUuid generated = QUuid::createUuid();
            stored = store(system, SettingsKeys::SystemId, generated);
            if (stored)
                systemUuid = generated;
        }
        if (!stored)
            qInfo() << "Could not save system UUID. System settings are not writable.";
    }

    if (user.contains(SettingsKeys::UserId)) {
        userUuid = QUuid(user.value(SettingsKeys::UserId).toString());
    } else {
        qInfo() << "Generating user UUID";
        userUuid = QUuid::createUuid();
        if (!store(user, SettingsKeys::UserId, userUuid))
            qWarning() << "Could not save user UUID. User settings are not writable.";
    }
}

Global::~Global() = default;
