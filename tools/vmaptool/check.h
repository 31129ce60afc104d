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
//   a record that a lookup never reaches (an earlier one has its key code, modifiers and Letter flag),
//   no Shift modifier record, a Modifier record with special 0,
//   a dead key whose character starts no compose record, a compose record without result,
//   a keymap much shorter than a full layout (it replaces the built-in tables whole).
std::vector<std::string> lintKeymap(std::span<const VKeymap::KeymapEntry> keymap,
                                    std::span<const VKeymap::ComposeEntry> composeTable);

// The command: 0 when the reader takes the file and the lint finds nothing, 1 otherwise.
int checkCommand(const char *path);
