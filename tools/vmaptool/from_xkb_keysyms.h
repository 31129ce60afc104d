#pragma once
// The framework key codes of the XKB keysyms that type no character: editing
// and navigation keys, modifiers and locks, function, media and dead keys. The
// codes are the ones the built-in keymap uses, so a converted layout posts the
// same keys as the built-in tables.

#include <cstdint>
#include <optional>

#include <xkbcommon/xkbcommon.h>

// The framework key code of keysym, if the table has it. F1 to F35 are a range.
std::optional<uint32_t> frameworkKeyOfKeysym(xkb_keysym_t keysym);
