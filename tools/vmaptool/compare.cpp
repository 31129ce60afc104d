#include "compare.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>

#include "level_pair_records.h"
#include "vframeworkqueue.h"
#include "vkeymapfile.h"
#include "vkeymapindex.h"
#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vkeytranslator.h"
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

// What one key press posted through our translation.
struct OurResult {
    bool deadKey = false;  // posted nothing: a dead key waits for the next key
    bool posted = false;
    uint32_t character = 0;  // 0 for none
    uint32_t key = 0;
};

// A receiver that keeps the last key event posted.
class LastKeyEvent : public VFrameworkReceiver {
public:
    LastKeyEvent() { VFrameworkQueue::addReceiver(this); }
    ~LastKeyEvent() override { VFrameworkQueue::removeReceiver(this); }
    LastKeyEvent(const LastKeyEvent &) = delete;
    LastKeyEvent &operator=(const LastKeyEvent &) = delete;

    void keyEvent(const VKeyEventRecord &record) override { m_last = record; }
    std::optional<VKeyEventRecord> take()
    {
        VFrameworkQueue::flush();
        std::optional<VKeyEventRecord> last = std::move(m_last);
        m_last.reset();
        return last;
    }

private:
    std::optional<VKeyEventRecord> m_last;
};

// Our translation with the keymap's tables, each press from a fresh key state.
class OurTranslation {
public:
    explicit OurTranslation(const KeymapTablesView &tables) : m_index(tables.keymap, tables.keymapSize)
    {
        m_translator.setTables(tables.keymap, tables.keymapSize, tables.composeTable, tables.composeSize);
        VFrameworkQueue::discard();
    }
    ~OurTranslation() { VFrameworkQueue::discard(); }
    OurTranslation(const OurTranslation &) = delete;
    OurTranslation &operator=(const OurTranslation &) = delete;

    OurResult press(uint16_t keycode, uint8_t bits, bool capsLock)
    {
        reset(capsLock);
        return pressNow(keycode, bits);
    }
    OurResult pressAfter(uint16_t deadKeycode, uint8_t deadBits, uint16_t keycode, uint8_t bits)
    {
        reset(false);
        pressNow(deadKeycode, deadBits);
        return pressNow(keycode, bits);
    }
    // Whether the key has a record of its own for exactly these held modifiers.
    bool hasRecordFor(uint16_t keycode, uint8_t bits, bool capsLock) const
    {
        const VKeymapIndex::Records found = m_index.find(keycode, bits, capsLock, false);
        return found.withModifiers >= 0 && m_index.keymap()[found.withModifiers].modifiers != 0;
    }
    // The framework key code of the record that a press finds (a dead key's posts nothing).
    uint32_t recordKey(uint16_t keycode, uint8_t bits, bool capsLock) const
    {
        const VKeymapIndex::Records found = m_index.find(keycode, bits, capsLock, false);
        const int32_t at = found.used();
        return at >= 0 ? m_index.keymap()[at].key & Vt::KeyCodeMask : uint32_t(Vt::Key_unknown);
    }
    bool hasRecords(uint16_t keycode) const
    {
        const VKeymapIndex::Records found = m_index.find(keycode, 0, false, false);
        return found.plain >= 0 || found.withModifiers >= 0;
    }

private:
    void reset(bool capsLock)
    {
        using Lock = VKeyState::Lock;
        m_translator.keyState = {.locks = capsLock ? VKeyState::Locks{Lock::Num, Lock::Caps}
                                                   : VKeyState::Locks{Lock::Num},
                                 .noZap = true,
                                 .composeEnabled = true};
        m_events.take();
    }
    OurResult pressNow(uint16_t keycode, uint8_t bits)
    {
        const bool waiting = m_translator.keyState.composeState != VKeyState::ComposeState::Idle;
        m_translator.keyState.modifierState = bits;
        m_translator.translateKey(keycode, true, false);
        const std::optional<VKeyEventRecord> event = m_events.take();
        if (!event)
            return {.deadKey = !waiting && m_translator.keyState.composeState == VKeyState::ComposeState::DeadKeyPending};
        return {false, true, event->text.isEmpty() ? 0u : uint32_t(event->text.at(0)), uint32_t(event->key)};
    }

