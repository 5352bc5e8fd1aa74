#include "settings/SettingsManager.h"

#include "base/SettingsKeys.h"
#include "base/StyleManager.h"
#include "connection/MainConnection.h"
#include "connection/ProtocolUtil.h"
#include "settings/SettingsFile.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace {

// The server file's members.
const QString FileKeyMapper = QStringLiteral("keyMapper");
const QString FileDone = QStringLiteral("done");
const QString FilePinned = QStringLiteral("pinnedLaunches");
const QString FileRecents = QStringLiteral("recentLaunches");
const QString FileThemeName = QStringLiteral("themeName");

// Cookie keys.
const QString CookieBusyMouse = QStringLiteral("busyMouse");
const QString CookieCycle = QStringLiteral("cycle");
const QString CookieFileVersion = QStringLiteral("fileVersion");
const QString CookieFileName = QStringLiteral("filename");
const QString CookieDirtyThemeName = QStringLiteral("settingDirtyThemeName");
const QString CookieDirtyKeyMapper = QStringLiteral("settingDirtyKeyMapper");
const QString CookieDirtyRecents = QStringLiteral("settingDirtyRecents");

quint64 s_pathChecks = 0;

void removeAllWithPath(SettingsManager::LaunchList& list, const QString& path)
{
    // In one pass: a list of the server's may hold the same path any number of times.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&path](const SettingsManager::RecentLaunch& launch) { return launch.path == path; }),
               list.end());
}

} // namespace

SettingsManager* SettingsManager::m_instance = nullptr;

SettingsManager::SettingsManager()
{
    if (!m_instance)
        m_instance = this;
    readLocal();
    // The look follows the user's theme, wherever the choice was made.
    connect(this, &SettingsManager::themeNameUpdated, this, [this](const QString& themeName) {
        if (m_instance == this && StyleManager::m_instance)
            StyleManager::m_instance->updateThemeName(themeName);
    });

    setPollInterval(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &SettingsManager::startFetchSequence);
    if (qGuiApp) {
        m_applicationState = QGuiApplication::applicationState();
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SettingsManager::applicationStateChanged);
    }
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
    settings.beginGroup(SettingsKeys::SettingsGroup);
    m_currentSettings.themeName = settings.value(SettingsKeys::ThemeName).toString();
    settings.endGroup();

    settings.beginGroup(SettingsKeys::KeyMapperGroup);
    const QString doneText = settings.value(SettingsKeys::Done, QKeySequence(Qt::Key_F9)).toString();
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
    if (m_mainConnection)
        disconnect(m_mainConnection, nullptr, this, nullptr);
    m_mainConnection = connection;
    abandonCycle();
    if (!connection)
        return;
    connect(connection, &MainConnection::connected, this, &SettingsManager::mainConnectionConnected);
    connect(connection, &MainConnection::disconnected, this, &SettingsManager::mainConnectionDisconnected);
    // The manager outlives every connection: one that goes ends the cycle it was carrying.
    connect(connection, &QObject::destroyed, this, &SettingsManager::abandonCycle);
    if (connection->state() == MainConnection::Connected)
        mainConnectionConnected();
}

void SettingsManager::writeLocalThemeName()
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::SettingsGroup);
    settings.setValue(SettingsKeys::ThemeName, m_currentSettings.themeName);
}

void SettingsManager::writeLocalDone()
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::KeyMapperGroup);
    settings.setValue(SettingsKeys::Done, m_currentSettings.done);
}

void SettingsManager::updateCurrentSettings(const Settings& newSettings)
{
    const Settings old = m_currentSettings;
    m_currentSettings = newSettings;
    writeLocalThemeName();
    writeLocalDone();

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
    if (settings.contains(SettingsKeys::inGroup(SettingsKeys::RecentsGroup, SettingsKeys::RecentsStyle2))) {
        // An empty key names no list; removing it would wipe the lists of every release.
        if (!key.isEmpty())
            migrateLocalArray(key);
    } else {
        migrateLocalArray(SettingsKeys::RecentLaunchesArray);
    }

    emit recentsUpdated();
    startFetchSequence();
}

