#pragma once

#include "peer/PeerMenuTree.h"

#include <QStringList>

class PeerDemoLauncher;
class PeerMenuServer;

// What the standalone scripted server offers a user who logs in: its menu, three levels
// deep, and the user's scheduled processes. Tests set a scripted menu server up the same
// way to try what a person would try by hand.
namespace PeerDemoMenu {

// The menu entries that start the demo applications, one of each kind.
inline const QString ClassicDemoPath = QStringLiteral("demos/student.opt");
inline const QString TerminalDemoPath = QStringLiteral("demos/terminal.opt");
inline const QString DictionaryDemoPath = QStringLiteral("demos/dictionary.opt");

QList<PeerMenuEntry> entries();
// The access codes of the locked menus, one line each, outermost first, as the server
// prints them at start.
QStringList accessCodeLines();
void setUp(PeerMenuServer& menu);
// Gives the launcher the scripted application of each demo entry. The launcher sets a menu
// of its own: setUp afterwards puts the full one back.
void addDemos(PeerDemoLauncher& launcher);

} // namespace PeerDemoMenu
