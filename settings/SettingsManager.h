#pragma once

#include "connection/AbstractRemoteFileWorker.h"

#include <QDateTime>
#include <QJsonObject>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class MainConnection;

// The preferences that follow the user from machine to machine: the theme name, the
// Done key of classic applications and, per server release, the recently launched and
// the pinned programs. The theme name and the Done key are kept in the local settings
// store; everything is also kept in step with a settings file in the user's directory
// on the server. One instance per process, created on first use and never destroyed; its
// state is the account's that logged in last, and starts afresh for another account.
class SettingsManager : public QObject, public AbstractRemoteFileWorker
{
    Q_OBJECT
public:
    struct Settings
    {
        QString themeName; // empty: the style manager's fallback theme
        QKeySequence done;
    };

    struct RecentLaunch
    {
        QString path; // the program's launch key ("|"-joined path-or-title chain)
        QDateTime time; // local time
    };
    using LaunchList = QList<RecentLaunch>;

    // The recent list never grows past this through a local change.
    static constexpr int MaxRecentLaunches = 8;

    // Synchronisation state with the server-side settings file.
    enum SyncState
    {
        NoConnection = 0,
        Listing = 1,
        Downloading = 2,
        Idle = 3,
        Uploading = 4,
        Failed = 5,
    };

    // Made by instance() (or by a first user that constructs it directly); never destroyed
    // by the client itself.
    static SettingsManager* m_instance;

    SettingsManager();
    ~SettingsManager() override;

    static SettingsManager* instance();
    static Settings currentSettings();

    // Attaches the menu connection through which the server-side settings file is kept (the
    // start-up controller attaches its own); a connection that is destroyed detaches itself.
    void setMainConnection(MainConnection* connection);
    MainConnection* mainConnection() const;

    // New theme name and Done key from the settings dialog.
    void updateCurrentSettings(const Settings& settings);
    // Selects the release whose launch lists are held.
    void setReleaseKey(const QString& key);
    QString releaseKey() const { return m_releaseKey; }

    LaunchList recentLaunches() const { return m_recentLaunches; }
    LaunchList pinnedLaunches() const { return m_pinnedLaunches; }

    void addRecentLaunch(const QString& path);
    void itemPinned(const QString& path, const QDateTime& time);
    void itemUnpinned(const QString& path, const QDateTime& time);
    void setPinnedLaunches(const LaunchList& list);
    void removeInvalidPaths(const QStringList& paths);
    // How many checks of an entry's path against the paths to remove removeInvalidPaths has
    // made since the start (a comparison with one of them, or a look-up among them): its
    // work, which tests check grows with the lists and not with their product.
    static quint64 pathChecks();

    SyncState syncState() const { return m_syncState; }
    // The version of the server file last downloaded, or last uploaded as the server
    // confirmed (0 before the first download).
    quint16 fileVersion() const { return m_fileVersion; }
    // Repeats while the application is in use; each timeout asks for a cycle.
    QTimer* pollTimer() { return &m_pollTimer; }
    bool isThemeNameDirty() const { return m_settingDirtyThemeName; }
    bool isKeyMapperDirty() const { return m_settingDirtyKeyMapper; }
    bool isRecentsDirty() const { return m_settingDirtyRecents; }

signals:
    void recentsUpdated();
    void themeNameUpdated(const QString& themeName);

protected:
    // Replies of the menu connection's file service.
    void fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error) override;
    void fileRespUpload(const QVariant& cookie, const QString& error) override;
    void fileRespDownload(const QVariant& cookie, const QByteArray& data, const QString& error) override;
    void fileRespDelete(const QVariant& cookie, const QString& error) override;

private slots:
    void mainConnectionConnected();
    void mainConnectionDisconnected();
    // Begins a synchronisation cycle with the server-side settings file when none is in
    // flight; local changes call it after marking themselves dirty.
    void startFetchSequence();
    // Polls often while the application is active, seldom while inactive, not at all
    // while hidden. Also the way tests set the application state.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void fetchSettingsFile(quint16 version);
    // Every request of a cycle carries the cycle's number; a reply of an earlier cycle
    // (one sent before a reconnection, say) must not drive the current one.
    QVariantMap cycleCookie() const;
    bool isCurrentCycle(const QVariant& cookie, const char* reply) const;
    void mergeAndUpload(const QJsonObject& file);
    // Ends the cycle in flight when the connection goes: its answers are no longer awaited.
    void abandonCycle();
    // Marks again what an upload that did not arrive carried (its dirty flags).
    void markUnsent(const QVariantMap& upload);
    bool isAnyDirty() const;
    // A fresh random interval: about 10 s while active, about 45 s while inactive.
    void setPollInterval(bool active);
    // Another account logged in: its settings start as at the start of the client.
    void startAfresh();
    void writeLocalDone();
    void writeLocalThemeName();

    void readLocal();
    void notifyAndSync();
    void trimRecents();
    void migrateLocalArray(const QString& arrayName);

    QPointer<MainConnection> m_mainConnection;
    // The account the settings held belong to (MainConnection::account); empty before the
    // first log-in.
    QStringList m_account;
    Settings m_currentSettings;
    QString m_releaseKey;
    LaunchList m_pinnedLaunches;
    LaunchList m_recentLaunches;
    SyncState m_syncState = NoConnection;
    bool m_settingDirtyThemeName = false;
    bool m_settingDirtyKeyMapper = false;
    bool m_settingDirtyRecents = false;
    bool m_downloadedOnce = false;
    quint16 m_fileVersion = 0;
    // The dirty flags the upload in flight carries; empty while none is.
    QVariantMap m_upload;
    quint32 m_cycle = 0;
    QTimer m_pollTimer;
    Qt::ApplicationState m_applicationState = Qt::ApplicationInactive;
};
