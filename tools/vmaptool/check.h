#pragma once
// vmaptool check: whether the plugin's reader takes a keymap file, and the
// traps that a keymap can hold without being refused.

#include <span>
#include <string>
#include <vector>

#include "vkeymap.h"

// Fewer keymap records than this is much less than a full layout (the built-in has 612).
inline constexpr size_t ShortKeymapRecords = VKeymap::BuiltinKeymapSize / 2;

// One line per problem found, in table order:
//   a record that no lookup takes (VKeymapIndex::reachable()), naming the record
//   of its key code and modifiers taken in its place,
//   no Shift modifier record, a Modifier record with special 0,
//   a dead key whose character starts no compose record, a compose record without result,
//   a keymap much shorter than a full layout (it replaces the built-in tables whole).
std::vector<std::string> lintKeymap(std::span<const VKeymap::KeymapEntry> keymap,
                                    std::span<const VKeymap::ComposeEntry> composeTable);

// One line per record that meets a limit of the format rather than a fault: a
// dead key without a character, whose press types nothing and changes nothing
// (the converter writes one where a layout's dead key composes no character of
// its own).
std::vector<std::string> keymapLimits(std::span<const VKeymap::KeymapEntry> keymap);

// The command: 0 when the reader takes the file and the lint finds nothing, 1
// otherwise; the limits are shown and do not count.
int checkCommand(const char *path);
