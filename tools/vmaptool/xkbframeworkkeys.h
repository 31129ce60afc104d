#pragma once
// The framework key code and the character that a keysym stands for, the way
// the built-in keymap gives them: keysyms of function, editing, navigation,
// lock, modifier and media keys have a framework code and no character; any
// other keysym types its character, and its key code is the character in upper case.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

struct FrameworkKey {
    uint32_t key;        // framework key code, Vt::Key_unknown when the keysym has none
    uint32_t character;  // UTF-32, 0 for none
};

FrameworkKey frameworkKeyOf(xkb_keysym_t keysym);

// Whether the keysym belongs to a modifier or lock key (Shift_L, ISO_Level3_Shift, Caps_Lock…).
bool isModifierKeysym(xkb_keysym_t keysym);
