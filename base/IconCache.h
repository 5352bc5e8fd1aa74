#pragma once

#include <QDir>
#include <QJsonObject>
#include <QVariantMap>

// The recoloured icons in the icon cache folder. An icon is written only when its file is
// missing or was changed on disk, or when its source or its colour is not the one it was made
// from: a list beside the icons (".manifest") says, for each, a digest of what it was made
// from and one of what was written.
class IconCache
{
public:
    explicit IconCache(const QDir& folder);

    // Makes every icon of the groups, each in its group's colour. groups maps a colour
    // variable's name to an object that maps cache names to source paths; colours maps
    // variable names to colours. A source that cannot be read or a file that cannot be
    // written ends the program, as the icons are part of the look.
    void update(const QJsonObject& groups, const QVariantMap& colours);

    // The name of the folder, below the icon cache, that holds the icons of these colours.
    // Every client of the user shares the cache, each perhaps in another theme: a folder
    // per set of colours keeps one client from rewriting the icons another one shows.
    static QString folderName(const QJsonObject& groups, const QVariantMap& colours);

    static const QString ManifestName;

private:
    QDir m_folder;
};
