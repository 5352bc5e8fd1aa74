#pragma once

#include "peer/PeerMenuTree.h"

#include <QStringList>

class PeerDemoLauncher;
class PeerMenuServer;

// What the standalone scripted server offers a user who logs in besides its demo
// applications: a menu three levels deep and the user's scheduled processes. Tests set a
// scripted menu server up the same way to try what a person would try by hand.
namespace PeerDemoMenu {

// The menu entry whose launch opens a web page inside the client.
inline const QString WebDemoPath = QStringLiteral("WEB/PORTAL.opt");
// The entries of the demo applications, one of each kind.
inline const QString ClassicDemoPath = QStringLiteral("demos/student.opt");
inline const QString TerminalDemoPath = QStringLiteral("demos/terminal.opt");
inline const QString DictionaryDemoPath = QStringLiteral("demos/dictionary.opt");

QList<PeerMenuEntry> entries();
// The access codes of the locked menus, one line each, outermost first, as the server
// prints them at start.
QStringList accessCodeLines();
// Gives the menu server the whole menu, the top-level entries of demos (the demo
// launcher's menu) first, and the scheduled processes.
void setUp(PeerMenuServer& menu, const Menu::MenuData& demos = Menu::MenuData());
// Gives the launcher the scripted application of each demo entry.
void addDemos(PeerDemoLauncher& launcher);

} // namespace PeerDemoMenu
