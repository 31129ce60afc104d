#pragma once
// The text form of a keymap file: one record per line, so that a layout can be
// dumped, edited and compiled again. Formatting tables and parsing the text
// gives back the same records in the same order.
//
//   key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL
//   compose FIRST SECOND RESULT
//
// KEYCODE is decimal, KEY and SPECIAL are numbers (0x for hex), characters are
// U+XXXX or "none", MODIFIERS and FLAGS are "none" or names joined by '+'
// (flag bits without a name as hex). Text from '#' to the end of a line is a comment.
//
// The library vesk_keymaptext, for tools: the plugin module reads keymap files only.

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

// The whole text of the tables: a first line with the record counts, a legend
// of the format, then a line for every keymap record and every compose record,
// each with a comment for people (the characters, what a special code does).
std::string formatKeymapText(std::span<const VKeymap::KeymapEntry> keymap,
                             std::span<const VKeymap::ComposeEntry> composeTable);

// Parses a whole text. The first bad line refuses it, with "LINE: reason" in
// error, and so does a text without key records; error is untouched on success.
std::optional<VKeymapTables> parseKeymapText(std::string_view text, std::string &error);
