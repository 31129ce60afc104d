#include "compare.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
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
// Every combination of Shift, AltGr, Control and Alt.
constexpr uint8_t AllCombinations = 16;

// Shortcuts are compared without AltGr: with Control or Alt, AltGr leaves a
// letter key posting its letter, as in the built-in keymap.
constexpr bool comparedCombination(uint8_t bits)
{
    return !((bits & ModAltGrBit) && (bits & (ModControlBit | ModAltBit)));
}

// What the two sides gave for one press, and whether they differ there.
struct Outcome {
    bool compared = false;
    bool differs = false;
    xkb_keysym_t theirs = XKB_KEY_NoSymbol;
    OurResult ours;

    // The same results on both sides: a difference there says nothing new.
    bool sameResults(const Outcome &other) const
    {
        return compared && other.compared && theirs == other.theirs && ours == other.ours;
    }
};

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
            m_saidForKey.clear();
            m_typesAlone.clear();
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
            comparePress({keycode, 0, false, true});
            return;
        }
        // Every combination, with Caps Lock off and on, and Num Lock on and
        // off. A difference with Caps Lock is reported only where the key
        // agrees without it; one with Num Lock off only where Num Lock
        // changes what one side types.
        for (uint8_t bits = 0; bits < AllCombinations; ++bits) {
            if (!comparedCombination(bits))
                continue;
            const Outcome numLock = comparePress({keycode, bits, false, true});
            const Outcome capsNumLock = comparePress({keycode, bits, true, true}, &numLock);
            const Outcome plain = comparePress({keycode, bits, false, false}, nullptr, &numLock);
            comparePress({keycode, bits, true, false}, &plain, &capsNumLock);
        }
    }

    // The record a press takes (record) is a system key combination: it posts
    // no key event, and the built-in keymap's combinations stand on every layout.
    static bool isSystemKey(const KeymapEntry *record)
    {
        return record && (record->flags & SystemKey) && record->special != 0;
    }

    // Whether our press, which took record, types what the layout's does.
    // With Control or Alt held the key code is compared, which shortcuts
    // match; a dead key of ours posts nothing on its press, as the layout's
    // does, and its record names which one it is (with or without a
    // character of its own).
    static bool typesTheSame(const KeyPress &press, const XkbKeyResult &theirs, const OurResult &ours,
                             const KeymapEntry *record)
    {
        const uint32_t recordKey = record ? record->key & Vt::KeyCodeMask : uint32_t(Vt::Key_unknown);
        // Our compose key, like a dead key, posts nothing on its press.
        if (theirs.keysym == XKB_KEY_Multi_key && recordKey == Vt::Key_Multi_key)
            return true;
        const FrameworkKey expected = frameworkKeyOf(theirs.keysym);
        if (press.shortcut())
            return ours.posted && ours.key == expected.key;
        if (XkbLayout::isDeadKeysym(theirs.keysym))
            return !ours.posted && record && (record->flags & DeadKey) && recordKey == expected.key;
        return ours.posted && ours.character == expected.character && ours.key == expected.key;
    }

    // One press on both sides, reported where it differs, unless the same
    // press without Caps Lock differs too (withoutCaps) or the same press with
    // Num Lock on gave the same on both sides (withNumLock).
    Outcome comparePress(const KeyPress &press, const Outcome *withoutCaps = nullptr,
                         const Outcome *withNumLock = nullptr)
    {
        // Num Lock leaves the record a press takes as it is.
        const KeymapEntry *record = m_ours.usedRecord(press.keycode, press.bits, press.capsLock);
        if (isSystemKey(record))
            return {};
        const XkbKeyResult theirs = m_layout.lookup(press.keycode, press.bits, press.capsLock, press.numLock);
        KeyLevel level{press,
                       theirs,
                       frameworkKeyOf(theirs.keysym),
                       m_ours.press(press.keycode, press.bits, press.capsLock, press.numLock),
                       m_ours.hasRecordFor(press.keycode, press.bits, press.capsLock),
                       false};
        ++m_presses;
        Outcome outcome{true, !typesTheSame(press, theirs, level.ours, record), theirs.keysym, level.ours};
        if (!outcome.differs || (withoutCaps && withoutCaps->differs) ||
            (withNumLock && outcome.sameResults(*withNumLock)))
            return outcome;
        KeyPress toggled = press;
        toggled.numLock = !press.numLock;
        level.agreesWithNumLockToggled =
            typesTheSame(toggled, m_layout.lookup(press.keycode, press.bits, press.capsLock, toggled.numLock),
                         m_ours.press(press.keycode, press.bits, press.capsLock, toggled.numLock), record);
        const std::string where = pressText(press);
        const uint32_t ourDeadKey = record && (record->flags & DeadKey) ? record->key & Vt::KeyCodeMask : 0;
        for (const DifferenceKind &kind : classifyLevel(m_layout, level)) {
            if (kind.oncePerKey && !m_saidForKey.insert(press.keycode).second)
                continue;
            addLevelDifference(kind, where, level, ourDeadKey);
        }
        return outcome;
    }

    // KEY_A Shift+Caps Lock, with ", Num Lock off" where it is.
    static std::string pressText(const KeyPress &press)
    {
        return combination(press.keycode, press.bits, press.capsLock) + (press.numLock ? "" : ", Num Lock off");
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
            add(kind.group, where,
                ourDeadKey && !ours.posted ? "a dead key, key " + keyText(ourDeadKey) : ourText(ours),
                layoutText(level.theirs) + (theirsDead ? ", key " + keyText(level.expected.key) : ""));
        else if (kind.group == Group::Characters)
            add(kind.group, where, characterText(ours.character), characterText(level.expected.character));
        else if (kind.group == Group::KeyCodes && ours.posted)
            add(kind.group, where, keyText(ours.key), keyText(level.expected.key));
        else
            add(kind.group, where, ourText(ours), layoutText(level.theirs), kind.reason);
    }

    // Every dead key of the layout, with Num Lock on and, where Num Lock
    // changes what the layout's keys give, off.
    void compareDeadKeys()
    {
        if (!m_layout.canCompose())
            return;
        for (uint16_t dead = 1; dead <= LastKeycode; ++dead) {
            if (!m_layout.hasKey(dead))
                continue;
            for (const uint8_t deadBits : levelCombinations) {
                for (const bool numLock : {true, false}) {
                    const XkbKeyResult deadKey = m_layout.lookup(dead, deadBits, false, numLock);
                    const KeymapEntry *record = m_ours.usedRecord(dead, deadBits, false);
                    // Where our key is no dead key, or the layout's lies above
                    // the fourth level, the key comparison has said so.
                    if (XkbLayout::isDeadKeysym(deadKey.keysym) && deadKey.level < 4 && record &&
                        (record->flags & DeadKey))
                        compareSequencesAfter({dead, deadBits, false, numLock}, deadKey.keysym);
                }
            }
        }
    }

    // Whether our press alone types the character of the layout's keysym (or
    // is the same dead key): where it does not, the key comparison has said
    // so, and a sequence ending in it would say it again. Asked once per press.
    bool typesAlone(const KeyPress &press, xkb_keysym_t keysym)
    {
        const uint32_t at = uint32_t(press.keycode) << 8 | uint32_t(press.bits) << 2 | uint32_t(press.capsLock) << 1 |
                            uint32_t(press.numLock);
        auto found = m_typesAlone.find(at);
        if (found == m_typesAlone.end()) {
            const OurResult ours = m_ours.press(press.keycode, press.bits, press.capsLock, press.numLock);
            const bool same = XkbLayout::isDeadKeysym(keysym)
                                  ? ours.deadKey
                                  : ours.posted && ours.character == frameworkKeyOf(keysym).character;
            found = m_typesAlone.emplace(at, same).first;
        }
        return found->second;
    }

    // What the layout's compose table makes of a dead key and the next keysym,
    // asked once per pair.
    const XkbComposeResult &composed(xkb_keysym_t dead, xkb_keysym_t next)
    {
        const auto pair = std::make_pair(dead, next);
        auto found = m_composed.find(pair);
        if (found == m_composed.end())
            found = m_composed.emplace(pair, m_layout.compose({dead, next})).first;
        return found->second;
    }

    // The dead key followed by every key at every level, with Caps Lock off
    // and on; where Caps Lock changes nothing on the layout's side, once, and
    // with Num Lock off only where Num Lock changes what the layout gives.
    void compareSequencesAfter(const KeyPress &deadPress, xkb_keysym_t deadKeysym)
    {
        const bool numLock = deadPress.numLock;
        const bool deadAsWithNumLock =
            !numLock && m_layout.lookup(deadPress.keycode, deadPress.bits, false, true).keysym == deadKeysym;
        const std::string deadWhere = combination(deadPress.keycode, deadPress.bits, false) + " (" +
                                      XkbLayout::keysymName(deadKeysym) + ")" + (numLock ? "" : ", Num Lock off");
        bool chainReported = false;
        for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
            if (!m_layout.hasKey(keycode) || !m_ours.hasRecords(keycode)
                || isModifierKeysym(m_layout.lookup(keycode, 0, false).keysym))
                continue;
            for (const uint8_t bits : levelCombinations) {
                xkb_keysym_t withoutCaps = XKB_KEY_NoSymbol;
                bool differedWithoutCaps = false;
                for (const bool capsLock : {false, true}) {
                    const XkbKeyResult next = m_layout.lookup(keycode, bits, capsLock, numLock);
                    if (next.keysym == XKB_KEY_NoSymbol || (capsLock && next.keysym == withoutCaps) ||
                        next.level >= 4 ||
                        (deadAsWithNumLock && next.keysym == m_layout.lookup(keycode, bits, capsLock, true).keysym) ||
                        !typesAlone({keycode, bits, capsLock, numLock}, next.keysym))
                        continue;
                    withoutCaps = next.keysym;
                    const XkbComposeResult &result = composed(deadKeysym, next.keysym);
                    if (result.status == XkbComposeResult::Status::Composing) {
                        if (!chainReported)
                            add(Group::Limit, deadWhere + " then another dead key", "", "",
                                "chained dead keys are not compared");
                        chainReported = true;
                        continue;
                    }
                    if (result.status != XkbComposeResult::Status::Composed)
                        continue;
                    const OurResult ours =
                        m_ours.pressAfter(deadPress.keycode, deadPress.bits, keycode, bits, capsLock, numLock);
                    ++m_presses;
                    const uint32_t expected = result.characters.size() == 1 ? uint32_t(result.characters[0]) : 0;
                    if (ours.posted && expected != 0 && ours.character == expected)
                        continue;
                    if (capsLock && differedWithoutCaps)
                        continue;
                    differedWithoutCaps = !capsLock;
                    const std::string where = deadWhere + " then " + combination(keycode, bits, capsLock);
                    if (result.characters.size() != 1)
                        add(Group::Limit, where, ourText(ours),
                            std::to_string(result.characters.size()) + " code points",
                            "a compose result of several code points");
                    else if (expected > 0xffff)
                        add(Group::Limit, where, ourText(ours), characterText(expected), "a character outside the BMP");
                    else
                        add(Group::DeadKeys, where, ours.posted ? characterText(ours.character) : "nothing posted",
                            characterText(expected));
                }
            }
        }
    }

    OurTranslation m_ours;
    XkbLayout &m_layout;
    const std::vector<VKeymapFileGroup> m_groupNames;
    std::string m_wherePrefix;
    std::vector<KeymapDifference> m_differences;
    size_t m_presses = 0;
    std::map<std::pair<xkb_keysym_t, xkb_keysym_t>, XkbComposeResult> m_composed;
    std::set<uint16_t> m_saidForKey;        // the keys of the group whose once-per-key limit is said
    std::map<uint32_t, bool> m_typesAlone;  // by press, in the group
};

} // namespace

