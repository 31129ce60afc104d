/*
 * Turns what XKB makes each key do to the layout group into keymap records. The constructor
 * surveys key codes 1 to 247 in each group, under the 16 combinations of four modifiers, and keeps
 * the keys that switch and those that set Super. apply then takes the records of one group and
 * rewrites the keys concerned from that survey. Both stages append to the same list of problems,
 * so the list is complete only after apply has run for each group.
 */
#include "group_switch_records.h"

#include <algorithm>

#include "vkeymapindex.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"
#include "vnamespace.h"

using namespace VKeymap;
using Kind = XkbGroupEffect::Kind;

namespace {

// evdev key codes that XKB can name (its key codes are these plus 8, up to 255).
constexpr uint16_t LastKeycode = 247;

// Packs an effect into a record's special value, with by cut to GroupMask so that it cannot spill
// into the other bits. Every kind but Lock becomes SetWhileHeld, so survey has to sort out None
// and Other first.
uint16_t specialOf(const XkbGroupEffect &effect)
{
    const uint16_t kind = effect.kind == Kind::Lock ? GroupSwitchValue::LockNext : GroupSwitchValue::SetWhileHeld;
    return uint16_t(kind | (effect.by & GroupSwitchValue::GroupMask));
}

// "with Shift+AltGr", "alone".
std::string combinationName(uint8_t bits)
{
    return bits ? "with " + VKeymapText::bitNames(bits, VKeymapText::ModifierNames) : "alone";
}

} // namespace

GroupSwitchRecords::GroupSwitchRecords(xkb_keymap *keymap, const XkbModifierMasks &masks)
    : m_groupCount(xkb_keymap_num_layouts(keymap))
{
    if (m_groupCount < 2)
        return;
    const XkbGroupSwitches switches(keymap, masks);
    for (uint32_t group = 0; group < m_groupCount; ++group) {
        for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
            survey(switches, keycode, group);
            // Collected whether or not a switch needs Super, because m_needsSuper is settled only
            // once every key of every group has been surveyed.
            if (switches.setsSuper(keycode, group))
                m_superKeys.insert({group, keycode});
        }
    }
    if (m_needsSuper && m_superKeys.empty())
        m_problems.push_back("a switch needs Super held, and no key sets Super");
}

void GroupSwitchRecords::problem(uint16_t keycode, uint32_t group, uint8_t bits, const std::string &what)
{
    m_problems.push_back(linuxKeyNameOrCode(keycode) + " in group " + std::to_string(group + 1) + " "
                         + combinationName(bits) + ": " + what);
}

// Works on a local table that is stored only at the end, so a key with a problem leaves by an
// early return, keeps no choices for this group and is reported once for it.
void GroupSwitchRecords::survey(const XkbGroupSwitches &switches, uint16_t keycode, uint32_t group)
{
    KeyChoices choices{};
    bool switches_ = false;
    for (uint8_t bits = 0; bits < 16; ++bits) {
        const XkbGroupEffect alone = switches.effect(keycode, group, bits, false, false);
        const XkbGroupEffect withSuper =
            switches.hasSuper() ? switches.effect(keycode, group, bits, true, false) : alone;
        if (alone.kind == Kind::None && withSuper.kind == Kind::None)
            continue;
        switches_ = true;
        for (const XkbGroupEffect *effect : {&alone, &withSuper}) {
            if (effect->kind == Kind::Other) {
                problem(keycode, group, bits, effect->why);
                return;
            }
        }
        // Caps Lock acts on a record only through its Letter flag: a switch cannot depend on it.
        if (!(switches.effect(keycode, group, bits, false, true) == alone)
            || (switches.hasSuper() && !(switches.effect(keycode, group, bits, true, true) == withSuper))) {
            problem(keycode, group, bits, "Caps Lock changes what it does to the group");
            return;
        }
        if (alone.kind != Kind::None) {
            // A Switch record makes no difference between Super held and not held, so both effects
            // have to be equal.
            if (!(withSuper == alone)) {
                problem(keycode, group, bits, "Super held changes the switch it makes");
                return;
            }
            choices[bits] = {Choice::Kind::Switch, specialOf(alone)};
        } else {
            choices[bits] = {Choice::Kind::OnlyWithSuper,
                             uint16_t(GroupSwitchValue::OnlyWithSuper | specialOf(withSuper))};
            m_needsSuper = true;
        }
    }
    if (!switches_)
        return;
    // The choices are kept by group, the switch keys are not: apply also visits the key in groups
    // where it makes no switch.
    m_choices[{group, keycode}] = choices;
    m_switchKeys.insert(keycode);
}

std::vector<uint16_t> GroupSwitchRecords::switchKeys() const
{
    return {m_switchKeys.begin(), m_switchKeys.end()};
}

