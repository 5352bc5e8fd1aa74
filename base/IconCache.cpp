/*
 * Keeps recoloured copies of SVG icons in a folder and makes again only those that are out of
 * date. update compares each icon with the manifest of the last run, read by readManifest, and
 * checks the cached file itself as well; it then writes a new manifest if anything differs.
 */
#include "base/IconCache.h"

#include "base/UiHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace {

struct Made
{
    // Digest of the SVG source and its colour; a change to either makes the icon anew.
    QByteArray from;
    // Digest of the recoloured icon, to tell whether the file on disk still holds it.
    QByteArray written;
};

QByteArray digest(const QByteArray& bytes)
{
    // Hex holds no space or newline, which the manifest uses as separators.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The manifest's lines: cache name, digest of the inputs, digest of the file.
QHash<QString, Made> readManifest(const QString& path)
{
    QHash<QString, Made> made;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return made;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Other lines, such as the empty one after the last newline, are skipped; an icon without
        // an entry is made again.
        if (parts.size() == 3)
            made.insert(QString::fromUtf8(parts.at(0)), { parts.at(1), parts.at(2) });
    }
    return made;
}

} // namespace

const QString IconCache::ManifestName = QStringLiteral(".manifest");

IconCache::IconCache(const QDir& folder)
    : m_folder(folder)
{
}

QString IconCache::folderName(const QJsonObject& groups, const QVariantMap& colours)
{
    QByteArray names;
    // QJsonObject iterates in key order, so the same groups and colours give the same name.
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group)
        names += group.key().toUtf8() + ' ' + colours.value(group.key()).toString().toUtf8() + '\n';
    return QString::fromLatin1(digest(names).left(16));
}

void IconCache::update(const QJsonObject& groups, const QVariantMap& colours)
{
    const QString manifestPath = m_folder.filePath(ManifestName);
    const QHash<QString, Made> before = readManifest(manifestPath);
    QByteArray manifest;
    int icons = 0;
    bool changed = false;
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        const QString colour = colours.value(group.key()).toString();
        const QJsonObject entries = group.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            const QString source = entry.value().toString();
            QFile sourceFile(source);
            if (!sourceFile.open(QIODevice::ReadOnly))
                qFatal("Could not read icon file '%s'", qPrintable(source));
            const QByteArray svg = sourceFile.readAll();
            const QByteArray from = digest(svg + '\n' + colour.toUtf8());
            const QString path = m_folder.filePath(entry.key());
            Made made = before.value(entry.key());
            // An icon not in the manifest has an empty from, which equals no digest.
            bool current = made.from == from;
            if (current) {
                QFile cached(path);
                current = cached.open(QIODevice::ReadOnly) && digest(cached.readAll()) == made.written;
            }
            if (!current) {
                const QByteArray icon = colorizeSvg(svg, colour);
                QFile cacheFile(path);
                if (!cacheFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    qFatal("Could not open file '%s' for writing", qPrintable(entry.key()));
                cacheFile.write(icon);
                // The digest is of the bytes meant for the file, so a write cut short shows as a
                // mismatch on the next run.
                made = { from, digest(icon) };
                changed = true;
            }
            manifest += entry.key().toUtf8() + ' ' + made.from + ' ' + made.written + '\n';
            ++icons;
        }
    }
    // The count catches icons that were dropped: 12 in the manifest and 11 in groups rewrites the
    // list though no icon was made.
    if (!changed && before.size() == icons)
        return;
    // Written whole or not at all: a list that lies about the files would keep a wrong icon.
    QSaveFile file(manifestPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(manifest);
        file.commit();
    }
}
