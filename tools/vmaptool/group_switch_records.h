#pragma once
// The GroupSwitch records of a converted keymap with layout groups: what XKB
// makes each key do to the group, under each combination of Shift, AltGr,
// Control and Alt, with and without Super, written into each group's records.
//
// Every record of a key that switches in some group and combination carries
// GroupSwitch, so that each of its events takes the translator's whole way
// (which follows a key held as a switch to its release); a combination that
// switches gets a record of its own, one that does not where the key's plain
// record would switch, and a switch made only with Super held (Win+Space)
// rides on the record of what the key types otherwise, beside a record that
// holds Super on each key that sets it. What such records cannot say (a
// latch, a switch on release, Caps Lock changing a switch) is a problem: the
// converter writes nothing then.

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vkeymap.h"
#include "xkb_group_switches.h"

class GroupSwitchRecords {
public:
    // Asks libxkbcommon about every key of every group of keymap, whose masks these are.
    GroupSwitchRecords(xkb_keymap *keymap, const XkbModifierMasks &masks);

    // What the records cannot express, one line each ("KEY_CAPSLOCK in group 2
    // with Shift: latches a group"); empty when they express it all.
    const std::vector<std::string> &problems() const { return m_problems; }
    // The keys that switch groups, in key code order.
    std::vector<uint16_t> switchKeys() const;

    // The record of what a key types under modifiers in the group being
    // written, for combinations without a record of their own.
    using OrdinaryRecord = std::function<VKeymap::KeymapEntry(uint16_t keycode, uint8_t modifiers)>;
    // Rewrites the records of group, those of one key code together.
    // What it cannot write goes into problems().
    void apply(uint32_t group, std::vector<VKeymap::KeymapEntry> &records, const OrdinaryRecord &ordinary);

private:
    // What a combination of a key does: typed as an ordinary key, or a switch
    // (GroupSwitchValue) always or only with Super held.
    struct Choice {
        enum class Kind { Ordinary, Switch, OnlyWithSuper } kind = Kind::Ordinary;
        uint16_t special = 0;
    };
    using KeyChoices = std::array<Choice, 16>;  // by the modifier bits Shift, AltGr, Control and Alt

    void survey(const XkbGroupSwitches &switches, uint16_t keycode, uint32_t group);
    void problem(uint16_t keycode, uint32_t group, uint8_t bits, const std::string &what);
    void rewriteKey(uint32_t group, uint16_t keycode, const KeyChoices *choices, bool holdsSuper,
                    std::vector<VKeymap::KeymapEntry> &keyRecords, const OrdinaryRecord &ordinary);

    uint32_t m_groupCount;
    std::map<std::pair<uint32_t, uint16_t>, KeyChoices> m_choices;  // by group and key code: the keys that switch
    std::set<uint16_t> m_switchKeys;                                 // in any group
    std::set<std::pair<uint32_t, uint16_t>> m_superKeys;             // by group: the keys that set Super
    bool m_needsSuper = false;
    std::vector<std::string> m_problems;
};
