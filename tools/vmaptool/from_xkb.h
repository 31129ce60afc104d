#pragma once
// The converter from an XKB layout to keymap tables.
//
// libxkbcommon compiles the layout from the system's XKB data (never from
// XKB_DEFAULT_* in the environment); the converter asks its state what each key
// types under Shift, AltGr and Caps Lock and writes records that make our
// translation type the same, as far as the records can express it. What they
// cannot express is counted, with an example, in limits.

#include <optional>
#include <string>
#include <vector>

#include "vkeymap.h"
#include "xkb_system.h"

struct ConvertedKeymap {
    std::vector<VKeymap::KeymapEntry> keymap;        // by key code, then modifiers, like the built-in table
    std::vector<VKeymap::ComposeEntry> composeTable;  // dead keys first, then the compose key's sequences
    // One line per kind of thing the records cannot express: "count × what (e.g. KEY_X)".
    std::vector<std::string> limits;
};

// Compiles the layout and converts it. On failure says why on stderr, once, and gives nothing.
std::optional<ConvertedKeymap> convertXkbLayout(const XkbLayoutNames &names);

// One line: the record counts and what could not be expressed.
std::string conversionSummary(const ConvertedKeymap &converted);
