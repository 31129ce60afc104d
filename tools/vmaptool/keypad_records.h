#pragma once
// What a keypad key's record types with Num Lock on and off.
//
// The translator types a record's own character and key with Num Lock on;
// with Num Lock off, a record with the Keypad flag on a keypad digit or
// decimal point posts the navigation key of its key code instead
// (VKeyTranslator::keypadNavigationKey), and any other record types its own.
// So one record types either the same thing with Num Lock on and off, or its
// own thing on and the navigation key off; a
// layout whose keypad types something else with Num Lock off (Shift inverting
// Num Lock, as fr bépo's keypad does; de neo's level-five lock) has levels
// that no record types both ways.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

// Whether the key code is one of the keypad's, whose keysyms may depend on Num Lock.
bool onKeypad(uint16_t keycode);

// Whether the keysym is one of XKB's keypad keysyms (KP_7, KP_Home, KP_Enter ...).
constexpr bool isKeypadKeysym(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9;
}

// What one combination of a keypad key gives in the layout, and the level
// (counted from 0) of the Num Lock one.
struct KeypadLevel {
    xkb_keysym_t withNumLock;
    xkb_keysym_t withoutNumLock;
    uint32_t levelWithNumLock;
};

// The keysym that the combination's record types and whether it takes the
// Keypad flag; inexpressible where no record types both of the layout's.
struct KeypadChoice {
    xkb_keysym_t keysym;
    bool keypadFlag;
    bool inexpressible;
};

// Where no record types both, the Num Lock level is kept, unless it lies
// above the fourth, which no other record reaches either (de neo).
KeypadChoice keypadChoice(uint16_t keycode, const KeypadLevel &level);
