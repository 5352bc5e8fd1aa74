#pragma once

#include <QKeySequence>
#include <QObject>

class QKeyEvent;

// Translates between key events and the logical keys of classic applications (the
// protocol's key codes 2000 to 2023, 0 for none), following the user's Done key, which is
// read afresh from the settings on every translation.
class KeyMapper : public QObject
{
    Q_OBJECT
public:
    // The logical key of a key event, 0 when none. allowLeftRight: whether the Left and
    // Right arrows produce logical keys.
    static int keyToVuSpecial(QKeyEvent* event, bool allowLeftRight);
    // The key shown for a logical key; empty for codes outside 2000 to 2023 and for 2002.
    static QKeySequence vuSpecialToKeySequence(int code);
    static QKeySequence keyDone();

private:
    KeyMapper();
    static KeyMapper* instance();

    int p_keyToVuSpecial(QKeyEvent* event, bool allowLeftRight) const;
    QKeySequence p_vuSpecialToKeySequence(int code) const;
};
