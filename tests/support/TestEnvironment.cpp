/*
 * Moves the folders and settings that a test process looks up into one temporary folder. The
 * constructor depends on its order: it finds the MIME database through the old XDG_DATA_DIRS,
 * replaces the variables, links the database into the new data folder, then redirects QSettings.
 * The folder goes away with m_dir, so the object has to outlive whatever uses those paths.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace vutest {

TestEnvironment::TestEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/vutest-XXXXXX"))
{
    if (!m_dir.isValid())
        qFatal("TestEnvironment: cannot create a temporary folder");
    const QString base = m_dir.path();
    // The system's MIME database is read through the data folders; taken before they are
    // replaced, so content types are still recognised.
    QString mimeDatabase;
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QFileInfo::exists(dir + QStringLiteral("/mime/mime.cache"))) {
            mimeDatabase = dir + QStringLiteral("/mime");
            break;
        }
    }
    // Creates the folder with its parents, closes it to other users, as a runtime folder has to
    // be, and sets the variable for this process and the children it starts.
    const auto makeEnv = [&base](const char* name, const QString& sub) {
        const QString path = base + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    };
    makeEnv("HOME", QStringLiteral("home"));
    makeEnv("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    makeEnv("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    makeEnv("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    makeEnv("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    makeEnv("TMPDIR", QStringLiteral("tmp"));
    // System data and configuration folders too, so no test sees the machine's own.
    makeEnv("XDG_DATA_DIRS", QStringLiteral("system/share"));
    makeEnv("XDG_CONFIG_DIRS", QStringLiteral("system/xdg"));
    // The link needs its parent folder, which the XDG_DATA_DIRS call above has made.
    if (!mimeDatabase.isEmpty())
        QFile::link(mimeDatabase, base + QStringLiteral("/system/share/mime"));
    QStandardPaths::setTestModeEnabled(true);

    QDir().mkpath(userSettingsPath());
    QDir().mkpath(systemSettingsPath());
    // QSettings objects that exist already keep their old paths, so this has to come before the
    // first one.
    for (QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
        QSettings::setPath(format, QSettings::UserScope, userSettingsPath());
        QSettings::setPath(format, QSettings::SystemScope, systemSettingsPath());
    }
}

TestEnvironment::~TestEnvironment() = default;

QString TestEnvironment::userSettingsPath() const
{
    return m_dir.path() + QStringLiteral("/settings/user");
}

QString TestEnvironment::systemSettingsPath() const
{
    return m_dir.path() + QStringLiteral("/settings/system");
}

} // namespace vutest
