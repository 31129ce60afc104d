#include "compare.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "difference_classification.h"
#include "difference_text.h"
#include "our_translation.h"
#include "vkeymapfile.h"
#include "vlinuxkeynames.h"
#include "vnamespace.h"
#include "xkb_framework_keys.h"

using namespace VKeymap;
using Group = KeymapDifference::Group;

namespace {

// evdev key codes that XKB can name (its key codes are these plus 8, up to 255).
constexpr uint16_t LastKeycode = 247;
constexpr uint8_t levelCombinations[] = {0, ModShiftBit, ModAltGrBit, ModShiftBit | ModAltGrBit};
constexpr uint8_t shortcutCombinations[] = {ModControlBit, ModControlBit | ModShiftBit, ModAltBit,
                                            ModAltBit | ModShiftBit};

class Comparison {
public:
    Comparison(const KeymapTablesView &tables, XkbLayout &layout)
        : m_ours(tables), m_layout(layout), m_groupNames(tables.groups.begin(), tables.groups.end())
    {
    }

    std::vector<KeymapDifference> run(size_t *presses)
    {
        const uint32_t groups = m_layout.groupCount();
        if (m_ours.groupCount() != groups)
            add(Group::GroupSwitches, "groups", std::to_string(m_ours.groupCount()), std::to_string(groups),
                "the keymap has a group for each layout");
        for (uint32_t group = 0; group < std::min(groups, m_ours.groupCount()); ++group) {
            m_layout.setGroup(group);
            m_ours.setGroup(group);
            // Where there are groups, each difference names its group.
            m_wherePrefix = groups < 2 ? std::string() : groupName(group) + ": ";
            for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
                if (!m_layout.hasKey(keycode) && !m_ours.hasRecords(keycode))
                    continue;
                compareKey(keycode);
            }
            compareDeadKeys();
            if (groups > 1)
                compareGroupSwitches(group);
        }
        m_layout.setGroup(0);
        if (presses)
            *presses = m_presses;
        return std::move(m_differences);
    }

private:
    void add(Group group, std::string where, std::string ours, std::string layout, std::string reason = {})
    {
        m_differences.push_back(
            {group, m_wherePrefix + std::move(where), std::move(ours), std::move(layout), std::move(reason)});
    }

    std::string groupName(uint32_t group) const
    {
        return group < m_groupNames.size() ? m_groupNames[group].name : "group " + std::to_string(group + 1);
    }

