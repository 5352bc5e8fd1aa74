#pragma once

#include "PeerClassicApp.h"

#include <QByteArray>
#include <QList>

// The standalone server's classic-application demo, written as a script for a
// PeerClassicApp: a student screen with fields of several display modes and a ring menu
// with a drop-down level; its "Pages" command shows a two-page screen, "Popup" pushes the
// screen and frames a popup over it, and the program field's drop-down asks for a table
// lookup. The status line says what to do next; the tour starts again at its end.
namespace PeerClassicDemo {

enum Key : int
{
    PagesKey = 'P',
    BackKey = 'B',
    PopupKey = 'U',
    OkKey = 'K',
    QueryKey = 'Q',
};

enum Step : int
{
    MainScreen = 0,
    TwoPageScreen,
    MainAgain,
    PopupOverPushedScreen,
    LookupField,
    LookupShown,
};

QByteArray mainScreen();
QByteArray twoPageScreen();
QByteArray popupScreen();

QList<PeerClassicApp::Step> script();

// Runs the demo on app, from its handshake on.
void start(PeerClassicApp* app);

} // namespace PeerClassicDemo
