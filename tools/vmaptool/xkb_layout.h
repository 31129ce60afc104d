#pragma once
// XkbLayout: one XKB layout compiled by libxkbcommon from the system's XKB data
// (nothing taken from the environment: xkb_system.h), asked what a
// key gives under a combination of the keymap's modifier bits, and the
// compose table of the locale for its dead keys.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xkb_group_switches.h"
#include "xkb_system.h"

// What the layout gives for one key under one combination, in the group looked at.
struct XkbKeyResult {
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
    uint32_t character = 0;  // the keysym's UTF-32 character, 0 for none
    uint32_t level = 0;      // 0-based shift level
    // Caps Lock made a keysym without a character of the level's character
    // (libxkbcommon 1.5 makes 0x39c of µ): the layout types nothing there.
    bool capitalWithoutCharacter = false;
};

// What a dead key followed by one keysym composes to.
struct XkbComposeResult {
    enum class Status { Composed, Composing, Cancelled } status = Status::Cancelled;
    std::u32string characters;  // when Composed
};

class XkbLayout {
public:
    // Compiles the layout; on failure says why on stderr and gives nothing.
    static std::unique_ptr<XkbLayout> compile(const XkbLayoutNames &names);

    // The layout's groups (one per layout of --layout us,ru), and the one
    // that lookups look at (the first, until set).
    uint32_t groupCount() const;
    void setGroup(uint32_t group) { m_group = group; }
    // What keys do to the group.
    const XkbGroupSwitches &groupSwitches() const { return *m_switches; }
    // Whether the key has symbols in the group looked at.
    bool hasKey(uint16_t evdevCode) const;
    // The key under the keymap modifier bits (VKeymap::ModifierBit: Shift, AltGr, Control, Alt),
    // with Caps Lock and Num Lock as given.
    XkbKeyResult lookup(uint16_t evdevCode, uint8_t modifierBits, bool capsLock, bool numLock = true) const;
    // Whether the key's type leaves one of the held modifiers unused: with
    // Caps Lock and Num Lock off and on, it gives what it gives without it
    // (us: AltGr on the digits; Shift and Control on F1 choose levels of the
    // same keysym). One that the type preserves may still choose a level of
    // another (Shift on the keypad minus of no: −), and one that Caps Lock
    // makes no difference to still counts (ie Caps Lock+AltGr types Æ with
    // and without Shift).
    bool ignoresHeldModifier(uint16_t evdevCode, uint8_t modifierBits) const;
    // Null when the locale has no compose table.
    bool canCompose() const { return m_compose != nullptr; }
    XkbComposeResult compose(const std::vector<xkb_keysym_t> &keysyms) const;

    // The keysym's name ("dead_acute"), for reports.
    static std::string keysymName(xkb_keysym_t keysym);
    static bool isDeadKeysym(xkb_keysym_t keysym);

private:
    explicit XkbLayout(xkb_keymap *keymap) : m_masks(keymap) {}

    XkbContextPtr m_context;
    XkbKeymapPtr m_keymap;
    XkbStatePtr m_state;  // reused: every lookup sets the whole mask
    XkbComposeTablePtr m_compose;
    std::unique_ptr<XkbGroupSwitches> m_switches;
    uint32_t m_group = 0;
    XkbModifierMasks m_masks;
};
