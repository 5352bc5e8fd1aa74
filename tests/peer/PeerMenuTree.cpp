/*
 * Turns a flat table of entries into a nested menu message in one pass, keeping the open branch as
 * a chain of pointers into the tree so that each entry finds its parent by level.
 */
#include "peer/PeerMenuTree.h"

#include <QCryptographicHash>
#include <QVector>

QString PeerMenuTree::accessHash(const QString& code, const QString& salt)
{
    const QByteArray digest = QCryptographicHash::hash(salt.toUtf8() + code.toUtf8(), QCryptographicHash::Sha256);
    return salt + QString::fromLatin1(digest.toHex());
}

Menu::MenuData PeerMenuTree::build(const QString& rootTitle, const QList<PeerMenuEntry>& entries)
{
    Menu::MenuData root;
    root.set_shortdesc(rootTitle.toStdString());
    // The open chain of menus: chain[n] is the latest entry of level n.
    QVector<Menu::MenuData*> chain { &root };
    for (const PeerMenuEntry& entry : entries) {
        // Right after a level 1 entry, level 3 asks for index 2 but is bounded to 1, so it goes
        // under that entry; level 0 or less goes under the root.
        const int parentLevel = qBound(0, entry.level - 1, chain.size() - 1);
        Menu::MenuData* node = chain.at(parentLevel)->add_menudata();
        node->set_shortdesc(entry.title.toLatin1().toStdString());
        node->set_menupath(entry.path.toLatin1().toStdString());
        if (!entry.accessCode.isEmpty())
            node->set_password(accessHash(entry.accessCode).toLatin1().toStdString());
        chain.resize(parentLevel + 1);
        chain.append(node);
    }
    return root;
}
