#pragma once

#include <QString>

class QWidget;

// The server's protocols carry Latin-1 text only; these tell the user why something typed
// or chosen cannot be sent.

// Why a name or text the user chose cannot go to the server, naming each character of it
// that Latin-1 cannot hold ("The server takes Latin-1 characters only: 'Ж', '€' cannot be
// sent."). Empty when all of it can be written in Latin-1.
QString latin1Refusal(const QString& text);
// Why a password cannot go to the server, naming none of its characters: the message may
// be read over the user's shoulder, and a character named is one less to guess. Empty when
// all of it can be written in Latin-1.
QString latin1PasswordRefusal(const QString& password);
// Shows that something the user typed cannot go to the server: a warning box over parent,
// modal to its window but not waited for, deleted when closed. text names what was
// refused and is shown as plain text; the explanation names the characters of refused
// that Latin-1 lacks.
void showLatin1Refusal(QWidget* parent, const QString& text, const QString& refused);
// For a password change: when the current or the new password cannot go to the server,
// shows so as showLatin1Refusal does, naming none of the password's characters, and
// answers true; answers false when both can go.
bool refusePasswordChange(QWidget* parent, const QString& currentPassword, const QString& newPassword);
