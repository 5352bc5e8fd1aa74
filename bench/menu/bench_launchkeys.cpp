// Finds programs by launch key, as the home page does for its recent and pinned tables
// each time they are built (when the menu arrives and after every launch), on two menus:
// a large one of 99,000 programs under 99 menus, and a hostile one whose 800 programs sit
// at the foot of a chain of 60 menus with keys of 20,000 characters. Each look-up is made
// through the table the model makes when the menu arrives, and through a search of the
// tree (match(), which composes every node's key), in the same run; prints the times and
// their ratio, and the time the menu takes to arrive (the model reset with its table).

#include "connection/MenuItem.h"
#include "shell/MenuItemModel.h"
#include "support/MenuTrees.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

using vutest::menutrees::node;

// The keys of the programs looked up: the last ones depth first, the worst for a search.
struct BenchMenu
{
    MenuItem* root;
    QStringList keys;
};

BenchMenu largeMenu()
{
    MenuItem* root = node(nullptr, QStringLiteral("Campus Main Menu"), QString());
    MenuItem* last = nullptr;
    for (int m = 0; m < 99; ++m) {
        MenuItem* menu = node(root, QStringLiteral("Menu %1").arg(m), QStringLiteral("M%1").arg(m));
        for (int p = 0; p < 1000; ++p)
            last = node(menu, QStringLiteral("Program %1").arg(p), QStringLiteral("M%1/P%2.opt").arg(m).arg(p));
    }
    QStringList keys;
    for (int i = 0; i < 10; ++i)
        keys << last->parentItem()->child(999 - i)->launchKey();
    return { root, keys };
}

BenchMenu hostileMenu()
{
    MenuItem* foot = nullptr;
    MenuItem* root = vutest::menutrees::deepChain(60, 20000, 800, &foot);
    QStringList keys;
    for (int i = 0; i < 10; ++i)
        keys << foot->child(799 - i)->launchKey();
    return { root, keys };
}

qint64 timeIt(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed();
}

void run(const char* name, const BenchMenu& menu)
{
    MenuItemModel model;
    const qint64 arrival = timeIt([&] { model.setRootItem(menu.root); });
    int found = 0;
    const qint64 table = timeIt([&] {
        for (const QString& key : menu.keys)
            found += model.indexOfLaunchKey(key).isValid();
    });
    int searched = 0;
    const qint64 search = timeIt([&] {
        for (const QString& key : menu.keys)
            searched += !model
                             .match(QModelIndex(), MenuItemModel::LaunchKeyRole, key, 1,
                                    Qt::MatchExactly | Qt::MatchRecursive)
                             .isEmpty();
    });
    std::printf("%-8s menu arrives %9.1f ms | %d look-ups: table %10.3f ms, tree search %10.1f ms, ratio 1:%.0f%s\n",
                name, arrival / 1e6, int(menu.keys.size()), table / 1e6, search / 1e6,
                double(search) / double(qMax<qint64>(table, 1)), found == searched ? "" : "  (results differ!)");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    run("large", largeMenu());
    run("hostile", hostileMenu());
    return 0;
}
