#pragma once
// vmaptool compare: what a keymap types beside what an XKB layout types.
//
// Every key is pressed under every combination of Shift, AltGr, Control and
// Alt, with Caps Lock off and on and Num Lock on and off, through our own
// translation with the keymap's tables and through libxkbcommon, each press
// from a fresh state; with Control or Alt held the key code is compared,
// which shortcuts match (AltGr with them is not: there a letter key posts its
// letter, as in the built-in keymap), and a press that takes a system key
// combination is not compared. Every dead key of the layout is followed by
// every key at every level, with Caps Lock off and on.
//
// A layout of groups (--layout us,ru) is compared group by group, and then
// what every key does to the group: pressed and released under every
// combination, with Caps Lock and Super held or not, from every group.
//
// Not failures: a difference that the format cannot avoid (a fifth level
// reached without Caps Lock, a character outside the BMP, a compose result of
// two code points, a chained dead key, Shift inverting Num Lock on a keypad
// key, a shortcut posting the Latin letter where the layout has none) is a
// limit; a record for a combination that the layout's key does not use (the
// held modifier changes nothing there), for a key the layout lacks, or a
// character where XKB's Caps Lock gives a keysym without one or a keysym that
// stands for no framework key, is an addition; a key of the layout without
// any record in the keymap is left out (it types nothing). A combination
// without a record of its own is compared too: the keymap's plain record
// answers there, which must type what the layout does.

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
    bool builtin = false;  // the file holds the built-in tables (us.vmap)
};

// What the built-in US tables do otherwise than XKB's us, by design, in one line.
extern const char *const builtinDesign;

// FILE read as the plugin reads it, beside the layout; none, after saying why
// on stderr, when either cannot be read.
std::optional<FileComparison> compareFile(const char *path, const XkbLayoutNames &names);
bool anyFailure(const std::vector<KeymapDifference> &differences);

// The command: 0 when no failure remains, 1 when one does or nothing could be compared.
int compareCommand(const char *path, const XkbLayoutNames &names);
