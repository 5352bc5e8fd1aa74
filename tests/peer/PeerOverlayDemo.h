#pragma once

#include "PeerClassicApp.h"

#include <QList>

// The overlays of the classic demo: entries of an "Overlays" drop-down of the demo's ring
// menu open a question, a choice list, an identity display, a pause, an editable and a
// read-only note and a grid lookup; each answer is reported on the status line.
namespace PeerOverlayDemo {

enum Key : int
{
    OverlaysKey = 'V',
    QuestionKey = 'D',
    ChoiceKey = 'S',
    IdentityKey = 'I',
    PauseKey = 'W',
    NotesKey = 'E',
    ReadNotesKey = 'H',
    GridKey = 'G',
};

// The drop-down level and its entries, for the demo's main ring menu.
QList<Pb::ScreenMenu::MenuItem> menuItems();
Pb::UIEnvelope questionEnvelope();
Pb::UIEnvelope choiceEnvelope();
Pb::UIEnvelope identityEnvelope();
Pb::UIEnvelope gridEnvelope();
Pb::UIEnvelope programLookupEnvelope();

// Answers the entries on app, whose ring menu holds menuItems() from the place firstIndex
// on.
void attach(PeerClassicApp* app, int firstIndex);

} // namespace PeerOverlayDemo