// Appends the items of an older local launch list to the recent list and removes it from
// the store. The array name is relative to the group "recents" when the marker exists.
void SettingsManager::migrateLocalArray(const QString& arrayName)
{
    QSettings settings;
    if (settings.contains(SettingsKeys::inGroup(SettingsKeys::RecentsGroup, SettingsKeys::RecentsStyle2)))
        settings.beginGroup(SettingsKeys::RecentsGroup);

    const int size = settings.beginReadArray(arrayName);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        RecentLaunch launch;
        launch.path = settings.value(SettingsKeys::LaunchPath).toString();
        const qint64 seconds = qint64(settings.value(SettingsKeys::LaunchTime).toULongLong());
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

quint64 SettingsManager::pathChecks()
{
    return s_pathChecks;
}

void SettingsManager::removeInvalidPaths(const QStringList& paths)
{
    // Looked up, not searched: a settings file may list any number of them.
    const QSet<QString> doomed(paths.cbegin(), paths.cend());
    const auto invalid = [&doomed](const RecentLaunch& launch) {
        ++s_pathChecks;
        return doomed.contains(launch.path);
    };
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

// ---- Synchronisation with the server file ----

void SettingsManager::mainConnectionConnected()
{
    // A session authenticated anew, with or without a loss reported before, answers
    // nothing of the cycle in flight: that cycle ends here, and what its upload carried
    // is marked to go out again.
    abandonCycle();
    const QStringList account = m_mainConnection->account();
    if (!m_account.isEmpty() && account != m_account)
        startAfresh();
    m_account = account;
    m_syncState = Idle;
    startFetchSequence();
    if (m_applicationState == Qt::ApplicationActive)
        m_pollTimer.start();
}

void SettingsManager::startAfresh()
{
    qInfo() << "SettingsManager: another account logged in; its settings start afresh";
    // What the desktop account keeps locally, as at the start of the client, until the
    // account's own file says otherwise; nothing of the previous account's lists, changes
    // not yet sent or file version is kept, so none of it is compared with or written into
    // this account's file.
    const QString themeName = m_currentSettings.themeName;
    readLocal();
    m_pinnedLaunches.clear();
    m_recentLaunches.clear();
    m_settingDirtyThemeName = false;
    m_settingDirtyKeyMapper = false;
    m_settingDirtyRecents = false;
    m_upload.clear();
    m_fileVersion = 0;
    m_downloadedOnce = false;
    if (m_currentSettings.themeName != themeName)
        emit themeNameUpdated(m_currentSettings.themeName);
    emit recentsUpdated();
}

void SettingsManager::mainConnectionDisconnected()
{
    abandonCycle();
}

void SettingsManager::abandonCycle()
{
    // Whatever the old connection still answers belongs to no later cycle.
    ++m_cycle;
    // An upload the server has not confirmed may never have arrived: what it carried goes
    // out again with the next connection.
    markUnsent(m_upload);
    m_upload.clear();
    m_syncState = NoConnection;
    m_pollTimer.stop();
}

void SettingsManager::markUnsent(const QVariantMap& upload)
{
    // A change made meanwhile stays marked too.
    m_settingDirtyThemeName = m_settingDirtyThemeName || upload.value(CookieDirtyThemeName).toBool();
    m_settingDirtyKeyMapper = m_settingDirtyKeyMapper || upload.value(CookieDirtyKeyMapper).toBool();
    m_settingDirtyRecents = m_settingDirtyRecents || upload.value(CookieDirtyRecents).toBool();
}

bool SettingsManager::isAnyDirty() const
{
    return m_settingDirtyThemeName || m_settingDirtyKeyMapper || m_settingDirtyRecents;
}

void SettingsManager::startFetchSequence()
{
    if (m_syncState != Idle && m_syncState != Failed) {
        qDebug() << "SettingsManager::startFetchSequence() - In invalid state" << int(m_syncState);
        return;
    }
    if (!m_mainConnection)
        return;
    ++m_cycle;
    m_syncState = Listing;
    m_mainConnection->fileReqInfoData(this, cycleCookie(), QString(), true, SettingsFile::ListingFilter);
}

QVariantMap SettingsManager::cycleCookie() const
{
    return QVariantMap { { CookieBusyMouse, false }, { CookieCycle, m_cycle } };
}

bool SettingsManager::isCurrentCycle(const QVariant& cookie, const char* reply) const
{
    if (cookie.toMap().value(CookieCycle).toUInt() == m_cycle)
        return true;
    qInfo().noquote() << QStringLiteral("SettingsManager: Dropping a %1 reply of an earlier synchronisation")
                             .arg(QLatin1String(reply));
    return false;
}

void SettingsManager::fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error)
{
    if (!isCurrentCycle(cookie, "listing"))
        return;
    if (!error.isEmpty() || !data) {
        const QString reason = error.isEmpty() ? tr("The server sent no listing.") : error;
        qWarning().noquote() << QStringLiteral("SettingsManager: Could not fetch user directory. ") + reason;
        m_syncState = Failed;
        return;
    }
    m_syncState = Idle;

    // By version; of two names with one number the later listed is taken.
    QMap<quint16, QString> files;
    for (const Menu::FileInfoData_FileInfo& info : data->fileinfo()) {
        if (info.type() == Menu::FileInfoData_FileInfo_FileType_DIR)
            continue;
        const QString name = Protocol::fromLatin1(info.name());
        const quint16 version = SettingsFile::versionOf(name);
        if (version != 0)
            files.insert(version, name);
    }

    if (files.isEmpty()) {
        // A fresh account: everything held locally goes up as the first version.
        m_settingDirtyThemeName = true;
        m_settingDirtyKeyMapper = true;
        m_settingDirtyRecents = true;
        QVariantMap none = cycleCookie();
        none.insert(CookieFileVersion, 0);
        fileRespDownload(none, QByteArray(), QString());
        return;
    }

    const quint16 newest = SettingsFile::newest(files.keys());
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (it.key() == newest)
            continue;
        qDebug() << "Deleting" << it.value();
        QVariantMap cookie = cycleCookie();
        cookie.insert(CookieFileName, it.value());
        m_mainConnection->fileReqDelete(this, cookie, QLatin1Char('/') + it.value());
    }

    if (m_fileVersion == 0 || SettingsFile::isNewer(newest, m_fileVersion) || isAnyDirty())
        fetchSettingsFile(newest);
}

