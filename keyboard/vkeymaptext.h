#pragma once
// The text form of a keymap file: one record per line, so that a layout can be
// dumped, edited and compiled again. Writing and then parsing gives the same
// records in the same order.
//
//   key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL
//   compose FIRST SECOND RESULT
//
// KEYCODE is decimal, KEY and SPECIAL are numbers (0x for hex), characters are
// U+XXXX or "none", MODIFIERS and FLAGS are "none" or names joined by '+'
// (flag bits without a name as hex). Text from '#' to the end of a line is a comment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vkeymap.h"

struct KeymapTables {
    std::vector<VKeymap::KeymapEntry> keymap;
    std::vector<VKeymap::ComposeEntry> composeTable;
};

std::string formatKeymapText(const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                             const VKeymap::ComposeEntry *composeTable, uint32_t composeCount);

// Parses the whole text; on the first bad line gives false with "LINE: reason" in *error.
bool parseKeymapText(std::string_view text, KeymapTables *tables, std::string *error);
