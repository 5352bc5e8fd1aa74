/*
 * A static front for translating between key events and logical keys: the public calls go through
 * one shared instance, which adds the current Done key and leaves the mapping itself to KeyNames.
 * Initialising this unit also registers the reverse mapping as the translator for special keys.
 */
#include "classic/KeyMapper.h"

#include "base/KeyNames.h"
#include "base/UiHelpers.h"
#include "settings/SettingsManager.h"

namespace {

// Special keys embedded in server texts are named by this mapping from the start.
const SpecialKeyTranslator g_translatorBefore = setSpecialKeyTranslator(&KeyMapper::vuSpecialToKeySequence);

} // namespace

KeyMapper::KeyMapper() = default;

KeyMapper* KeyMapper::instance()
{
    static KeyMapper* instance_ = nullptr;
    // Made on first use, without a parent, and kept for the rest of the process.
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
    return KeyNames::logicalKey(event, allowLeftRight, keyDone());
}

QKeySequence KeyMapper::p_vuSpecialToKeySequence(int code) const
{
    return KeyNames::keyOf(code, keyDone());
}
