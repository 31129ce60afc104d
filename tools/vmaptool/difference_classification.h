#pragma once
// Why a key under one combination types otherwise with the keymap than with
// the layout: a fault of the keymap (characters, key codes, dead keys, Caps
// Lock), a limit of the format, or an addition of the keymap; see compare.h.

#include <cstdint>
#include <string>
#include <vector>

#include "compare.h"
#include "vkeymap.h"
#include "our_translation.h"
#include "xkb_framework_keys.h"
#include "xkb_layout.h"

// One press of a key: the modifier bits held (VKeymap::ModifierBit) and the locks.
struct KeyPress {
    uint16_t keycode;
    uint8_t bits;
    bool capsLock;
    bool numLock;
    // With Control or Alt held: a shortcut, matched by its key code.
    bool shortcut() const { return bits & (VKeymap::ModControlBit | VKeymap::ModAltBit); }
};

// One key under one combination: what the layout and our translation type there.
struct KeyLevel {
    KeyPress press;
    XkbKeyResult theirs;
    FrameworkKey expected;  // what the layout's keysym stands for
    OurResult ours;
    bool ownRecord;  // the keymap has a record for exactly the modifiers held
    // The same press with Num Lock the other way types the same on both sides.
    bool agreesWithNumLockToggled;
};

// The group of a difference, and for a limit or an addition why it is no failure.
struct DifferenceKind {
    KeymapDifference::Group group;
    std::string reason;
    // A limit said once for the key, not for each combination (de neo: Num
    // Lock locks the fifth level on every key of the main block).
    bool oncePerKey = false;
};

// One kind for each way the combination differs: a press that posts both
// another character and another key code differs twice, a press with any
// other difference once. Asks the layout what records could type there.
std::vector<DifferenceKind> classifyLevel(const XkbLayout &layout, const KeyLevel &level);