    // Every key pressed and released under every combination, with Caps Lock
    // and Super held or not: the groups after the press and after the release.
    void compareGroupSwitches(uint32_t group)
    {
        const XkbGroupSwitches &switches = m_layout.groupSwitches();
        const std::optional<uint16_t> superKey = switches.superKey(group);
        const auto groupText = [&](const auto &effect) {
            return groupName(effect.afterPress) + ", then " + groupName(effect.afterRelease);
        };
        for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
            if (!m_layout.hasKey(keycode) && !m_ours.hasRecords(keycode))
                continue;
            for (uint8_t bits = 0; bits < 16; ++bits) {
                for (const bool super : {false, true}) {
                    if (super && !superKey)
                        continue;
                    for (const bool capsLock : {false, true}) {
                        const XkbGroupEffect theirs = switches.effect(keycode, group, bits, super, capsLock);
                        const OurGroupEffect ours = m_ours.groupEffect(keycode, bits, super ? superKey : std::nullopt,
                                                                       capsLock);
                        ++m_presses;
                        if (ours.afterPress == theirs.afterPress && ours.afterRelease == theirs.afterRelease)
                            continue;
                        add(Group::GroupSwitches,
                            combination(keycode, bits, capsLock) + (super ? "+Super" : "") + " pressed and released",
                            groupText(ours), groupText(theirs));
                    }
                }
            }
        }
    }

    void compareKey(uint16_t keycode)
    {
        if (!m_layout.hasKey(keycode)) {
            const OurResult ours = m_ours.press(keycode, 0, false);
            ++m_presses;
            if (ours.posted)
                add(Group::Addition, linuxKeyNameOrCode(keycode), ourText(ours), "no such key",
                    "the layout lacks the key");
            return;
        }
        if (!m_ours.hasRecords(keycode)) {
            add(Group::LeftOut, linuxKeyNameOrCode(keycode), "", "", "");
            return;
        }
        // A modifier or lock key is compared by what it posts alone.
        if (isModifierKeysym(m_layout.lookup(keycode, 0, false).keysym)) {
            compareLevel(keycode, 0, false, false);
            return;
        }
        for (const uint8_t bits : levelCombinations) {
            const bool differsWithoutCaps = compareLevel(keycode, bits, false, false);
            compareLevel(keycode, bits, true, differsWithoutCaps);
        }
        const XkbKeyResult base = m_layout.lookup(keycode, 0, false);
        if (xkb_keysym_to_upper(base.keysym) != xkb_keysym_to_lower(base.keysym)) {
            for (const uint8_t bits : shortcutCombinations)
                compareShortcut(keycode, bits);
        }
    }

    // One key under Shift/AltGr and Caps Lock; true when it differs. A Caps
    // Lock difference is reported only where the key agrees without Caps Lock.
    bool compareLevel(uint16_t keycode, uint8_t bits, bool capsLock, bool differsWithoutCaps)
    {
        const XkbKeyResult theirs = m_layout.lookup(keycode, bits, capsLock);
        const KeyLevel level{keycode, bits, capsLock, theirs, frameworkKeyOf(theirs.keysym),
                             m_ours.press(keycode, bits, capsLock)};
        ++m_presses;
        const OurResult &ours = level.ours;
        const FrameworkKey &expected = level.expected;
        // A dead key of ours posts nothing on its press, as the layout's does; its record names which one it is.
        const uint32_t ourDeadKey = ours.deadKey ? m_ours.recordKey(keycode, bits, capsLock) : 0;
        // Our compose key, like a dead key, posts nothing on its press.
        if (theirs.keysym == XKB_KEY_Multi_key && m_ours.recordKey(keycode, bits, capsLock) == Vt::Key_Multi_key)
            return false;
        const bool same = XkbLayout::isDeadKeysym(theirs.keysym)
                              ? ours.deadKey && ourDeadKey == expected.key
                              : ours.posted && ours.character == expected.character && ours.key == expected.key;
        if (same)
            return false;
        const std::string where = combination(keycode, bits, capsLock);
        if (theirs.ignoresLevelModifier) {
            if (m_ours.hasRecordFor(keycode, bits, capsLock) && !(capsLock && differsWithoutCaps))
                add(Group::Addition, where, ourText(ours), layoutText(theirs), "the layout's key ignores the modifier");
            return true;
        }
        if (capsLock && differsWithoutCaps)
            return true;
        for (const DifferenceKind &kind : classifyLevel(m_layout, level))
            addLevelDifference(kind, where, level, ourDeadKey);
        return true;
    }

    // What the layout types, as the report shows it.
    static std::string layoutText(const XkbKeyResult &theirs)
    {
        if (XkbLayout::isDeadKeysym(theirs.keysym))
            return "dead key " + XkbLayout::keysymName(theirs.keysym);
        const FrameworkKey expected = frameworkKeyOf(theirs.keysym);
        return characterText(expected.character) + ", key " + keyText(expected.key) + " ("
               + XkbLayout::keysymName(theirs.keysym) + ")";
    }

    // The difference of one kind, each side shown as far as the kind needs:
    // only the character, or only the key code, where that is what differs.
    void addLevelDifference(const DifferenceKind &kind, const std::string &where, const KeyLevel &level,
                            uint32_t ourDeadKey)
    {
        const OurResult &ours = level.ours;
        const bool theirsDead = XkbLayout::isDeadKeysym(level.theirs.keysym);
        if (kind.group == Group::DeadKeys)
            add(kind.group, where, ours.deadKey ? "a dead key, key " + keyText(ourDeadKey) : ourText(ours),
                layoutText(level.theirs) + (theirsDead ? ", key " + keyText(level.expected.key) : ""));
        else if (kind.group == Group::Characters)
            add(kind.group, where, characterText(ours.character), characterText(level.expected.character));
        else if (kind.group == Group::KeyCodes && ours.posted)
            add(kind.group, where, keyText(ours.key), keyText(level.expected.key));
        else
            add(kind.group, where, ourText(ours), layoutText(level.theirs), kind.reason);
    }

    // Control and Alt on a letter key: the key code, which shortcuts match.
    void compareShortcut(uint16_t keycode, uint8_t bits)
    {
        const XkbKeyResult theirs = m_layout.lookup(keycode, bits, false);
        const OurResult ours = m_ours.press(keycode, bits, false);
        ++m_presses;
        const uint32_t expected = frameworkKeyOf(theirs.keysym).key;
        if (ours.posted && ours.key != expected && ours.key >= 'A' && ours.key <= 'Z')
            add(Group::Limit, combination(keycode, bits, false), keyText(ours.key), keyText(expected),
                "shortcuts post a Latin capital, as the built-in keymap's do");
        else if (!ours.posted || ours.key != expected)
            add(Group::KeyCodes, combination(keycode, bits, false), ours.posted ? keyText(ours.key) : "nothing posted",
                keyText(expected));
    }

    void compareDeadKeys()
    {
        if (!m_layout.canCompose())
            return;
        for (uint16_t dead = 1; dead <= LastKeycode; ++dead) {
            if (!m_layout.hasKey(dead))
                continue;
            for (const uint8_t deadBits : levelCombinations) {
                const XkbKeyResult deadKey = m_layout.lookup(dead, deadBits, false);
                // Where our key is no dead key, the key comparison has said so.
                if (XkbLayout::isDeadKeysym(deadKey.keysym) && m_ours.press(dead, deadBits, false).deadKey)
                    compareSequencesAfter(dead, deadBits, deadKey.keysym);
            }
        }
    }

    void compareSequencesAfter(uint16_t dead, uint8_t deadBits, xkb_keysym_t deadKeysym)
    {
        const std::string deadWhere =
            combination(dead, deadBits, false) + " (" + XkbLayout::keysymName(deadKeysym) + ")";
        bool chainReported = false;
        for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
            if (!m_layout.hasKey(keycode) || !m_ours.hasRecords(keycode)
                || isModifierKeysym(m_layout.lookup(keycode, 0, false).keysym))
                continue;
            for (const uint8_t bits : levelCombinations) {
                const XkbKeyResult next = m_layout.lookup(keycode, bits, false);
                if (next.keysym == XKB_KEY_NoSymbol || next.ignoresLevelModifier)
                    continue;
                const XkbComposeResult composed = m_layout.compose({deadKeysym, next.keysym});
                const std::string where = deadWhere + " then " + combination(keycode, bits, false);
                if (composed.status == XkbComposeResult::Status::Composing) {
                    if (!chainReported)
                        add(Group::Limit, deadWhere + " then another dead key", "", "",
                            "chained dead keys are not compared");
                    chainReported = true;
                    continue;
                }
                if (composed.status != XkbComposeResult::Status::Composed)
                    continue;
                const OurResult ours = m_ours.pressAfter(dead, deadBits, keycode, bits);
                ++m_presses;
                const uint32_t expected = composed.characters.size() == 1 ? uint32_t(composed.characters[0]) : 0;
                if (ours.posted && expected != 0 && ours.character == expected)
                    continue;
                if (composed.characters.size() != 1)
                    add(Group::Limit, where, ourText(ours), std::to_string(composed.characters.size()) + " code points",
                        "a compose result of several code points");
                else if (expected > 0xffff)
                    add(Group::Limit, where, ourText(ours), characterText(expected), "a character outside the BMP");
                else
                    add(Group::DeadKeys, where, ours.posted ? characterText(ours.character) : "nothing posted",
                        characterText(expected));
            }
        }
    }

    OurTranslation m_ours;
    XkbLayout &m_layout;
    const std::vector<VKeymapFileGroup> m_groupNames;
    std::string m_wherePrefix;
    std::vector<KeymapDifference> m_differences;
    size_t m_presses = 0;
};

} // namespace