void GroupSwitchRecords::apply(uint32_t group, std::vector<KeymapEntry> &records, const OrdinaryRecord &ordinary)
{
    if (m_groupCount < 2)
        return;
    std::set<uint16_t> keys = m_switchKeys;
    if (m_needsSuper)
        for (const auto &[superGroup, keycode] : m_superKeys)
            if (superGroup == group)
                keys.insert(keycode);
    for (const uint16_t keycode : keys) {
        std::vector<KeymapEntry> keyRecords;
        std::copy_if(records.begin(), records.end(), std::back_inserter(keyRecords),
                     [&](const KeymapEntry &r) { return r.keycode == keycode; });
        // No entry means that the key switches in another group only, or is here because it sets
        // Super.
        const auto found = m_choices.find({group, keycode});
        rewriteKey(group, keycode, found == m_choices.end() ? nullptr : &found->second,
                   m_needsSuper && m_superKeys.count({group, keycode}), keyRecords, ordinary);
        // In the place of the key's first record, so that the key codes keep their order.
        const auto first = std::find_if(records.begin(), records.end(),
                                        [&](const KeymapEntry &r) { return r.keycode >= keycode; });
        // Taken as a number because erase_if invalidates iterators. It stays right after the
        // erasing, since the records in front of it have lower key codes; this relies on records
        // being sorted by key code. A key without records goes in before the next higher one.
        const auto at = std::distance(records.begin(), first);
        std::erase_if(records, [&](const KeymapEntry &r) { return r.keycode == keycode; });
        records.insert(records.begin() + at, keyRecords.begin(), keyRecords.end());
    }
}

void GroupSwitchRecords::rewriteKey(uint32_t group, uint16_t keycode, const KeyChoices *choices, bool holdsSuper,
                                    std::vector<KeymapEntry> &keyRecords, const OrdinaryRecord &ordinary)
{
    // What each combination finds among the key's records as the converter wrote them.
    const std::vector<KeymapEntry> written = keyRecords;
    // Lookups go to the copy, because replace changes keyRecords while the loop still needs the
    // answers of the original list.
    const VKeymapIndex index(written.data(), int32_t(written.size()));
    const auto lookup = [&](uint8_t bits) -> std::optional<KeymapEntry> {
        const int32_t used = index.find(keycode, bits, false, false).used();
        return used >= 0 ? std::optional(written[size_t(used)]) : std::nullopt;
    };
    const auto ownRecord = [&](uint8_t bits) {
        return std::any_of(written.begin(), written.end(), [&](const KeymapEntry &r) { return r.modifiers == bits; });
    };
    // Drops every record of the same modifiers before appending, Letter ones included, so the
    // combination is left with a single record.
    const auto replace = [&](const KeymapEntry &record) {
        std::erase_if(keyRecords, [&](const KeymapEntry &r) { return r.modifiers == record.modifiers; });
        keyRecords.push_back(record);
    };

    const Choice plainChoice = choices ? (*choices)[0] : Choice{};
    if (holdsSuper)
        replace({keycode, NoCharacter, Vt::Key_unknown, 0, GroupSwitch, GroupSwitchValue::HoldsSuper});
    for (uint8_t bits = 0; choices && bits < 16; ++bits) {
        const Choice &choice = (*choices)[bits];
        switch (choice.kind) {
        case Choice::Kind::Switch:
            replace({keycode, NoCharacter, Vt::Key_unknown, bits, GroupSwitch, choice.special});
            break;
        case Choice::Kind::OnlyWithSuper: {
            // Otherwise the key types what it types without Super: a record
            // that has no other use for its special value and no Letter flag.
            KeymapEntry record = lookup(bits).value_or(ordinary(keycode, bits));
            // The special field holds one value, so a record already using it cannot carry the
            // switch as well. After a problem this combination's records stay as they were.
            if ((record.flags & (Modifier | SystemKey | DeadKey | Letter)) || record.special != 0) {
                problem(keycode, group, bits, "a switch made with Super on a key that is no ordinary key without it");
                break;
            }
            // The lookup may have answered with a record of other modifiers. The copy is tied to
            // this combination, so that replace leaves the record it came from alone.
            record.modifiers = bits;
            record.special = choice.special;
            replace(record);
            break;
        }
        case Choice::Kind::Ordinary:
            // Where the key's plain record switches, a combination that does
            // not needs a record of its own.
            if (bits != 0 && plainChoice.kind != Choice::Kind::Ordinary && !ownRecord(bits))
                replace(ordinary(keycode, bits));
            break;
        }
    }
    // Done last, so that the records added by replace, ordinary ones included, carry the flag too.
    for (KeymapEntry &record : keyRecords)
        record.flags |= GroupSwitch;
}
