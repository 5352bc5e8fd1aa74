#pragma once

#include "peer/PeerMenuTree.h"

#include <QStringList>

class PeerMenuServer;

// What the standalone scripted server offers a user who logs in: its menu, three levels
// deep, and the user's scheduled processes. Tests set a scripted menu server up the same
// way to try what a person would try by hand.
namespace PeerDemoMenu {

// The menu entry that starts the classic demo application.
inline const QString ClassicDemoPath = QStringLiteral("DEMO/CLASSIC.opt");

QList<PeerMenuEntry> entries();
// The access codes of the locked menus, one line each, outermost first, as the server
// prints them at start.
QStringList accessCodeLines();
void setUp(PeerMenuServer& menu);

} // namespace PeerDemoMenu
