/*
 * Connects the entries of a demo menu with the scripted applications behind them. addDemo()
 * collects the entries and publishes the tree built by menu(). menuEnvelope() watches what the
 * client sends to the menu server and picks a path, which launch() turns into an application on a
 * new channel. The launch is put off to the next pass of the event loop, so that the menu server
 * can answer the request first.
 */
#include "PeerDemoLauncher.h"

#include "PeerHub.h"
#include "PeerMenuServer.h"

#include <QTimer>

namespace {

// Menu envelope fields the launcher listens for.
constexpr int kFile = 5;
constexpr int kMenuDataRequest = 2004;
constexpr int kLaunchItem = 2009;

} // namespace

PeerDemoLauncher::PeerDemoLauncher(PeerHub* hub, PeerMenuServer* menu, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_menu(menu)
{
    connect(menu, &PeerMenuServer::envelopeReceived, this, &PeerDemoLauncher::menuEnvelope);
}

void PeerDemoLauncher::addDemo(const QString& menuPath, const QString& title, Starter starter)
{
    // Entries appear in the menu in the order they were added. The whole tree is sent anew each
    // time, as it is built from the list.
    m_demos.append({ menuPath, title, std::move(starter) });
    if (m_menu)
        m_menu->setMenu(menu());
}

Menu::MenuData PeerDemoLauncher::menu() const
{
    Menu::MenuData root;
    root.set_shortdesc("Main Menu");
    Menu::MenuData* folder = root.add_menudata();
    folder->set_shortdesc("Demonstrations");
    folder->set_menupath("demos");
    for (const Demo& demo : m_demos) {
        Menu::MenuData* entry = folder->add_menudata();
        entry->set_shortdesc(demo.title.toLatin1().toStdString());
        entry->set_menupath(demo.menuPath.toLatin1().toStdString());
    }
    return root;
}

QObject* PeerDemoLauncher::launch(const QString& menuPath)
{
    // The hub is held in a QPointer, which turns null when the hub is destroyed; a launch still
    // waiting in the event loop then does nothing.
    if (!m_hub)
        return nullptr;
    for (const Demo& demo : qAsConst(m_demos)) {
        if (demo.menuPath != menuPath)
            continue;
        // A channel number is used up only when a path matches: the first demo started gets 100,
        // the next 101. If two entries share a path, the one added first is started.
        QObject* application = demo.starter(m_hub, m_nextChannel++, this);
        emit launched(menuPath, application);
        return application;
    }
    return nullptr;
}

void PeerDemoLauncher::menuEnvelope(int fieldNumber)
{
    if (!m_menu)
        return;
    QString path;
    if (fieldNumber == kLaunchItem) {
        const QList<Menu::Envelope> requests = m_menu->receivedWith(kLaunchItem);
        if (requests.isEmpty())
            return;
        // The server keeps earlier launch requests too, so the last one is the request just
        // received.
        path = QString::fromStdString(requests.last().launchitem().menupath());
    } else if (fieldNumber == kMenuDataRequest) {
        // Each menu request arms the automatic opening again, if an entry is set for it. The next
        // file envelope fires it and clears the flag, so later file traffic starts nothing.
        m_openPending = !m_openAfterLogin.isEmpty();
        return;
    } else if (fieldNumber == kFile && m_openPending) {
        // The client stores its port right after it took the menu in: the entry's title
        // is known to it by now.
        m_openPending = false;
        path = m_openAfterLogin;
    } else {
        return;
    }
    // After the menu server's own answer has left.
    QTimer::singleShot(0, this, [this, path] { launch(path); });
}
