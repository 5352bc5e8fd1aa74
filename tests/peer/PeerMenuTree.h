#pragma once

#include "menu.pb.h"

#include <QList>
#include <QString>

// Menu trees as the menu server sends them, written as a table of entries: each entry
// names its level below the root (1 for a top-level entry), and an entry belongs to the
// nearest entry above it of the level one less. An entry with an access code carries
// the code's salted hash, as the server delivers it.
struct PeerMenuEntry
{
    int level;
    QString title;
    QString path;
    QString accessCode = QString();
};

namespace PeerMenuTree {

// The server's form of an access code: the 8-character salt, then the lower-case
// hexadecimal SHA-256 of the salt's and the code's UTF-8 bytes.
QString accessHash(const QString& code, const QString& salt = QStringLiteral("k3Fq8zLw"));

// The root (its caption is rootTitle) with the entries below it. An entry whose level
// skips one is placed under the deepest entry above it.
Menu::MenuData build(const QString& rootTitle, const QList<PeerMenuEntry>& entries);

} // namespace PeerMenuTree