void SettingsManager::fetchSettingsFile(quint16 version)
{
    if (!m_mainConnection || m_mainConnection->state() != MainConnection::Connected)
        return;
    m_syncState = Downloading;
    QVariantMap cookie = cycleCookie();
    cookie.insert(CookieFileVersion, version);
    m_mainConnection->fileReqDownload(this, cookie, SettingsFile::requestPath(version));
}

void SettingsManager::fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error)
{
    if (!isCurrentCycle(cookie, "download"))
        return;
    const QVariantMap map = cookie.toMap();
    const quint16 version = quint16(map.value(CookieFileVersion).toUInt());
    const QString warning = QStringLiteral("SettingsManager: Could not fetch settings file. ");
    if (!error.isEmpty()) {
        qWarning().noquote() << warning + error;
        m_syncState = Failed;
        return;
    }
    // Only a missing file (version 0) stands for an empty one. An empty, cut or garbled
    // file merged as empty would wipe the user's settings here and, uploaded, on the server.
    QJsonObject file;
    const QString problem = version == 0 ? QString() : SettingsFile::parse(data, &file);
    if (!problem.isEmpty()) {
        qWarning().noquote() << warning + problem;
        // As with a file that lacks this release's lists, lists held here before the first
        // download (migrated from older local keys) are to be sent.
        if (!m_downloadedOnce && !m_recentLaunches.isEmpty())
            m_settingDirtyRecents = true;
        // Seen the first time, it may be a file still being written: the cycle fails, and
        // the version is not asked for again while nothing is to be sent. Seen again with
        // something to send, it is replaced by everything held here.
        const bool replace = version == m_fileVersion && isAnyDirty();
        m_fileVersion = version;
        if (!replace) {
            m_syncState = Failed;
            return;
        }
        m_settingDirtyThemeName = true;
        m_settingDirtyKeyMapper = true;
        m_settingDirtyRecents = true;
    }
    m_syncState = Idle;
    m_fileVersion = version;
    mergeAndUpload(file);
}

