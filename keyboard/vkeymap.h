#pragma once
// Keymap and compose records, their flag, modifier and system-function values,
// and the built-in US tables.
//
// A keymap binds one Linux key code under one combination of modifier bits to a
// character, a framework key value and a role. Which record a key press takes
// depends on the order of the key's records, so the order of a table is part of
// its meaning: the rule is under LOOKUP in doc/vmap.5.in, and VKeymapIndex
// follows it.

#include <cstdint>

namespace VKeymap {

// No character, wherever a character is held.
inline constexpr uint16_t NoCharacter = 0xffff;

struct KeymapEntry {
    uint16_t keycode;   // Linux key code
    uint16_t unicode;   // one UTF-16 code unit, NoCharacter for none
    uint32_t key;       // framework key code (mask 0xc1ffffff) with modifier flags (mask 0x3e000000)
    uint8_t modifiers;  // the modifier bits under which this record applies
    uint8_t flags;      // KeymapFlag bits
    uint16_t special;   // Modifier: bits held while down; SystemKey: the system function; else 0

    friend bool operator==(const KeymapEntry &, const KeymapEntry &) = default;
};

struct ComposeEntry {
    uint16_t first;   // dead-key character, or the first character after the compose key
    uint16_t second;  // the character typed next
    uint16_t result;  // the composed character, NoCharacter for none

    friend bool operator==(const ComposeEntry &, const ComposeEntry &) = default;
};

enum KeymapFlag : uint8_t {
    DeadKey = 0x01,
    Letter = 0x02,
    Modifier = 0x04,
    SystemKey = 0x08,
    // A key that switches layout groups: special holds a GroupSwitch value.
    // Only the tables of a keymap file with groups give it that meaning; in any
    // other table the bit has none, and the key is typed as if it were clear.
    GroupSwitch = 0x10,
};

// The special value of a GroupSwitch record: a kind in the high byte, and a
// group in the low nibble. Groups are counted from 0, the first layout.
namespace GroupSwitchValue {
inline constexpr uint16_t KindMask = 0x0f00;
// Locks the group that is this many groups on (modulo the group count) from
// the locked one, on the key's first press: a toggle between two groups is +1.
inline constexpr uint16_t LockNext = 0x0100;
// While the key is held, the active group is this many groups on from the
// locked one; its release goes back.
inline constexpr uint16_t SetWhileHeld = 0x0200;
// The key holds the Super modifier, which only records with OnlyWithSuper read.
inline constexpr uint16_t HoldsSuper = 0x0300;
inline constexpr uint16_t GroupMask = 0x000f;
// The switch is made only while a HoldsSuper key is held; otherwise the record
// is typed as an ordinary one (its character and key).
inline constexpr uint16_t OnlyWithSuper = 0x1000;
} // namespace GroupSwitchValue

// A keymap holds at most this many groups, as XKB does.
inline constexpr int MaxGroups = 4;

enum ModifierBit : uint8_t {
    ModShiftBit = 0x01,
    ModAltGrBit = 0x02,
    ModControlBit = 0x04,
    ModAltBit = 0x08,
    ModShiftExtraBitA = 0x10,
    ModShiftExtraBitB = 0x20,
    ModControlExtraBitA = 0x40,
    ModControlExtraBitB = 0x80,
};

enum SystemFunction : uint16_t {
    SpecialConsoleFirst = 0x0100,
    SpecialConsoleLast = 0x017f,
    SpecialConsolePrevious = 0x0180,
    SpecialConsoleNext = 0x0181,
    SpecialReboot = 0x0200,
    SpecialZap = 0x0300,
};

inline constexpr int BuiltinKeymapSize = 612;
inline constexpr int BuiltinComposeTableSize = 147;

// The built-in US layout, in table order: the records of one key code together,
// in ascending order of modifiers. Constant data shared by every keyboard.
// (A reference to an array assembled at compile time; it reads like the array.)
extern const KeymapEntry (&builtinKeymap)[BuiltinKeymapSize];
// The built-in compose table; a lookup takes the first record that matches.
extern const ComposeEntry builtinComposeTable[BuiltinComposeTableSize];

} // namespace VKeymap
