#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QKeyEvent;

// The names of keys shared by every folder that shows, reads or edits keys: the logical keys
// of classic applications (the screen protocol's key codes 2000 to 2023, 0 for none), the
// keys of the keyboard that stand for them, the keys the user may choose as the Done key,
// and the one rule that turns a key press into the key sequence shortcuts are matched
// against. The Done key in force is the caller's to pass: it lives in the user's settings.
namespace KeyNames {

enum LogicalKey : int
{
    KeyNone = 0,
    KeyAbort = 2000,
    KeyDone = 2001,
    KeyTable = 2003,
    KeyEnter = 2004,
    KeyUp = 2005,
    KeyDown = 2006,
    KeyLeft = 2007,
    KeyRight = 2008,
    KeyPageUp = 2009,
    KeyPageDown = 2010,
    KeyForward = 2011,
    KeyPrevious = 2012,
    KeyAddLine = 2013,
    KeyDeleteLine = 2014,
    KeyG = 2015,
    KeyN = 2016,
    KeyU = 2017,
    KeyV = 2018,
    KeyY = 2019,
    KeyHelp = 2020,
    KeyClearScreen = 2021,
    KeyFieldHelp = 2022,
    KeyEditBlob = 2023,
};

// A key press as a key sequence: its key with the modifiers held.
QKeySequence sequenceOf(const QKeyEvent* event);

// True for the code of a character (as opposed to a logical key or none).
bool isCharacterCode(int code);

// The text with the first occurrence (case ignored) of the character key's character
// wrapped in before and after: "&" alone marks it as the mnemonic of a button or menu
// entry. The text unchanged when code is no character or its character does not occur.
QString markCharacter(const QString& text, int code, const QString& before = QStringLiteral("&"),
                      const QString& after = QString());

// The shortcuts of a character key (a letter as its upper-case code): the character alone
// and with Shift, so that Caps Lock or Shift does not hide it.
QList<QKeySequence> characterShortcuts(int code);

// The logical key of a key press, KeyNone when none. The Done key is tested first: whatever
// key the user chose loses its own meaning. allowLeftRight: whether the Left and Right arrows
// produce logical keys.
int logicalKey(const QKeyEvent* event, bool allowLeftRight, const QKeySequence& done);

// The one key shown for a logical key; empty for codes outside 2000 to 2023 and for 2002.
QKeySequence keyOf(int code, const QKeySequence& done);

// The keys the user may choose as the Done key.
QList<QKeySequence> doneKeyChoices();

} // namespace KeyNames
