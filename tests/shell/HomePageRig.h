#pragma once

// The main window's home page reached through a real log-in against the scripted hub and
// menu server, for the tests that drive its menu tree as a person would. A test class
// derives from it in place of RunnerRig.

#include "app/RunnerRig.h"

#include "peer/PeerDemoLauncher.h"
#include "peer/PeerDemoMenu.h"

#include "shell/HomePageWidget.h"
#include "shell/MenuFilter.h"
#include "shell/MenuItemModel.h"

#include <QTreeView>

class HomePageRig : public RunnerRig
{
protected:
    static constexpr int LaunchItemField = 2009;

    // The standalone server's menu, with its demos behind their entries, and one release.
    void serveDemos()
    {
        m_menu->setReleases({ { "PROD", "Production" } });
        m_launcher = new PeerDemoLauncher(m_hub, m_menu);
        PeerDemoMenu::addDemos(*m_launcher);
        PeerDemoMenu::setUp(*m_menu, m_launcher->menu());
    }
    // After cleanupRig(), with the applications the demos started.
    void stopDemos()
    {
        delete m_launcher;
        m_launcher = nullptr;
    }

    // Logs in and returns the shown main window, or null when none came up; m_page is its
    // home page, with a tree that does not animate, so clicks go to rows as they stand.
    MainWindow* logInToHomePage()
    {
        startRunner();
        logIn();
        if (!waitForMainWindow())
            return nullptr;
        MainWindow* window = m_runner->mainWindow();
        // Within the test screen, where the flyouts are placed beside its buttons.
        window->setGeometry(QRect(QPoint(0, 0), window->minimumSize()));
        m_page = window->homePage();
        m_page->findChild<QTreeView*>("navTree")->setAnimated(false);
        return window;
    }

    // A click on the tree row of a menu path, in the given column.
    void clickInTree(const QString& path, int column = 0)
    {
        MenuItemModel* model = m_runner->mainWindow()->menuModel();
        const QModelIndex source
            = model->match(QModelIndex(), MenuItemModel::PathRole, path, 1, Qt::MatchExactly | Qt::MatchRecursive)
                  .value(0);
        const QModelIndex index = m_page->filter()->mapFromSource(source.siblingAtColumn(column));
        QVERIFY(index.isValid());
        auto* tree = m_page->findChild<QTreeView*>("navTree");
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    }

    // The menu paths the server was asked to launch, oldest first.
    QStringList launchedPaths() const
    {
        QStringList paths;
        for (const Menu::Envelope& envelope : m_menu->receivedWith(LaunchItemField))
            paths << QString::fromStdString(envelope.launchitem().menupath());
        return paths;
    }

    HomePageWidget* m_page = nullptr;
    PeerDemoLauncher* m_launcher = nullptr;
};