void SettingsManager::mergeAndUpload(const QJsonObject& file)
{
    if (!m_settingDirtyKeyMapper) {
        const QString text = file.value(FileKeyMapper).toObject().value(FileDone).toString();
        const QKeySequence done(text, QKeySequence::NativeText);
        if (done != m_currentSettings.done) {
            m_currentSettings.done = done;
            writeLocalDone();
        }
    }

    if (!m_settingDirtyThemeName) {
        const QString themeName = file.value(FileThemeName).toString();
        if (themeName != m_currentSettings.themeName) {
            m_currentSettings.themeName = themeName;
            writeLocalThemeName();
            emit themeNameUpdated(themeName);
        }
    }

    // The local list (one migrated from older local keys, say) wins over a file that has
    // none for this release.
    if (!m_downloadedOnce && !file.value(FileRecents).toObject().contains(m_releaseKey) && !m_recentLaunches.isEmpty())
        m_settingDirtyRecents = true;

    if (!m_settingDirtyRecents) {
        m_pinnedLaunches = SettingsFile::fromJson(file.value(FilePinned).toObject().value(m_releaseKey).toArray());
        m_recentLaunches = SettingsFile::fromJson(file.value(FileRecents).toObject().value(m_releaseKey).toArray());
        emit recentsUpdated();
    }
    m_downloadedOnce = true;

    if (!isAnyDirty())
        return;

    // The version counts from the one the server holds; it is this client's only once the
    // server confirms it.
    m_syncState = Uploading;
    const quint16 version = SettingsFile::next(m_fileVersion);

    QJsonObject upload;
    if (m_settingDirtyThemeName)
        upload.insert(FileThemeName, m_currentSettings.themeName);
    else if (file.contains(FileThemeName))
        upload.insert(FileThemeName, file.value(FileThemeName));
    if (m_settingDirtyKeyMapper) {
        QJsonObject keyMapper = file.value(FileKeyMapper).toObject();
        keyMapper.insert(FileDone, m_currentSettings.done.toString(QKeySequence::PortableText));
        upload.insert(FileKeyMapper, keyMapper);
    } else if (file.contains(FileKeyMapper)) {
        upload.insert(FileKeyMapper, file.value(FileKeyMapper));
    }
    // Other releases' lists go back exactly as downloaded.
    QJsonObject pinned = file.value(FilePinned).toObject();
    QJsonObject recents = file.value(FileRecents).toObject();
    if (m_settingDirtyRecents) {
        pinned.insert(m_releaseKey, SettingsFile::toJson(m_pinnedLaunches));
        recents.insert(m_releaseKey, SettingsFile::toJson(m_recentLaunches));
    }
    upload.insert(FilePinned, pinned);
    upload.insert(FileRecents, recents);

    m_upload = QVariantMap {
        { CookieDirtyThemeName, m_settingDirtyThemeName },
        { CookieDirtyKeyMapper, m_settingDirtyKeyMapper },
        { CookieDirtyRecents, m_settingDirtyRecents },
    };
    QVariantMap cookie = cycleCookie();
    cookie.insert(m_upload);
    cookie.insert(CookieFileVersion, version);
    m_settingDirtyThemeName = false;
    m_settingDirtyKeyMapper = false;
    m_settingDirtyRecents = false;

    m_mainConnection->fileReqUpload(this, cookie, SettingsFile::requestPath(version),
                                    QJsonDocument(upload).toJson(QJsonDocument::Indented), false, true);
}

void SettingsManager::fileRespUpload(const QVariant& cookie, const QString& error)
{
    if (!isCurrentCycle(cookie, "upload"))
        return;
    const QVariantMap map = cookie.toMap();
    m_upload.clear();
    if (error.isEmpty()) {
        m_fileVersion = quint16(map.value(CookieFileVersion).toUInt());
        m_syncState = Idle;
        return;
    }
    qWarning().noquote() << QStringLiteral("SettingsManager: Could not send settings file. ") + error;
    markUnsent(map);
    m_syncState = Failed;
}

void SettingsManager::fileRespDelete(const QVariant& cookie, const QString& error)
{
    if (!isCurrentCycle(cookie, "delete") || error.isEmpty())
        return;
    qWarning().noquote() << "SettingsManager: Could not delete file" << cookie.toMap().value(CookieFileName).toString()
                         << error;
}

void SettingsManager::setPollInterval(bool active)
{
    const quint32 r = QRandomGenerator::global()->generate();
    m_pollTimer.setInterval(active ? int(9000 + r % 2000) : int(40500 + r % 9000));
}

void SettingsManager::applicationStateChanged(Qt::ApplicationState state)
{
    m_applicationState = state;
    if (!m_mainConnection || m_mainConnection->state() != MainConnection::Connected)
        return;
    switch (state) {
    case Qt::ApplicationActive:
        setPollInterval(true);
        if (m_syncState == Idle) {
            qDebug() << "Application active. Starting settings file polling.";
            startFetchSequence();
            m_pollTimer.start();
        }
        break;
    case Qt::ApplicationInactive:
        qDebug() << "Application not active. Slowing setting polling.";
        setPollInterval(false);
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        qDebug() << "Application not visible. Suspending setting polling.";
        m_pollTimer.stop();
        break;
    }
}
