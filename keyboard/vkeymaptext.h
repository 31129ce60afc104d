#pragma once
// The text form of a keymap file: one record per line, so that a layout can be
// dumped, edited and compiled again. Formatting tables and parsing the text
// gives back the same records in the same order.
//
//   key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL
//   compose FIRST SECOND RESULT
//
// KEYCODE is a Linux key name (KEY_A, BTN_LEFT) or a number; KEY and SPECIAL
// are numbers (decimal, or hex after 0x). Characters are a quoted character
// ('a', 'é': one character of the Basic Multilingual Plane in UTF-8, '\'' and
// '\\' for a quote and a backslash), U+XXXX or "none". MODIFIERS and FLAGS are
// "none" or names joined by '+' (flag bits without a name as hex). Text from a
// '#' outside quotes to the end of a line is a comment.
//
// The writer names every key code the kernel's headers name, and quotes every
// character that shows as itself; controls, spaces other than U+0020,
// invisible formatting characters, combining marks, surrogates and private-use
// characters stay U+XXXX (vkeymaptext_characters.h).
//
// The library vesk_keymaptext, for tools: the plugin module reads keymap files only.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vkeymap.h"

// The two tables of a keymap, records in table order.
struct VKeymapTables {
    std::vector<VKeymap::KeymapEntry> keymap;
    std::vector<VKeymap::ComposeEntry> composeTable;
};

// Why a text was refused, and where.
struct VKeymapTextError {
    size_t line = 0;  // 1 for the first line; 0 when the text as a whole is at fault
    std::string reason;

    // "SOURCE:LINE: reason", or "SOURCE: reason" for the text as a whole.
    std::string message(std::string_view source) const;
};

// The whole text of the tables: a first line with the record counts, a legend
// of the format, then a line for every keymap record and every compose record,
// with a comment for people where a field does not say it all (a character
// written as a number, what a special code does).
std::string formatKeymapText(std::span<const VKeymap::KeymapEntry> keymap,
                             std::span<const VKeymap::ComposeEntry> composeTable);

// Parses a whole text. The first bad line refuses it, and so does a text
// without key records; error is untouched on success.
std::optional<VKeymapTables> parseKeymapText(std::string_view text, VKeymapTextError &error);
