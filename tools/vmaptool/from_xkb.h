#pragma once
// The converter from an XKB layout to keymap tables.
//
// libxkbcommon compiles the layout from the system's XKB data (never from
// XKB_DEFAULT_* in the environment); the converter asks its state what each key
// types under Shift, AltGr, Control, Alt and Caps Lock, and on the keypad with
// Num Lock on and off, and writes records that make our translation type the
// same, as far as the records can express it. What they cannot express is
// counted, with an example, in limits.

#include <optional>
#include <string>
#include <vector>

#include "vkeymap.h"
#include "vkeymapfile.h"
#include "xkb_system.h"

struct ConvertedKeymap {
    // By key code, then modifiers, like the built-in table; with layout groups
    // (--layout us,ru), the records of the first group, then of the second...
    std::vector<VKeymap::KeymapEntry> keymap;
    std::vector<VKeymap::ComposeEntry> composeTable;  // dead keys first, then the compose key's sequences
    // One line per kind of thing the records cannot express: "count × what (e.g. KEY_X)".
    std::vector<std::string> limits;
    // More than one layout: each group's name and record count (none for one layout), the
    // group LED (-1 for none) and the keys that switch groups.
    std::vector<VKeymapFileGroup> groups;
    int32_t groupLed = -1;
    std::vector<uint16_t> switchKeys;
    // The layout has dead keys (or a compose key) and no compose table was
    // found for them: they compose nothing, and the keymap is not the layout's.
    bool composeTableMissing = false;
};

// Compiles the layout and converts it. On failure, and where the options
// switch groups in a way that records cannot express (each way then named in
// a line of its own), says why on stderr and gives nothing.
std::optional<ConvertedKeymap> convertXkbLayout(const XkbLayoutNames &names);

// The name of each layout of names as a keymap name reads it ("us",
// "ru-phonetic"), in order.
std::vector<std::string> layoutNames(const XkbLayoutNames &names);

// One line: the record counts and what could not be expressed.
std::string conversionSummary(const ConvertedKeymap &converted);
