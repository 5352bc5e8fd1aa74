#pragma once

#include "connection/MenuItem.h"

#include <QString>

// Menu trees built node by node, for the look-ups of the home page and its benchmark.
namespace vutest::menutrees {

// A node under parent (appended to it when there is one).
inline MenuItem* node(MenuItem* parent, const QString& title, const QString& path)
{
    auto* item = new MenuItem(parent);
    item->title = title;
    item->path = path;
    if (parent)
        parent->appendChild(item);
    return item;
}

// A menu a server may send: a chain of depth menus whose own keys are ownKeyLength
// characters long, with programs ("Program 0", ...) at its foot. Each program's launch
// key repeats the whole chain. Returns the root; *foot is the last menu of the chain.
inline MenuItem* deepChain(int depth, int ownKeyLength, int programs, MenuItem** foot)
{
    MenuItem* root = node(nullptr, QStringLiteral("Hostile"), QString());
    MenuItem* last = root;
    for (int level = 0; level < depth; ++level)
        last = node(last, QStringLiteral("Level %1").arg(level), QString(ownKeyLength, QLatin1Char('a' + level % 26)));
    for (int i = 0; i < programs; ++i)
        node(last, QStringLiteral("Program %1").arg(i), QStringLiteral("P/%1.opt").arg(i));
    *foot = last;
    return root;
}

} // namespace vutest::menutrees
