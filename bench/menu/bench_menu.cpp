// A menu of 1,000 to 100,000 entries (the most the client takes) on the client's road:
// from the bytes of the menu envelope, read by the menu session, to the home page's menu
// tree painted; then one search typed into the menu's search box, painted. Prints for each
// size the times and the resident memory the shown menu holds, and their growth against
// the size before:
//   QT_QPA_PLATFORM=offscreen bench_menu

#include "bench/support/Growth.h"
#include "bench/support/ProcessMemory.h"
#include "connection/MainConnection.h"
#include "menu.pb.h"
#include "connection/MenuItem.h"
#include "settings/SettingsManager.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vubench::statusKiB;

// Folders of 50 entries each, three levels deep below the top, as a college's menu grows:
// every entry but the last level's is a folder.
void fill(Menu::MenuData* node, const std::string& path, int depth, int& left)
{
    for (int i = 0; i < 50 && left > 0; ++i) {
        Menu::MenuData* child = node->add_menudata();
        --left;
        const std::string childPath = path + "/" + std::to_string(i);
        child->set_shortdesc((depth == 0       ? "Department "
                                  : depth == 1 ? "Office "
                                               : "Student record form ")
                             + std::to_string(i));
        child->set_longdesc("Opens " + childPath);
        if (depth < 2)
            fill(child, childPath, depth + 1, left);
        else
            child->set_menupath("RUN" + childPath);
    }
}

QByteArray menuBytes(int entries)
{
    Menu::Envelope envelope;
    Menu::MenuData* root = envelope.mutable_menudata();
    root->set_shortdesc("Main Menu");
    // The top entry counts too.
    int left = entries - 1;
    while (left > 0)
        fill(root, "", 0, left);
    const std::string bytes = envelope.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    vutest::TestEnvironment environment;
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    SettingsManager::instance()->setMainConnection(nullptr);

    vubench::Growth growth;
    for (int entries : { 100, 1000, 10000, 100000 }) {
        const QByteArray bytes = menuBytes(entries);
        MainConnection menu;
        SettingsManager::instance()->setMainConnection(nullptr);
        MenuItemModel model;
        QObject::connect(&menu, &MainConnection::menuReceived, &model, &MenuItemModel::setRootItem);
        auto page = std::make_unique<HomePageWidget>(&model, nullptr);
        page->resize(1200, 800);
        page->show();
        page->grab();
        vubench::resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        menu.processMessage(bytes.constData(), bytes.size());
        page->grab();
        const double ms = clock.nsecsElapsed() / 1e6;
        const double heldKiB = statusKiB("VmRSS:") - before;
        if (model.rowCount() == 0) {
            std::fprintf(stderr, "the menu of %d entries was not taken\n", entries);
            return 1;
        }

        auto* search = page->findChild<QLineEdit*>(QStringLiteral("navSearch"));
        clock.restart();
        search->setText(QStringLiteral("record form 4"));
        page->grab();
        const double searchMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        search->clear();
        page->grab();
        const double clearMs = clock.nsecsElapsed() / 1e6;
        if (entries == 100)
            continue; // the warm-up
        std::printf("%7d entries: shown in %8.1f ms (%5.2f us each), held +%6.1f MB (%5.0f bytes each); a search "
                    "%7.1f ms, cleared %7.1f ms",
                    entries, ms, ms * 1000 / entries, heldKiB / 1024, heldKiB * 1024 / entries, searchMs, clearMs);
        growth.endLine(entries, ms, heldKiB);
    }
    return 0;
}