    VKeymapIndex m_index;
    VKeyTranslator m_translator;
    LastKeyEvent m_events;
};

std::string characterText(uint32_t character)
{
    if (character == 0)
        return "no character";
    if (character > 0xffff) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "U+%05X", unsigned(character));
        return buffer;
    }
    return VKeymapText::characterField(uint16_t(character));
}

std::string keyText(uint32_t key)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", unsigned(key));
    return buffer;
}

std::string combination(uint16_t keycode, uint8_t bits, bool capsLock)
{
    std::string text = linuxKeyNameOrCode(keycode);
    std::string modifiers = bits ? VKeymapText::bitNames(bits, VKeymapText::ModifierNames) : std::string();
    if (capsLock)
        modifiers += (modifiers.empty() ? "" : "+") + std::string("Caps Lock");
    return modifiers.empty() ? text : text + " " + modifiers;
}

std::string ourText(const OurResult &ours)
{
    if (ours.deadKey)
        return "a dead key";
    return ours.posted ? characterText(ours.character) + ", key " + keyText(ours.key) : "nothing posted";
}

class Comparison {
public:
    Comparison(const KeymapTablesView &tables, const XkbLayout &layout) : m_ours(tables), m_layout(layout) {}

    std::vector<KeymapDifference> run()
    {
        if (m_layout.groupCount() > 1)
            add(Group::Limit, "groups 2 to " + std::to_string(m_layout.groupCount()), "", "",
                "the format has one group; only the first is compared");
        for (uint16_t keycode = 1; keycode <= LastKeycode; ++keycode) {
            if (!m_layout.hasKey(keycode) && !m_ours.hasRecords(keycode))
                continue;
            compareKey(keycode);
        }
        compareDeadKeys();
        return std::move(m_differences);
    }

private:
    void add(Group group, std::string where, std::string ours, std::string layout, std::string reason = {})
    {
        m_differences.push_back({group, std::move(where), std::move(ours), std::move(layout), std::move(reason)});
    }