std::vector<KeymapDifference> compareWithLayout(const KeymapTablesView &tables, XkbLayout &layout, size_t *presses)
{
    return Comparison(tables, layout).run(presses);
}

std::optional<FileComparison> compareFile(const char *path, const XkbLayoutNames &names)
{
    const std::optional<VKeymapFileContents> contents = readKeymapFile(VString::fromLocal8Bit(path));
    if (!contents)
        return std::nullopt;
    const std::unique_ptr<XkbLayout> layout = XkbLayout::compile(names);
    if (!layout)
        return std::nullopt;
    FileComparison comparison;
    comparison.differences =
        compareWithLayout({contents->keymap.get(), int32_t(contents->keymapCount), contents->composeTable.get(),
                           int32_t(contents->composeCount), contents->groups},
                          *layout, &comparison.presses);
    return comparison;
}

bool anyFailure(const std::vector<KeymapDifference> &differences)
{
    return std::any_of(differences.begin(), differences.end(),
                       [](const KeymapDifference &difference) { return difference.isFailure(); });
}

int compareCommand(const char *path, const XkbLayoutNames &names)
{
    const std::optional<FileComparison> comparison = compareFile(path, names);
    if (!comparison)
        return 1;
    printDifferences(std::cout, comparison->differences, Shown::All, {}, comparison->presses);
    return anyFailure(comparison->differences) ? 1 : 0;
}
