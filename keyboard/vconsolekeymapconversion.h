#pragma once
// The keymap of the console (VConsoleKeymap) as keymap tables, for
// keymap=system and vmaptool from-console.
//
// The console's modifier bits are the keymap format's, bit for bit (Shift,
// AltGr, Control, Alt, then ShiftL, ShiftR, CtrlL, CtrlR as the four extra
// bits), so each table of symbols gives the records of one modifiers value.
// The key symbols become what the format has: characters (KT_LATIN,
// KT_LETTER, Unicode), the keypad (KT_PAD), dead keys (KT_DEAD, KT_DEAD2) with
// the accent table as compose records, console switching (KT_CONS, and the
// next, previous and reboot functions) as system keys, the modifier keys
// (KT_SHIFT), function and cursor keys, and the locks: Caps Lock, Num Lock,
// Scroll Lock, and a lock of a modifier bit whose tables swap the Shift levels
// of the letters (a console keymap made from an XKB layout locks CtrlL that
// way) as Caps Lock. Control with a letter's control character posts that
// letter, as the built-in keymap does on any layout; Alt (KT_META, which the
// console sends as ESC and the character) posts the character with Alt.
//
// Each key gets the records that make the keymap lookup (LOOKUP in
// doc/vmap.5.in) type what the console types, with and without Caps Lock,
// where records can; what they cannot is counted as a limit, by kind. The
// zap combination and the keys that the console leaves without any symbol
// (media keys) keep the built-in keymap's records.

#include <cstdint>
#include <string>
#include <vector>

#include "vconsolekeymap.h"
#include "vkeymap.h"

struct VConvertedConsoleKeymap {
    struct Limit {
        std::string what;
        int count;                       // keys (or compose records) of this kind
        std::vector<uint16_t> keycodes;  // the keys, in order; none for compose records and the translation's own
    };

    std::vector<VKeymap::KeymapEntry> keymap;         // by key code, then modifiers
    std::vector<VKeymap::ComposeEntry> composeTable;  // the accent table's order
    std::vector<Limit> limits;                        // in the order first met
};

VConvertedConsoleKeymap convertConsoleKeymap(const VConsoleKeymap &console);
