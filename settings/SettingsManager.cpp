#include "settings/SettingsManager.h"

#include "connection/MainConnection.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>

namespace {

const QString GroupSettings = QStringLiteral("settings");
const QString KeyThemeName = QStringLiteral("themeName");
const QString GroupKeyMapper = QStringLiteral("KeyMapper");
const QString KeyDone = QStringLiteral("done");

void removeAllWithPath(SettingsManager::LaunchList& list, const QString& path)
{
    for (auto it = list.begin(); it != list.end();) {
        if (it->path == path)
            it = list.erase(it);
        else
            ++it;
    }
}

} // namespace

SettingsManager* SettingsManager::m_instance = nullptr;

SettingsManager::SettingsManager()
{
    if (!m_instance)
        m_instance = this;
    readLocal();
}

SettingsManager::~SettingsManager()
{
    if (m_instance == this)
        m_instance = nullptr;
}

SettingsManager* SettingsManager::instance()
{
    if (!m_instance)
        new SettingsManager();
    return m_instance;
}

SettingsManager::Settings SettingsManager::currentSettings()
{
    return instance()->m_currentSettings;
}

void SettingsManager::readLocal()
{
    QSettings settings;
    settings.beginGroup(GroupSettings);
    m_currentSettings.themeName = settings.value(KeyThemeName).toString();
    settings.endGroup();

    settings.beginGroup(GroupKeyMapper);
    const QString doneText = settings.value(KeyDone, QKeySequence(Qt::Key_F9)).toString();
    m_currentSettings.done = QKeySequence(doneText, QKeySequence::NativeText);
    settings.endGroup();
}

MainConnection* SettingsManager::mainConnection() const
{
    return m_mainConnection;
}

void SettingsManager::setMainConnection(MainConnection* connection)
{
    if (connection == m_mainConnection)
        return;
    m_mainConnection = connection;
    // Synchronisation starts only once the connection reports itself connected.
    m_syncState = NoConnection;
}

void SettingsManager::updateCurrentSettings(const Settings& newSettings)
{
    QSettings settings;
    settings.beginGroup(GroupSettings);
    settings.setValue(KeyThemeName, newSettings.themeName);
    settings.endGroup();
    settings.beginGroup(GroupKeyMapper);
    settings.setValue(KeyDone, newSettings.done);
    settings.endGroup();

    const Settings old = m_currentSettings;
    m_currentSettings = newSettings;

    if (newSettings.themeName != old.themeName) {
        emit themeNameUpdated(newSettings.themeName);
        m_settingDirtyThemeName = true;
    }
    if (newSettings.done != old.done)
        m_settingDirtyKeyMapper = true;

    if (m_settingDirtyThemeName || m_settingDirtyKeyMapper)
        startFetchSequence();
}

void SettingsManager::setReleaseKey(const QString& key)
{
    m_releaseKey = key;
    m_recentLaunches.clear();

    QSettings settings;
    if (settings.contains(QStringLiteral("recents/recentsStyle2"))) {
        // An empty key names no list; removing it would wipe the lists of every release.
        if (!key.isEmpty())
            migrateLocalArray(key);
    } else {
        migrateLocalArray(QStringLiteral("recentLaunches"));
    }

    emit recentsUpdated();
    startFetchSequence();
}

// Appends the items of an older local launch list to the recent list and removes it from
// the store. The array name is relative to the group "recents" when the marker exists.
void SettingsManager::migrateLocalArray(const QString& arrayName)
{
    QSettings settings;
    if (settings.contains(QStringLiteral("recents/recentsStyle2")))
        settings.beginGroup(QStringLiteral("recents"));

    const int size = settings.beginReadArray(arrayName);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        RecentLaunch launch;
        launch.path = settings.value(QStringLiteral("path")).toString();
        const qint64 seconds = qint64(settings.value(QStringLiteral("time")).toULongLong());
        launch.time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
        m_recentLaunches.append(launch);
    }
    settings.endArray();
    settings.remove(arrayName);
}

void SettingsManager::addRecentLaunch(const QString& path)
{
    for (RecentLaunch& pinned : m_pinnedLaunches) {
        if (pinned.path == path) {
            pinned.time = QDateTime::currentDateTime();
            notifyAndSync();
            return;
        }
    }

    removeAllWithPath(m_recentLaunches, path);
    m_recentLaunches.prepend(RecentLaunch { path, QDateTime::currentDateTime() });
    trimRecents();
    notifyAndSync();
}

void SettingsManager::itemPinned(const QString& path, const QDateTime& time)
{
    qInfo() << "pinned" << path << time;
    removeAllWithPath(m_recentLaunches, path);
    m_pinnedLaunches.prepend(RecentLaunch { path, time });
    notifyAndSync();
}

void SettingsManager::itemUnpinned(const QString& path, const QDateTime& time)
{
    qInfo() << "UNpinned" << path << time;
    removeAllWithPath(m_pinnedLaunches, path);

    auto it = m_recentLaunches.begin();
    while (it != m_recentLaunches.end() && !(it->time < time))
        ++it;
    m_recentLaunches.insert(it, RecentLaunch { path, time });
    trimRecents();
    notifyAndSync();
}

void SettingsManager::setPinnedLaunches(const LaunchList& list)
{
    m_pinnedLaunches = list;
    notifyAndSync();
}

void SettingsManager::removeInvalidPaths(const QStringList& paths)
{
    const auto invalid = [&paths](const RecentLaunch& launch) { return paths.contains(launch.path); };
    m_pinnedLaunches.erase(std::remove_if(m_pinnedLaunches.begin(), m_pinnedLaunches.end(), invalid),
                           m_pinnedLaunches.end());
    m_recentLaunches.erase(std::remove_if(m_recentLaunches.begin(), m_recentLaunches.end(), invalid),
                           m_recentLaunches.end());
    notifyAndSync();
}

void SettingsManager::trimRecents()
{
    while (m_recentLaunches.size() > MaxRecentLaunches)
        m_recentLaunches.removeLast();
}

void SettingsManager::notifyAndSync()
{
    emit recentsUpdated();
    m_settingDirtyRecents = true;
    startFetchSequence();
}

void SettingsManager::startFetchSequence()
{
    if (m_syncState != Idle && m_syncState != Failed) {
        qDebug() << "SettingsManager::startFetchSequence() - In invalid state" << int(m_syncState);
        return;
    }
    // A cycle begins by listing the user's server directory through the menu connection's
    // file service. Until that synchronisation exists nothing leaves Idle here, and the
    // dirty flags keep every local change for the first cycle.
}
