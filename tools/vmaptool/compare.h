#pragma once
// vmaptool compare: what a keymap types beside what an XKB layout types.
//
// Every key is pressed under every combination of Shift and AltGr, with Caps
// Lock off and on (Num Lock on), through our own translation with the
// keymap's tables and through libxkbcommon; Control and Alt are compared on
// the letter keys by key code, where shortcuts are found by letter; every
// dead key of the layout is followed by every key.
//
// A layout of groups (--layout us,ru) is compared group by group, and then
// what every key does to the group: pressed and released under every
// combination, with Caps Lock and Super held or not, from every group.
//
// Not failures: a difference that the format cannot avoid (a fifth level
// reached without Caps Lock, a character outside the BMP, a compose result of
// two code points, a chained dead key) is a limit; a record
// for a combination that the layout's key does not use (its type ignores the
// held Shift or AltGr), for a key the layout lacks, or a character where XKB's
// Caps Lock gives a keysym without one, is an addition; a key of the layout
// without any record in the keymap is left out (it types nothing).
// A combination the layout's key does not use, without a record of its own,
// is not compared: the keymap falls back to the key's plain record there.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <span>

#include "vkeymap.h"
#include "vkeymapfile.h"
#include "xkb_layout.h"

struct KeymapDifference {
    enum class Group { Characters, KeyCodes, DeadKeys, CapsLock, GroupSwitches, Limit, Addition, LeftOut };
    Group group;
    std::string where;   // the key and the combination, e.g. "KEY_A Shift+AltGr"
    std::string ours;    // what our translation gives
    std::string layout;  // what the layout gives
    std::string reason;  // for limits and additions: why it is not a failure

    static bool isFailure(Group group)
    {
        return group != Group::Limit && group != Group::Addition && group != Group::LeftOut;
    }
    bool isFailure() const { return isFailure(group); }
};

struct KeymapTablesView {
    const VKeymap::KeymapEntry *keymap;
    int32_t keymapSize;
    const VKeymap::ComposeEntry *composeTable;
    int32_t composeSize;
    // A keymap of groups: their names and record counts, which add up to keymapSize; none for one group.
    std::span<const VKeymapFileGroup> groups = {};
};

// The layout is looked at group by group, and left at the first. With
// presses, the number of key presses (a dead key's sequence counting as one)
// whose results were set side by side.
std::vector<KeymapDifference> compareWithLayout(const KeymapTablesView &tables, XkbLayout &layout,
                                                size_t *presses = nullptr);

// The differences grouped, each group under a heading (all groups, or only
// those that fail), and a summary line after summaryPrefix, which ends with
// the number of presses compared when one is given.
enum class Shown { All, Failures };
void printDifferences(std::ostream &out, const std::vector<KeymapDifference> &differences, Shown shown = Shown::All,
                      std::string_view summaryPrefix = {}, std::optional<size_t> presses = std::nullopt);

// What compare found in a file: its differences and the presses compared.
struct FileComparison {
    std::vector<KeymapDifference> differences;
    size_t presses = 0;
};

// FILE read as the plugin reads it, beside the layout; none, after saying why
// on stderr, when either cannot be read.
std::optional<FileComparison> compareFile(const char *path, const XkbLayoutNames &names);
bool anyFailure(const std::vector<KeymapDifference> &differences);

// The command: 0 when no failure remains, 1 when one does or nothing could be compared.
int compareCommand(const char *path, const XkbLayoutNames &names);
