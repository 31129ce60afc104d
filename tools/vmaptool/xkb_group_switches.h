#pragma once
// What the keys of an XKB keymap with layout groups do to the group, as
// libxkbcommon's state has it: each key pressed alone and released, under a
// combination of the keymap's modifier bits, with Caps Lock and Super held
// or not, from each group. The converter writes GroupSwitch records of what
// it finds, and compare holds a keymap's against it.
//
// Group actions are not part of libxkbcommon's interface; they show in the
// state, so each question is one key pressed and released on a fresh state.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <string>

#include "xkb_system.h"

// What one press and release did to the group.
struct XkbGroupEffect {
    enum class Kind {
        None,          // the group stays
        Lock,          // the press locks the group `by` groups on
        SetWhileHeld,  // the group is `by` groups on while the key is down
        Other,         // anything else (a latch, a change on release, modifiers set besides): why says what
    };
    Kind kind = Kind::None;
    uint32_t by = 0;  // groups on, modulo the group count
    uint32_t afterPress = 0;
    uint32_t afterRelease = 0;
    std::string why;

    friend bool operator==(const XkbGroupEffect &a, const XkbGroupEffect &b)
    {
        return a.kind == b.kind && a.by == b.by;
    }
};

class XkbGroupSwitches {
public:
    // masks: the keymap's, as XkbModifierMasks finds them.
    XkbGroupSwitches(xkb_keymap *keymap, const XkbModifierMasks &masks);

    // Whether a key of the keymap sets Super (the Win keys), the modifier of
    // switches such as Win+Space.
    bool hasSuper() const { return m_masks.super != 0; }

    // evdevCode pressed and released with group active, the keymap modifier
    // bits (VKeymap::ModifierBit: Shift, AltGr, Control, Alt) held, Super
    // held or not, Caps Lock on or off (Num Lock on).
    XkbGroupEffect effect(uint16_t evdevCode, uint32_t group, uint8_t bits, bool super, bool capsLock) const;
    // Whether the key, pressed with nothing held in group, sets Super and nothing else.
    bool setsSuper(uint16_t evdevCode, uint32_t group) const;
    // The first key that does, if any.
    std::optional<uint16_t> superKey(uint32_t group) const;

private:
    xkb_keymap *m_keymap;
    uint32_t m_groupCount;
    const XkbModifierMasks m_masks;
};

// The LED that XKB lights while a group other than the first is active
// (grp_led:num, caps, scroll): LED_NUML, LED_CAPSL or LED_SCROLLL, -1 for
// none; no value, with why, when XKB lights one that a keymap file cannot
// name (for some groups only, or two of them).
std::optional<int32_t> xkbGroupLed(xkb_keymap *keymap, std::string &why);