std::vector<KeymapDifference> compareWithLayout(const KeymapTablesView &tables, XkbLayout &layout, size_t *presses)
{
    return Comparison(tables, layout).run(presses);
}

const char *const builtinDesign =
    "the built-in US keymap, which differs from XKB's us by design: AltGr types dead keys, brackets and the "
    "compose key (AltGr+.), and Shift+AltGr the plain level where it has no record; Control with digits and "
    "brackets posts the control keys of a console (Ctrl+3 Escape, Ctrl+8 Backspace); Shift with Control or Alt "
    "posts the plain level of the digit and punctuation keys; Shift on the keypad types the digit with Num Lock "
    "on; SysRq posts Control+\\, Right Alt is AltGr, and Stop and Play/Pause post the framework's own keys";

namespace {

bool holdsBuiltinTables(const VKeymapFileContents &contents)
{
    return contents.groups.empty() && contents.keymapCount == uint32_t(BuiltinKeymapSize) &&
           contents.composeCount == uint32_t(BuiltinComposeTableSize) &&
           std::equal(builtinKeymap, builtinKeymap + BuiltinKeymapSize, contents.keymap.get()) &&
           std::equal(builtinComposeTable, builtinComposeTable + BuiltinComposeTableSize, contents.composeTable.get());
}

} // namespace

std::optional<FileComparison> compareFile(const char *path, const XkbLayoutNames &names)
{
    const std::optional<VKeymapFileContents> contents = readKeymapFile(VString::fromLocal8Bit(path));
    if (!contents)
        return std::nullopt;
    const std::unique_ptr<XkbLayout> layout = XkbLayout::compile(names);
    if (!layout)
        return std::nullopt;
    FileComparison comparison;
    comparison.builtin = holdsBuiltinTables(*contents);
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
    if (comparison->builtin)
        std::cout << path << ": " << builtinDesign << ".\n";
    printDifferences(std::cout, comparison->differences, Shown::All, {}, comparison->presses);
    return anyFailure(comparison->differences) ? 1 : 0;
}
