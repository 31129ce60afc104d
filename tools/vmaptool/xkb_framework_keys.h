#pragma once
// The framework key code and the character that a keysym stands for, the way
// the built-in keymap gives them: keysyms of function, editing, navigation,
// lock, modifier, media and dead keys have a framework code and no character;
// any other keysym types its character, and its key code is the character in
// upper case. The converter writes these codes and compare expects them.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>

struct FrameworkKey {
    uint32_t key;        // framework key code, Vt::Key_unknown when the keysym has none
    uint32_t character;  // UTF-32, 0 for none
};

// The framework code of a keysym that types no character (F keys, dead keys,
// the table's keys); none for any other keysym.
std::optional<uint32_t> namedFrameworkKey(xkb_keysym_t keysym);

FrameworkKey frameworkKeyOf(xkb_keysym_t keysym);

// Whether the keysym belongs to a modifier or lock key (Shift_L, ISO_Level3_Shift, Caps_Lock…).
bool isModifierKeysym(xkb_keysym_t keysym);