    void compareKey(uint16_t keycode)
    {
        if (!m_layout.hasKey(keycode)) {
            const OurResult ours = m_ours.press(keycode, 0, false);
            if (ours.posted)
                add(Group::Addition, linuxKeyNameOrCode(keycode), ourText(ours), "no such key", "the layout lacks the key");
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
        const OurResult ours = m_ours.press(keycode, bits, capsLock);
        const std::string where = combination(keycode, bits, capsLock);
        const bool theirsDead = XkbLayout::isDeadKeysym(theirs.keysym);
        const FrameworkKey expected = frameworkKeyOf(theirs.keysym);
        const std::string layoutText =
            theirsDead ? "dead key " + XkbLayout::keysymName(theirs.keysym)
                       : characterText(expected.character) + ", key " + keyText(expected.key) + " ("
                             + XkbLayout::keysymName(theirs.keysym) + ")";

        // A dead key of ours posts nothing on its press, as the layout's does; its record names which one it is.
        const uint32_t ourDeadKey = ours.deadKey ? m_ours.recordKey(keycode, bits, capsLock) : 0;
        // Our compose key, like a dead key, posts nothing on its press.
        if (theirs.keysym == XKB_KEY_Multi_key && m_ours.recordKey(keycode, bits, capsLock) == Vt::Key_Multi_key)
            return false;
        const bool same = theirsDead ? ours.deadKey && ourDeadKey == expected.key
                                     : ours.posted && ours.character == expected.character && ours.key == expected.key;
        if (same)
            return false;
        if (theirs.ignoresLevelModifier) {
            if (m_ours.hasRecordFor(keycode, bits, capsLock) && !(capsLock && differsWithoutCaps))
                add(Group::Addition, where, ourText(ours), layoutText, "the layout's key ignores the modifier");
            return true;
        }
        if (capsLock && differsWithoutCaps)
            return true;

        if (theirs.capitalWithoutCharacter && ours.posted && ours.character != 0)
            add(Group::Addition, where, ourText(ours), layoutText,
                "XKB's capital is a keysym without a character; the keymap types the level's own");
        else if (capsLock && !capsExpressible(keycode, bits))
            add(Group::Limit, where, ourText(ours), layoutText,
                std::string(bits & ModAltGrBit ? "no order of records types this on the AltGr levels"
                                               : "no records can type this: the key's plain record also answers "
                                                 "Caps Lock, alone or (as a Letter) with Shift") +
                    (theirs.level >= 4 ? "; XKB's level " + std::to_string(theirs.level + 1) : std::string()));
        else if (theirs.level >= 4 && !capsLock)
            add(Group::Limit, where, ourText(ours), layoutText,
                "level " + std::to_string(theirs.level + 1) + "; the format has four");
        else if (expected.character > 0xffff)
            add(Group::Limit, where, ourText(ours), layoutText, "a character outside the BMP");
        else if (theirsDead && !hasOwnCharacter(theirs.keysym))
            add(Group::Limit, where, ourText(ours), layoutText,
                "a dead key that composes no character of its own, which a dead key record needs");
        else if (capsLock)
            add(Group::CapsLock, where, ourText(ours), layoutText);
        else if (theirsDead || ours.deadKey)
            add(Group::DeadKeys, where, ours.deadKey ? "a dead key, key " + keyText(ourDeadKey) : ourText(ours),
                layoutText + (theirsDead ? ", key " + keyText(expected.key) : ""));
        else if (!ours.posted)
            add(Group::KeyCodes, where, ourText(ours), layoutText);
        else {
            if (ours.character != expected.character)
                add(Group::Characters, where, characterText(ours.character), characterText(expected.character));
            if (ours.key != expected.key)
                add(Group::KeyCodes, where, keyText(ours.key), keyText(expected.key));
        }
        return true;
    }

    // Whether some records type what the layout types on the pair of levels
    // of bits (plain and Shift, or AltGr and Shift+AltGr), with Caps Lock off
    // and on. Where they do, a difference is a fault of the keymap.
    bool capsExpressible(uint16_t keycode, uint8_t bits) const
    {
        // Records standing for keysyms: the search only asks which targets are the same.
        std::vector<xkb_keysym_t> keysyms;
        const auto standFor = [&](xkb_keysym_t keysym) {
            auto found = std::find(keysyms.begin(), keysyms.end(), keysym);
            if (found == keysyms.end())
                found = keysyms.insert(keysyms.end(), keysym);
            return KeymapEntry{keycode, uint16_t(found - keysyms.begin()), 0, 0, 0, 0};
        };
        const uint8_t lower = bits & ModAltGrBit;
        LevelPairTargets targets;
        for (const bool capsLock : {false, true}) {
            for (const bool shift : {false, true})
                targets[capsLock][shift] =
                    standFor(m_layout.lookup(keycode, uint8_t(lower | (shift ? ModShiftBit : 0)), capsLock).keysym);
        }
        // The AltGr levels come after the key's plain record.
        std::vector<KeymapEntry> before;
        if (lower)
            before.push_back(standFor(m_layout.lookup(keycode, 0, false).keysym));
        return levelPairRecords(before, keycode, lower, targets).has_value();
    }

    // Whether the dead key pressed twice, or followed by space, composes one
    // BMP character: the character a dead key record starts its sequences with.
    bool hasOwnCharacter(xkb_keysym_t dead) const
    {
        if (!m_layout.canCompose())
            return true;
        for (const xkb_keysym_t second : {dead, xkb_keysym_t(XKB_KEY_space)}) {
            const XkbComposeResult composed = m_layout.compose({dead, second});
            if (composed.status == XkbComposeResult::Status::Composed && composed.characters.size() == 1
                && composed.characters[0] <= 0xffff)
                return true;
        }
        return false;
    }

    // Control and Alt on a letter key: the key code, which shortcuts match.
    void compareShortcut(uint16_t keycode, uint8_t bits)
    {
        const XkbKeyResult theirs = m_layout.lookup(keycode, bits, false);
        const OurResult ours = m_ours.press(keycode, bits, false);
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
        const std::string deadWhere = combination(dead, deadBits, false) + " (" + XkbLayout::keysymName(deadKeysym) + ")";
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
    const XkbLayout &m_layout;
    std::vector<KeymapDifference> m_differences;
};

struct GroupHeading {
    Group group;
    const char *heading;
};

constexpr GroupHeading groupHeadings[] = {
    {Group::Characters, "characters"},
    {Group::KeyCodes, "key codes"},
    {Group::DeadKeys, "dead keys"},
    {Group::CapsLock, "Caps Lock"},
    {Group::Limit, "limits of the format (not failures)"},
    {Group::Addition, "additions: bindings the layout does not have (not failures)"},
    {Group::LeftOut, "keys of the layout that the keymap leaves out: they type nothing (not failures)"},
};

} // namespace

std::vector<KeymapDifference> compareWithLayout(const KeymapTablesView &tables, const XkbLayout &layout)
{
    return Comparison(tables, layout).run();
}

void printDifferences(std::ostream &out, const std::vector<KeymapDifference> &differences, Shown shown,
                      std::string_view summaryPrefix)
{
    size_t failures = 0, limits = 0, additions = 0, leftOut = 0;
    for (const GroupHeading &heading : groupHeadings) {
        size_t count = 0;
        for (const KeymapDifference &difference : differences)
            count += difference.group == heading.group;
        (heading.group == Group::Limit      ? limits
         : heading.group == Group::Addition ? additions
         : heading.group == Group::LeftOut  ? leftOut
                                            : failures) += count;
        if (count == 0 || (shown == Shown::Failures && !KeymapDifference::isFailure(heading.group)))
            continue;
        out << heading.heading << " (" << count << "):\n";
        if (heading.group == Group::LeftOut) {
            const char *separator = "  ";
            for (const KeymapDifference &difference : differences) {
                if (difference.group == Group::LeftOut) {
                    out << separator << difference.where;
                    separator = " ";
                }
            }
            out << '\n';
        }
        for (const KeymapDifference &difference : differences) {
            if (difference.group != heading.group || heading.group == Group::LeftOut)
                continue;
            out << "  " << difference.where;
            if (!difference.ours.empty() || !difference.layout.empty())
                out << ": ours " << difference.ours << ", layout " << difference.layout;
            if (!difference.reason.empty())
                out << (difference.ours.empty() && difference.layout.empty() ? ": " : "; ") << difference.reason;
            out << '\n';
        }
    }
    out << summaryPrefix << failures << " differences, " << limits << " within the format's limits, " << additions << " additions, "
        << leftOut << " keys left out\n";
}

std::optional<std::vector<KeymapDifference>> compareFile(const char *path, const XkbLayoutNames &names)
{
    const std::optional<VKeymapFileContents> contents = readKeymapFile(VString::fromLocal8Bit(path));
    if (!contents)
        return std::nullopt;
    const std::unique_ptr<XkbLayout> layout = XkbLayout::compile(names);
    if (!layout)
        return std::nullopt;
    return compareWithLayout({contents->keymap.get(), int32_t(contents->keymapCount), contents->composeTable.get(),
                              int32_t(contents->composeCount)},
                             *layout);
}

bool anyFailure(const std::vector<KeymapDifference> &differences)
{
    return std::any_of(differences.begin(), differences.end(),
                       [](const KeymapDifference &difference) { return difference.isFailure(); });
}

int compareCommand(const char *path, const XkbLayoutNames &names)
{
    const std::optional<std::vector<KeymapDifference>> differences = compareFile(path, names);
    if (!differences)
        return 1;
    printDifferences(std::cout, *differences);
    return anyFailure(*differences) ? 1 : 0;
}
