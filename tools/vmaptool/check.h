#pragma once
// vmaptool check: whether the plugin's reader takes a keymap file, and the
// traps that a keymap can hold without being refused.

#include <span>
#include <string>
#include <vector>

#include "vkeymap.h"
#include "vkeymapfile.h"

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
// The same for a keymap of layout groups (none: one group of every record),
// each group alone, its lines beginning with its name ("ru: record 700 ...")
// and its records numbered in the whole file; and the switch records that
// cannot work as meant: a switch to the group it is in, a special value that
// is no switch, a switch with Super where no key of the group holds Super,
// and records of a key that switches without the GroupSwitch flag.
std::vector<std::string> lintKeymap(std::span<const VKeymap::KeymapEntry> keymap,
                                    std::span<const VKeymap::ComposeEntry> composeTable,
                                    std::span<const VKeymapFileGroup> groups);

// One line per record that meets a limit of the format rather than a fault: a
// dead key without a character, whose press types nothing and changes nothing
// (the converter writes one where a layout's dead key composes no character of
// its own).
std::vector<std::string> keymapLimits(std::span<const VKeymap::KeymapEntry> keymap,
                                      std::span<const VKeymapFileGroup> groups = {});

// The command: 0 when the reader takes the file and the lint finds nothing, 1
// otherwise; the limits are shown and do not count.
int checkCommand(const char *path);
