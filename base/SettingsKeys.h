#pragma once

#include <QLatin1Char>
#include <QLatin1String>
#include <QString>

#include <cstddef>

// The names under which the client keeps its local settings (QSettings, the user's store
// unless said otherwise). Files written by earlier versions hold these texts: a name here
// never changes. A key of a group is written inside that group (beginGroup).
namespace SettingsKeys {

template<std::size_t N> constexpr QLatin1String name(const char (&text)[N])
{
    return QLatin1String(text, int(N - 1));
}

// The user's settings ("settings" group).
constexpr QLatin1String SettingsGroup = name("settings");
constexpr QLatin1String ThemeName = name("themeName");
constexpr QLatin1String FontScale = name("fontScale");
constexpr QLatin1String UseExternalTextViewer = name("useExternalTextViewer");
constexpr QLatin1String ExternalTextViewerPath = name("extTextViewerPath");
constexpr QLatin1String ExternalTextViewerArgs = name("extTextViewerArgs");

// The key that ends a form ("KeyMapper" group).
constexpr QLatin1String KeyMapperGroup = name("KeyMapper");
constexpr QLatin1String Done = name("done");

// The folders a save or download and an upload last went to.
constexpr QLatin1String DownloadLocation = name("downloadLocation");
constexpr QLatin1String UploadLocation = name("uploadLocation");

// Windows: their groups, and the keys inside them.
constexpr QLatin1String MainWindowGroup = name("MainWindow");
constexpr QLatin1String FileBrowserGroup = name("FileBrowser");
constexpr QLatin1String FileViewerGroup = name("FileViewer");
constexpr QLatin1String HomePageGroup = name("HomePage");
constexpr QLatin1String Geometry = name("geometry");
constexpr QLatin1String WindowState = name("windowState");
constexpr QLatin1String SortColumn = name("sortColumn");
constexpr QLatin1String SortDirection = name("sortDirection");
constexpr QLatin1String FontPointSize = name("fontPointSize");
constexpr QLatin1String SplitterState = name("splitterState");

// The values last given to a dictionary editor's test query, by name.
constexpr QLatin1String DictEditTestDataGroup = name("dicteditTestData");

// The log-in: the release last chosen per host ("defaultReleases" group), the host group
// and the user name last used.
constexpr QLatin1String DefaultReleasesGroup = name("defaultReleases");
constexpr QLatin1String LastHostGroup = name("lastHostGroup");
constexpr QLatin1String Username = name("username");

// Launch lists of earlier versions, read once and removed: "recentsStyle2" in the "recents"
// group marks per-release arrays inside that group, else there is one "recentLaunches"
// array; each item has a path and a time.
constexpr QLatin1String RecentsGroup = name("recents");
constexpr QLatin1String RecentsStyle2 = name("recentsStyle2");
constexpr QLatin1String RecentLaunchesArray = name("recentLaunches");
constexpr QLatin1String LaunchPath = name("path");
constexpr QLatin1String LaunchTime = name("time");

// The installation's identifier (in the system's store) and the user's.
constexpr QLatin1String SystemId = name("systemID");
constexpr QLatin1String UserId = name("userID");

// A key inside a group, as one path ("group/key").
inline QString inGroup(QLatin1String group, QLatin1String key)
{
    return QString(group) + QLatin1Char('/') + key;
}

} // namespace SettingsKeys
