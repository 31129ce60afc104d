#include "keypad_records.h"

#include <linux/input-event-codes.h>

#include "vkeytranslator.h"
#include "vnamespace.h"
#include "xkb_framework_keys.h"

bool onKeypad(uint16_t keycode)
{
    switch (keycode) {
    case KEY_KPASTERISK:
    case KEY_KPENTER:
    case KEY_KPSLASH:
    case KEY_KPEQUAL:
    case KEY_KPPLUSMINUS:
    case KEY_KPCOMMA:
    case KEY_KPJPCOMMA:
    case KEY_KPLEFTPAREN:
    case KEY_KPRIGHTPAREN: return true;
    default: return keycode >= KEY_KP7 && keycode <= KEY_KPDOT;
    }
}

namespace {

// Whether the keysym posts the navigation key that the translator gives the key code.
bool isNavigationOf(uint16_t keycode, xkb_keysym_t keysym)
{
    const uint32_t navigation = VKeyTranslator::keypadNavigationKey(keycode);
    const FrameworkKey key = frameworkKeyOf(keysym);
    return navigation != 0 && key.key == navigation && key.character == 0;
}

// The Keypad flag marks a key of the keypad; on a key the translator
// navigates with, it makes Num Lock off post the navigation key.
bool takesKeypadFlag(uint16_t keycode, xkb_keysym_t keysym)
{
    return VKeyTranslator::keypadNavigationKey(keycode) ? isNavigationOf(keycode, keysym) : isKeypadKeysym(keysym);
}

} // namespace

KeypadChoice keypadChoice(uint16_t keycode, const KeypadLevel &level)
{
    if (level.withNumLock == level.withoutNumLock)
        return {level.withNumLock, takesKeypadFlag(keycode, level.withNumLock), false};
    if (isNavigationOf(keycode, level.withoutNumLock))
        return {level.withNumLock, true, false};
    const xkb_keysym_t kept = level.levelWithNumLock < 4 ? level.withNumLock : level.withoutNumLock;
    return {kept, takesKeypadFlag(keycode, kept), true};
}
