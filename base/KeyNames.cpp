/*
 * Translates between key presses, logical key codes and the key sequences shown for them.
 * logicalKey goes from a press to a code and keyOf from a code back to one key; several keys may
 * give the same code, so the way back picks one of them. Nothing is stored here: both take the
 * Done key as an argument, and callers need to pass the same one for the two to agree.
 */
#include "base/KeyNames.h"

#include <QKeyEvent>

namespace KeyNames {

QKeySequence sequenceOf(const QKeyEvent* event)
{
    return QKeySequence(event->key() | int(event->modifiers()));
}

bool isCharacterCode(int code)
{
    return code > 0 && code <= 0xFFFF;
}

QString markCharacter(const QString& text, int code, const QString& before, const QString& after)
{
    if (!isCharacterCode(code))
        return text;
    // The check above keeps code within the 16 bits of one QChar.
    const int at = text.indexOf(QChar(code), 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString marked = text;
    // The later insertion goes first, so that at still points to the character for the second one.
    // With "Save", code 65, "[" and "]", at is 1: "Sa]ve", then "S[a]ve".
    marked.insert(at + 1, after);
    marked.insert(at, before);
    return marked;
}

QList<QKeySequence> characterShortcuts(int code)
{
    return { QKeySequence(code), QKeySequence(code | int(Qt::SHIFT)) };
}

int logicalKey(const QKeyEvent* event, bool allowLeftRight, const QKeySequence& done)
{
    if (!event)
        return KeyNone;
    // The match includes the modifiers: with F1 as the Done key, Shift+F1 is not Done.
    if (sequenceOf(event) == done)
        return KeyDone;

    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // These keys mostly count whatever modifiers are held, so Ctrl+F3 is still KeyForward.
    switch (event->key()) {
    case Qt::Key_Escape:
        return KeyAbort;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Backtab. It moves left even when allowLeftRight is false, which
        // holds back the arrows only.
        return KeyLeft;
    case Qt::Key_Left:
        return allowLeftRight ? KeyLeft : KeyNone;
    case Qt::Key_Right:
        return allowLeftRight ? KeyRight : KeyNone;
    case Qt::Key_Up:
        return KeyUp;
    case Qt::Key_Down:
        return KeyDown;
    case Qt::Key_PageUp:
        return KeyPageUp;
    case Qt::Key_PageDown:
        return KeyPageDown;
    case Qt::Key_F3:
        return KeyForward;
    case Qt::Key_F5:
        return KeyFieldHelp;
    case Qt::Key_F6:
        return KeyTable;
    case Qt::Key_Delete:
        return event->modifiers().testFlag(Qt::ShiftModifier) ? KeyClearScreen : KeyNone;
    default:
        break;
    }
    if (!control)
        return KeyNone;
    // Reached only with Control held, so plain letters give KeyNone. Other modifiers are not
    // looked at: Ctrl+Shift+P is KeyPrevious too.
    switch (event->key()) {
    case Qt::Key_B:
        return KeyPageUp;
    case Qt::Key_E:
        return KeyDeleteLine;
    case Qt::Key_F:
        return KeyPageDown;
    case Qt::Key_G:
        return KeyG;
    case Qt::Key_N:
        return KeyN;
    case Qt::Key_O:
        return KeyAddLine;
    case Qt::Key_P:
        return KeyPrevious;
    case Qt::Key_T:
        return KeyTable;
    case Qt::Key_U:
        return KeyU;
    case Qt::Key_V:
        return KeyV;
    case Qt::Key_W:
        return KeyHelp;
    case Qt::Key_Y:
        return KeyY;
    default:
        return KeyNone;
    }
}

QKeySequence keyOf(int code, const QKeySequence& done)
{
    switch (code) {
    case KeyAbort:
        return QKeySequence(Qt::Key_Escape);
    case KeyDone:
        return done;
    case KeyTable:
        return QKeySequence(Qt::Key_F6);
    case KeyEnter:
        // Tab and Return give this code as well; Enter stands for all three.
        return QKeySequence(Qt::Key_Enter);
    case KeyUp:
        return QKeySequence(Qt::Key_Up);
    case KeyDown:
        return QKeySequence(Qt::Key_Down);
    case KeyLeft:
        return QKeySequence(Qt::Key_Left);
    case KeyRight:
        return QKeySequence(Qt::Key_Right);
    case KeyPageUp:
        return QKeySequence(Qt::Key_PageUp);
    case KeyPageDown:
        return QKeySequence(Qt::Key_PageDown);
    case KeyForward:
        return QKeySequence(Qt::Key_F3);
    case KeyPrevious:
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    case KeyAddLine:
        return QKeySequence(Qt::CTRL | Qt::Key_O);
    case KeyDeleteLine:
        return QKeySequence(Qt::CTRL | Qt::Key_E);
    case KeyG:
        return QKeySequence(Qt::CTRL | Qt::Key_G);
    case KeyN:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case KeyU:
        return QKeySequence(Qt::CTRL | Qt::Key_U);
    case KeyV:
        return QKeySequence(Qt::CTRL | Qt::Key_V);
    case KeyY:
        return QKeySequence(Qt::CTRL | Qt::Key_Y);
    case KeyHelp:
        return QKeySequence(Qt::CTRL | Qt::Key_W);
    case KeyClearScreen:
        return QKeySequence(Qt::SHIFT | Qt::Key_Delete);
    case KeyFieldHelp:
        return QKeySequence(Qt::Key_F5);
    case KeyEditBlob:
        // This code exists in this direction only: logicalKey has no case for Space.
        return QKeySequence(Qt::Key_Space);
    default:
        return QKeySequence();
    }
}

QList<QKeySequence> doneKeyChoices()
{
    // Neither key has a case in logicalKey, so choosing one as Done takes no other meaning away.
    return { QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F9) };
}

} // namespace KeyNames
