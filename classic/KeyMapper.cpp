#include "classic/KeyMapper.h"

#include "base/UiHelpers.h"
#include "settings/SettingsManager.h"

#include <QKeyEvent>

namespace {

// Logical keys of the screen protocol.
enum : int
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

// Special keys embedded in server texts are named by this mapping from the start.
const SpecialKeyTranslator g_translatorBefore = setSpecialKeyTranslator(&KeyMapper::vuSpecialToKeySequence);

} // namespace

KeyMapper::KeyMapper() = default;

KeyMapper* KeyMapper::instance()
{
    static KeyMapper* instance_ = nullptr;
    if (!instance_)
        instance_ = new KeyMapper();
    return instance_;
}

QKeySequence KeyMapper::keyDone()
{
    return SettingsManager::currentSettings().done;
}

int KeyMapper::keyToVuSpecial(QKeyEvent* event, bool allowLeftRight)
{
    return instance()->p_keyToVuSpecial(event, allowLeftRight);
}

QKeySequence KeyMapper::vuSpecialToKeySequence(int code)
{
    return instance()->p_vuSpecialToKeySequence(code);
}

int KeyMapper::p_keyToVuSpecial(QKeyEvent* event, bool allowLeftRight) const
{
    if (!event)
        return KeyNone;
    // The Done key is tested first: whatever key the user chose loses its own meaning.
    const QKeySequence pressed(event->key() | int(event->modifiers()));
    if (pressed == keyDone())
        return KeyDone;

    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        return KeyAbort;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    case Qt::Key_Backtab:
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

QKeySequence KeyMapper::p_vuSpecialToKeySequence(int code) const
{
    switch (code) {
    case KeyAbort:
        return QKeySequence(Qt::Key_Escape);
    case KeyDone:
        return keyDone();
    case KeyTable:
        return QKeySequence(Qt::Key_F6);
    case KeyEnter:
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
        return QKeySequence(Qt::Key_Space);
    default:
        return QKeySequence();
    }
}
