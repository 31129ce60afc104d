#include "from_xkb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include "compose_records.h"
#include "conversion_limits.h"
#include "group_switch_records.h"
#include "keypad_records.h"
#include "xkb_group_switches.h"
#include "level_pair_records.h"
#include "typed_characters.h"
#include "vkeymapindex.h"
#include "vlinuxkeynames.h"
#include "vnamespace.h"
#include "xkb_framework_keys.h"
#include "xkb_system.h"

using namespace VKeymap;

namespace {

// The four levels a record can reach, as modifier bits: plain, Shift, AltGr, Shift+AltGr.
constexpr uint8_t levelModifiers[4] = {0, ModShiftBit, ModAltGrBit, ModShiftBit | ModAltGrBit};
constexpr uint8_t ControlAndAlt = ModControlBit | ModAltBit;
// The combinations of shortcuts, with and without Shift; AltGr with them
// leaves a letter key posting its letter, as in the built-in keymap.
constexpr uint8_t shortcutModifiers[] = {ModControlBit, ModShiftBit | ModControlBit, ModAltBit, ModShiftBit | ModAltBit,
                                         ControlAndAlt, ModShiftBit | ControlAndAlt};

// The framework's modifier flags of the modifier bits (AltGr has none).
constexpr uint32_t frameworkFlags(uint8_t bits)
{
    return ((bits & ModShiftBit) ? uint32_t(Vt::ShiftModifier) : 0u) |
           ((bits & ModControlBit) ? uint32_t(Vt::ControlModifier) : 0u) |
           ((bits & ModAltBit) ? uint32_t(Vt::AltModifier) : 0u);
}

// A keysym of a level that stands for no framework key and types no
// character (Ctrl+Alt on the keypad's operators: XF86ClearGrab): the plain
// record answers there rather than a record that posts the unknown key.
bool standsForNoKey(xkb_keysym_t keysym)
{
    const FrameworkKey key = frameworkKeyOf(keysym);
    return key.key == Vt::Key_unknown && key.character == 0;
}

// XKB key codes are evdev key codes plus 8.
constexpr xkb_keycode_t xkbKeycode(uint16_t keycode) { return xkb_keycode_t(keycode) + 8; }
constexpr uint16_t highestKeycode = 255 - 8;

class Converter {
public:
    Converter(xkb_context *context, xkb_keymap *keymap)
        : m_keymap(keymap), m_masks(keymap), m_state(xkb_state_new(keymap)), m_compose(context, m_limits)
    {
    }

    // With problems, the ways the keymap switches groups that records cannot express.
    ConvertedKeymap convert(const std::vector<std::string> &groupNames, std::vector<std::string> &problems)
    {
        ConvertedKeymap converted;
        const uint32_t groups = std::max<uint32_t>(xkb_keymap_num_layouts(m_keymap), 1);
        GroupSwitchRecords switches(m_keymap, m_masks);
        for (m_group = 0; m_group < groups; ++m_group) {
            m_records.clear();
            m_latinGroup = hasLatinLetters();
            for (uint16_t keycode = 1; keycode <= highestKeycode; ++keycode)
                convertKey(keycode);
            addBuiltinByPosition();
            // Within a key code the order is the converter's: it matters where Caps Lock is not a swap.
            std::stable_sort(m_records.begin(), m_records.end(),
                             [](const KeymapEntry &a, const KeymapEntry &b) { return a.keycode < b.keycode; });
            switches.apply(m_group, m_records, [this](uint16_t keycode, uint8_t modifiers) {
                return levelRecord(keycode, keysymAt(keycode, modifiers), modifiers);
            });
            converted.keymap.insert(converted.keymap.end(), m_records.begin(), m_records.end());
            if (groups > 1)
                converted.groups.push_back({groupNames.size() == groups ? groupNames[m_group]
                                                                        : "group" + std::to_string(m_group + 1),
                                            uint32_t(m_records.size())});
        }
        problems = switches.problems();
        converted.switchKeys = switches.switchKeys();
        if (groups > 1) {
            std::string why;
            if (const std::optional<int32_t> led = xkbGroupLed(m_keymap, why))
                converted.groupLed = *led;
            else
                problems.push_back(why);
        }
        TypedCharacters typed = m_layoutCharacters;
        addTyped(typed, m_capsCharacters);
        converted.composeTable = m_compose.records(typed, m_hasComposeKey);
        converted.composeTableMissing = m_compose.tableMissing();
        converted.limits = m_limits.lines();
        return converted;
    }

private:
    struct Levels {
        bool keypad = false;                            // read with Num Lock on, and off too
        std::array<xkb_keysym_t, 4> plain{};            // Caps Lock off
        std::array<xkb_keysym_t, 4> withCaps{};         // Caps Lock on
        std::array<xkb_keysym_t, 4> withoutNumLock{};   // keypad keys: Num Lock off, Caps Lock off
        std::array<xkb_level_index_t, 4> levelIndex{};  // the XKB level of each plain one
    };

    // The keysym that the key gives in the group being converted under the
    // modifiers held and locked, and (where asked) the level it is on.
    xkb_keysym_t keysymWith(uint16_t keycode, xkb_mod_mask_t held, xkb_mod_mask_t locked,
                            xkb_level_index_t *level = nullptr) const
    {
        if (!m_state)
            return XKB_KEY_NoSymbol;
        xkb_state_update_mask(m_state.get(), held, 0, locked, 0, 0, m_group);
        if (level)
            *level = xkb_state_key_get_level(m_state.get(), xkbKeycode(keycode), keyGroupOf(keycode));
        return xkb_state_key_get_one_sym(m_state.get(), xkbKeycode(keycode));
    }

    // Num Lock chooses levels of the keypad only: a key that gives a keypad
    // keysym without it, or one on the keypad that gives one with it. Every
    // other key is read with Num Lock off, for a layout may use it as a lock
    // of its own (de neo locks its fifth level with it).
    bool isKeypadKey(uint16_t keycode) const
    {
        return isKeypadKeysym(keysymWith(keycode, 0, 0)) ||
               (onKeypad(keycode) && isKeypadKeysym(keysymWith(keycode, 0, m_masks.num)));
    }

    xkb_mod_mask_t numLockOf(uint16_t keycode) const { return isKeypadKey(keycode) ? m_masks.num : 0; }

    Levels levelsOf(uint16_t keycode) const
    {
        Levels levels;
        levels.keypad = isKeypadKey(keycode);
        // The keypad is read with Num Lock on: it types digits there, and the
        // translator itself navigates while it is off, where the records let it.
        const xkb_mod_mask_t numLock = levels.keypad ? m_masks.num : 0;
        for (size_t level = 0; level < 4; ++level) {
            const xkb_mod_mask_t held = m_masks.of(levelModifiers[level]);
            levels.plain[level] = keysymWith(keycode, held, numLock, &levels.levelIndex[level]);
            levels.withCaps[level] = keysymWith(keycode, held, numLock | m_masks.caps);
            levels.withoutNumLock[level] = keysymWith(keycode, held, 0);
        }
        return levels;
    }

    // What the key gives in the group being converted under any of the
    // modifier bits Shift, AltGr, Control and Alt (Num Lock on for the keypad).
    xkb_keysym_t keysymAt(uint16_t keycode, uint8_t modifiers) const
    {
        return keysymWith(keycode, m_masks.of(modifiers), numLockOf(keycode));
    }

    // The group of its own symbols that a key takes in the group being converted.
    xkb_layout_index_t keyGroupOf(uint16_t keycode) const { return keyGroup(m_keymap, xkbKeycode(keycode), m_group); }

    uint16_t characterOf(xkb_keysym_t keysym, uint16_t keycode)
    {
        if (namedFrameworkKey(keysym))
            return NoCharacter;
        const uint32_t codePoint = xkb_keysym_to_utf32(keysym);
        if (codePoint > 0xffff)
            m_limits.note("characters outside the BMP", linuxKeyNameOrCode(keycode));
        return bmpCharacter(codePoint);
    }

    // Letters post their capital as the key code, as the built-in keymap does.
    uint32_t keyOf(xkb_keysym_t keysym, uint16_t character) const
    {
        if (const std::optional<uint32_t> key = namedFrameworkKey(keysym))
            // Shift+Tab is written as Tab: the translator itself makes Backtab of it.
            return *key == Vt::Key_Backtab ? uint32_t(Vt::Key_Tab) : *key;
        if (character == NoCharacter)
            return Vt::Key_unknown;
        const uint16_t upper = bmpCharacter(xkb_keysym_to_utf32(xkb_keysym_to_upper(keysym)));
        return upper != NoCharacter ? upper : character;
    }

    static bool isDeadKey(xkb_keysym_t keysym)
    {
        return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay;
    }

    // The record of one level; its character goes into characters (by default
    // the layout's, which dead keys compose with).
    KeymapEntry levelRecord(uint16_t keycode, xkb_keysym_t keysym, uint8_t modifiers,
                            TypedCharacters *characters = nullptr)
    {
        if (isDeadKey(keysym)) {
            const uint32_t key = namedFrameworkKey(keysym).value_or(Vt::Key_unknown);
            return {keycode, m_compose.deadKeyCharacter(keysym), key, modifiers, DeadKey, 0};
        }
        if (keysym == XKB_KEY_Multi_key)
            m_hasComposeKey = true;
        const uint16_t character = characterOf(keysym, keycode);
        if (character != NoCharacter)
            addTyped(characters ? *characters : m_layoutCharacters, character, keysym);
        return {keycode, character, keyOf(keysym, character), modifiers, 0, 0};
    }

    // What Caps Lock does to the pair of levels from lower: nothing, a swap of the two, or something else.
    enum class CapsEffect { None, Swap, Other };
    static CapsEffect capsEffect(const Levels &levels, int lower)
    {
        const xkb_keysym_t low = levels.plain[size_t(lower)];
        const xkb_keysym_t high = levels.plain[size_t(lower + 1)];
        const xkb_keysym_t capsLow = levels.withCaps[size_t(lower)];
        const xkb_keysym_t capsHigh = levels.withCaps[size_t(lower + 1)];
        if (capsLow == low && capsHigh == high)
            return CapsEffect::None;
        if (low != high && capsLow == high && capsHigh == low)
            return CapsEffect::Swap;
        return CapsEffect::Other;
    }

    using LevelRecords = std::array<KeymapEntry, 4>;
    // What the steps of converting a key that types share.
    struct TypingKey {
        uint16_t keycode;
        Levels levels;
        std::array<CapsEffect, 2> effect;  // on the plain levels, on the AltGr levels
        LevelRecords records;              // each level's own
        std::vector<xkb_keysym_t> typed;   // what the key's records type, Caps Lock's included
    };

    // Caps Lock results the records keep the level's own keysym for: a capital
    // without a character (libxkbcommon 1.5 makes 0x39c of µ, which types
    // nothing) and a character outside the BMP. A level without a symbol is
    // typed as such (us dvp: Caps Lock+AltGr+3 types nothing).
    void keepCapitalsWithoutCharacter(uint16_t keycode, Levels &levels)
    {
        for (size_t level = 0; level < 4; ++level) {
            const xkb_keysym_t withCaps = levels.withCaps[level];
            if (withCaps == levels.plain[level] || isDeadKey(withCaps) || namedFrameworkKey(withCaps))
                continue;
            const uint32_t codePoint = xkb_keysym_to_utf32(withCaps);
            if (codePoint == 0 && withCaps == xkb_keysym_to_upper(levels.plain[level]))
                m_limits.note("Caps Lock giving a keysym without a character, the level's own kept",
                              linuxKeyNameOrCode(keycode));
            else if (codePoint != 0 && bmpCharacter(codePoint) == NoCharacter)
                m_limits.note("characters outside the BMP", linuxKeyNameOrCode(keycode));
            else
                continue;
            levels.withCaps[level] = levels.plain[level];
        }
    }

    // typed: the keysyms the key's records type, Caps Lock's included.
    void noteLevelsAboveFour(uint16_t keycode, const std::vector<xkb_keysym_t> &typed)
    {
        const xkb_layout_index_t group = keyGroupOf(keycode);
        const xkb_level_index_t count = xkb_keymap_num_levels_for_key(m_keymap, xkbKeycode(keycode), group);
        for (xkb_level_index_t level = 4; level < count; ++level) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(m_keymap, xkbKeycode(keycode), group, level, &syms) != 1)
                continue;
            const bool reached = std::find(typed.begin(), typed.end(), syms[0]) != typed.end();
            if (!reached && bmpCharacter(xkb_keysym_to_utf32(syms[0])) != NoCharacter) {
                m_limits.note("levels above the fourth", linuxKeyNameOrCode(keycode));
                return;
            }
        }
    }

    // Whether the group being converted has a Latin letter on the plain level
    // of a letter key of the built-in keymap.
    bool hasLatinLetters() const
    {
        for (const KeymapEntry &record : builtinKeymap) {
            const xkb_keysym_t plain = keysymWith(record.keycode, 0, 0);
            if ((record.flags & Letter) && record.modifiers == 0 && plain >= 'a' && plain <= 'z')
                return true;
        }
        return false;
    }

    // The capital letter the built-in keymap posts with Control and Alt on this
    // key: the layout's own Latin letter; in a layout without Latin letters,
    // for a letter of its script, cased (ru, gr) or not (il, th), the Latin
    // letter of the first layout of the keymap's that has one on the key
    // (us,ru: Ctrl+С posts C; de,ru: the key of Y posts Z), so that a shortcut
    // is the same in every group, else the US letter of the key's position. 0
    // for keys that are not letters.
    uint32_t controlLetter(uint16_t keycode, xkb_keysym_t plain) const
    {
        if (plain >= 'a' && plain <= 'z')
            return plain - 0x20;
        const bool cased = xkb_keysym_to_upper(plain) != plain;
        const uint32_t character = xkb_keysym_to_utf32(plain);
        if (m_latinGroup || !(cased || (character > 0x7f && !isDeadKey(plain))))
            return 0;
        for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(m_keymap); ++group) {
            const xkb_keysym_t *syms = nullptr;
            const xkb_layout_index_t keyGroupThere = keyGroup(m_keymap, xkbKeycode(keycode), group);
            if (xkb_keymap_key_get_syms_by_level(m_keymap, xkbKeycode(keycode), keyGroupThere, 0, &syms) == 1
                && syms[0] >= 'a' && syms[0] <= 'z')
                return syms[0] - 0x20;
        }
        for (const KeymapEntry &record : builtinKeymap) {
            if (record.keycode == keycode && record.modifiers == 0 && (record.flags & Letter))
                return record.key;
        }
        return 0;
    }

    void convertKey(uint16_t keycode)
    {
        Levels levels = levelsOf(keycode);
        const xkb_keysym_t plain = levels.plain[0];
        if (plain == XKB_KEY_NoSymbol)
            return;
        if (addModifierOrLockKey(keycode, namedFrameworkKey(plain).value_or(0)))
            return;
        if (levels.keypad)
            convertKeypadKey(keycode, levels);
        else
            convertTypingKey(keycode, levels);
    }

    // Modifier and lock keys: the plain record only, as in the built-in keymap.
    // False for any other key.
    bool addModifierOrLockKey(uint16_t keycode, uint32_t plainKey)
    {
        static constexpr std::pair<uint32_t, uint8_t> modifierKeys[] = {
            {Vt::Key_Shift, ModShiftBit}, {Vt::Key_Control, ModControlBit},
            {Vt::Key_Alt, ModAltBit}, {Vt::Key_AltGr, ModAltGrBit}};
        for (const auto &[key, bit] : modifierKeys) {
            if (plainKey == key) {
                m_records.push_back({keycode, NoCharacter, key, 0, Modifier, bit});
                return true;
            }
        }
        if (plainKey < Vt::Key_CapsLock || plainKey > Vt::Key_ScrollLock)
            return false;
        m_records.push_back({keycode, NoCharacter, plainKey, 0, 0, 0});
        // Alt+Scroll Lock still flips the lock.
        if (plainKey == Vt::Key_ScrollLock)
            m_records.push_back({keycode, NoCharacter, plainKey, ModAltBit, 0, 0});
        return true;
    }

    // Each level the plain record does not answer gets a record that types
    // it with Num Lock on and off, as far as one can; so do Shift, Control and
    // Alt where they choose other keysyms (Shift+Control with Num Lock on
    // navigates as Shift does).
    void convertKeypadKey(uint16_t keycode, const Levels &levels)
    {
        const KeypadLevel plain{levels.plain[0], levels.withoutNumLock[0], levels.levelIndex[0]};
        const auto answeredByPlain = [&](const KeypadLevel &level) {
            return level.withNumLock == plain.withNumLock && level.withoutNumLock == plain.withoutNumLock;
        };
        m_records.push_back(keypadRecord(keycode, plain, 0));
        for (size_t level = 1; level < 4; ++level) {
            const KeypadLevel keys{levels.plain[level], levels.withoutNumLock[level], levels.levelIndex[level]};
            if (!answeredByPlain(keys))
                m_records.push_back(keypadRecord(keycode, keys, levelModifiers[level]));
        }
        for (const uint8_t shortcut : shortcutModifiers) {
            const xkb_mod_mask_t held = m_masks.of(shortcut);
            KeypadLevel keys{};
            keys.withNumLock = keysymWith(keycode, held, m_masks.num, &keys.levelWithNumLock);
            keys.withoutNumLock = keysymWith(keycode, held, 0);
            if (!answeredByPlain(keys) && !standsForNoKey(keys.withNumLock))
                m_records.push_back(keypadRecord(keycode, keys, shortcut));
        }
    }

    // A record with the Keypad flag brings its modifier flags: it gets none
    // added, so it carries those of its own modifiers.
    KeymapEntry keypadRecord(uint16_t keycode, const KeypadLevel &keys, uint8_t modifiers)
    {
        const KeypadChoice choice = keypadChoice(keycode, keys);
        if (choice.inexpressible)
            m_limits.note("keypad keys typing with Num Lock off neither their Num Lock level nor their navigation "
                          "key (Shift inverting Num Lock)",
                          linuxKeyNameOrCode(keycode));
        KeymapEntry record = levelRecord(keycode, choice.keysym, modifiers);
        if (choice.keypadFlag)
            record.key |= Vt::KeypadModifier | frameworkFlags(modifiers);
        return record;
    }

    // A key that types: its levels' records and what Caps Lock makes of them,
    // then its shortcuts and, for F1 to F12, their further levels.
    void convertTypingKey(uint16_t keycode, Levels &levels)
    {
        keepCapitalsWithoutCharacter(keycode, levels);
        TypingKey key{keycode, levels, {capsEffect(levels, 0), capsEffect(levels, 2)}, {},
                      {levels.plain.begin(), levels.plain.end()}};
        key.records = ownLevelRecords(key);
        if (postsOnlyUnknownKey(key.records))
            return;
        const uint32_t letter = controlLetter(keycode, levels.plain[0]);
        std::vector<KeymapEntry> keyRecords;  // in table order, which decides where Caps Lock is not a swap
        for (const int lower : {0, 2}) {
            if (key.effect[size_t(lower / 2)] == CapsEffect::Other && addCapsLockPair(key, lower, keyRecords))
                continue;
            addLevelPair(key, lower, letter != 0, keyRecords);
        }
        addShortcuts(key, letter, keyRecords);
        m_records.insert(m_records.end(), keyRecords.begin(), keyRecords.end());
        noteLevelsAboveFour(keycode, key.typed);
        addFunctionKeyLevels(keycode, levels.plain[0]);
    }

    // Each level's own record; a pair that Caps Lock swaps is two Letter records.
    LevelRecords ownLevelRecords(const TypingKey &key)
    {
        LevelRecords records{};
        for (int level = 0; level < 4; ++level) {
            records[size_t(level)] = levelRecord(key.keycode, key.levels.plain[size_t(level)], levelModifiers[level]);
            if (key.effect[size_t(level / 2)] == CapsEffect::Swap)
                records[size_t(level)].flags |= Letter;
        }
        return records;
    }

    // A key that posts only the unknown key is left out, so it posts nothing.
    static bool postsOnlyUnknownKey(const LevelRecords &records)
    {
        return std::all_of(records.begin(), records.end(), [](const KeymapEntry &r) {
            return r.unicode == NoCharacter && r.key == Vt::Key_unknown && !(r.flags & DeadKey);
        });
    }

    // Where Caps Lock does other than swap the pair of levels from lower: the
    // records that type what it types, after the key's records so far. False,
    // after noting the limit, where no records do.
    bool addCapsLockPair(TypingKey &key, int lower, std::vector<KeymapEntry> &keyRecords)
    {
        const size_t low = size_t(lower), high = size_t(lower + 1);
        TypedCharacters capsCharacters;
        const LevelPairTargets targets = {{
            {key.records[low], key.records[high]},
            {levelRecord(key.keycode, key.levels.withCaps[low], 0, &capsCharacters),
             levelRecord(key.keycode, key.levels.withCaps[high], 0, &capsCharacters)},
        }};
        if (const auto solved = levelPairRecords(keyRecords, key.keycode, levelModifiers[lower], targets)) {
            keyRecords.insert(keyRecords.end(), solved->begin(), solved->end());
            addTyped(m_capsCharacters, capsCharacters);
            key.typed.push_back(key.levels.withCaps[low]);
            key.typed.push_back(key.levels.withCaps[high]);
            return true;
        }
        // fr é: Caps Lock types É, and with Shift 2; the plain record answers one of the two.
        m_limits.note(lower == 0 ? "Caps Lock leaving the plain level both alone and with Shift (the plain "
                                   "record answers one of the two)"
                                 : "Caps Lock on the AltGr levels doing what no order of records does",
                      linuxKeyNameOrCode(key.keycode));
        return false;
    }

    // The own records of the pair of levels from lower. The plain record serves
    // a level that types the same; a level without a symbol needs its empty
    // record, or the plain one is typed.
    static void addLevelPair(const TypingKey &key, int lower, bool letterKey, std::vector<KeymapEntry> &keyRecords)
    {
        for (int level = lower; level < lower + 2; ++level) {
            const KeymapEntry &record = key.records[size_t(level)];
            const auto plainRecord = std::find_if(keyRecords.rbegin(), keyRecords.rend(),
                                                  [](const KeymapEntry &r) { return r.modifiers == 0; });
            const bool sameAsPlain = plainRecord != keyRecords.rend() && record.unicode == plainRecord->unicode &&
                                     record.key == plainRecord->key && record.flags == plainRecord->flags &&
                                     !(record.flags & Letter);
            if (level == 0 || letterKey || !sameAsPlain)
                keyRecords.push_back(record);
        }
    }

    // Control and Alt on a key of a cased character, as the built-in keymap has them.
    // Control and Alt on a key that is no letter post the key of the level
    // they choose, as in XKB, with and without Shift and Caps Lock
    // (Ctrl+Shift+1 posts !), where the key's records so far do not; a dead
    // key posts its key without waiting for the next (bépo Ctrl+^ is a
    // shortcut). The records are the fewest that do, after the key's records
    // so far, which the lookup reads first.
    void addShortcuts(const TypingKey &key, uint32_t letter, std::vector<KeymapEntry> &keyRecords)
    {
        if (letter) {
            addLetterShortcuts(key, letter, keyRecords);
            return;
        }
        for (const uint8_t held : {uint8_t(ModControlBit), uint8_t(ModAltBit), ControlAndAlt}) {
            const VKeymapIndex before(keyRecords.data(), int32_t(keyRecords.size()));
            LevelPairTargets targets{};
            for (const bool capsLock : {false, true}) {
                for (const bool shift : {false, true}) {
                    const uint8_t modifiers = uint8_t(held | (shift ? ModShiftBit : 0));
                    const xkb_keysym_t keysym =
                        keysymWith(key.keycode, m_masks.of(modifiers), capsLock ? m_masks.caps : 0);
                    KeymapEntry target = levelRecord(key.keycode, keysym, modifiers);
                    if (target.flags & DeadKey)
                        target = {key.keycode, NoCharacter, target.key, modifiers, 0, 0};
                    // A shortcut is its key code: where Caps Lock leaves that, or gives a
                    // keysym without one (µ's capital), the text need not follow it.
                    if (capsLock && (target.key == targets[0][shift].key || standsForNoKey(keysym)))
                        target = targets[0][shift];
                    // XF86Switch_VT_1 and the like: what the key's records type there stays.
                    else if (const int32_t typed = before.find(key.keycode, modifiers, capsLock, false).used();
                             standsForNoKey(keysym) && typed >= 0)
                        target = keyRecords[size_t(typed)];
                    targets[capsLock][shift] = target;
                }
            }
            if (const auto solved = levelPairRecords(keyRecords, key.keycode, held, targets))
                keyRecords.insert(keyRecords.end(), solved->begin(), solved->end());
            else
                m_limits.note("Caps Lock with Control or Alt doing what no order of records does",
                              linuxKeyNameOrCode(key.keycode));
        }
    }

    // Control and Alt post the letter with their flags, the way the built-in keymap does.
    void addLetterShortcuts(const TypingKey &key, uint32_t letter, std::vector<KeymapEntry> &keyRecords)
    {
        for (uint8_t modifiers = 0; modifiers <= 0x0f; ++modifiers) {
            if (!(modifiers & ControlAndAlt))
                continue;
            uint32_t code = letter;
            if (modifiers & ModControlBit)
                code |= Vt::ControlModifier;
            if (modifiers & ModAltBit)
                code |= Vt::AltModifier;
            keyRecords.push_back({key.keycode, key.records[0].unicode, code, modifiers,
                                  uint8_t(key.effect[0] == CapsEffect::Swap ? Letter : 0), 0});
        }
    }

    // Shift and Control on F1 to F12 post F13 to F35, as in the built-in keymap.
    void addFunctionKeyLevels(uint16_t keycode, xkb_keysym_t plain)
    {
        if (plain < XKB_KEY_F1 || plain > XKB_KEY_F12)
            return;
        const uint32_t n = plain - XKB_KEY_F1;
        m_records.push_back({keycode, NoCharacter, Vt::Key_F1 + n + 12, ModShiftBit, 0, 0});
        if (n + 24 < 35)
            m_records.push_back({keycode, NoCharacter, Vt::Key_F1 + n + 24, ModControlBit, 0, 0});
    }

    // The system combinations stay where the built-in keymap has them, whatever
    // the layout; so do the media keys that XKB has no symbol for.
    void addBuiltinByPosition()
    {
        std::set<uint16_t> converted;
        for (const KeymapEntry &record : m_records)
            converted.insert(record.keycode);
        for (const KeymapEntry &record : builtinKeymap) {
            const bool mediaKeyXkbLacks = !converted.count(record.keycode) && record.unicode == NoCharacter &&
                                          !(record.flags & (Modifier | DeadKey)) &&
                                          (record.key < Vt::Key_CapsLock || record.key > Vt::Key_ScrollLock);
            if (!(record.flags & SystemKey) && !mediaKeyXkbLacks)
                continue;
            std::erase_if(m_records, [&](const KeymapEntry &r) {
                return r.keycode == record.keycode && r.modifiers == record.modifiers;
            });
            m_records.push_back(record);
        }
    }

    xkb_keymap *m_keymap;
    const XkbModifierMasks m_masks;
    const XkbStatePtr m_state;       // every lookup sets the whole of it
    xkb_layout_index_t m_group = 0;  // the group being converted
    bool m_latinGroup = false;       // it has Latin letters

    std::vector<KeymapEntry> m_records;
    TypedCharacters m_layoutCharacters;  // what some level types
    // What only Caps Lock types (ch-de Ç); the keysym of a level wins where
    // both have a character (de's S is XKB_KEY_S, not the U+0053 of ſ's capital).
    TypedCharacters m_capsCharacters;
    bool m_hasComposeKey = false;
    ConversionLimits m_limits;
    ComposeRecords m_compose;
};

} // namespace

namespace {

// What records cannot express of the way the layout of names switches groups.
std::vector<std::string> groupSwitchProblems(xkb_context *context, const XkbLayoutNames &names)
{
    const XkbKeymapPtr keymap = compileSystemKeymap(context, names);
    if (!keymap)
        return {};
    std::vector<std::string> problems = GroupSwitchRecords(keymap.get(), XkbModifierMasks(keymap.get())).problems();
    std::string why;
    if (xkb_keymap_num_layouts(keymap.get()) > 1 && !xkbGroupLed(keymap.get(), why))
        problems.push_back(why);
    return problems;
}

} // namespace

std::optional<ConvertedKeymap> convertXkbLayout(const XkbLayoutNames &names)
{
    // libxkbcommon would drop the layouts after the fourth and go on.
    if (const size_t layouts = layoutNames(names).size(); layouts > size_t(MaxGroups)) {
        std::cerr << "vmaptool: --layout names " << layouts << " layouts; a keymap holds at most " << MaxGroups
                  << "\n";
        return std::nullopt;
    }
    // The names come from the command line only, never from XKB_DEFAULT_*, and
    // the data from the system only, never from a folder the environment adds.
    const XkbContextPtr context = newSystemXkbContext();
    if (!context)
        return std::nullopt;
    const XkbKeymapPtr keymap = compileSystemKeymap(context.get(), names);
    if (!keymap)
        return std::nullopt;
    std::vector<std::string> problems;
    ConvertedKeymap converted = Converter(context.get(), keymap.get()).convert(layoutNames(names), problems);
    if (problems.empty())
        return converted;
    // Named by the options that cause them alone, else by all of them.
    std::vector<std::string> culprits;
    std::istringstream options(names.options);
    for (std::string option; std::getline(options, option, ',');) {
        XkbLayoutNames alone = names;
        alone.options = option;
        if (!option.empty() && !groupSwitchProblems(context.get(), alone).empty())
            culprits.push_back(option);
    }
    if (culprits.empty())
        culprits.push_back(names.options);
    for (const std::string &culprit : culprits)
        std::cerr << "vmaptool: a keymap cannot express what --options " << culprit
                  << " does with layout groups; nothing is written\n";
    for (const std::string &problem : problems)
        std::cerr << "vmaptool:   " << problem << '\n';
    return std::nullopt;
}

std::vector<std::string> layoutNames(const XkbLayoutNames &names)
{
    const auto split = [](const std::string &list) {
        std::vector<std::string> items;
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ',');)
            items.push_back(item);
        if (!list.empty() && list.back() == ',')
            items.emplace_back();
        return items;
    };
    std::vector<std::string> layouts = split(names.layout);
    const std::vector<std::string> variants = split(names.variant);
    for (size_t i = 0; i < layouts.size() && i < variants.size(); ++i)
        if (!variants[i].empty())
            layouts[i] += "-" + variants[i];
    return layouts;
}

std::string conversionSummary(const ConvertedKeymap &converted)
{
    std::string line = std::to_string(converted.keymap.size()) + " records";
    if (!converted.groups.empty()) {
        line += " in " + std::to_string(converted.groups.size()) + " groups (";
        for (size_t i = 0; i < converted.groups.size(); ++i)
            line += (i ? ", " : "") + converted.groups[i].name + " " + std::to_string(converted.groups[i].count);
        line += "), switched by ";
        for (size_t i = 0; i < converted.switchKeys.size(); ++i)
            line += (i ? " " : "") + linuxKeyNameOrCode(converted.switchKeys[i]);
        if (converted.switchKeys.empty())
            line += "no key";
    }
    line += ", " + std::to_string(converted.composeTable.size()) + " compose records";
    if (converted.limits.empty())
        return line + "; everything expressed";
    line += "; not expressible: ";
    for (size_t i = 0; i < converted.limits.size(); ++i)
        line += (i ? "; " : "") + converted.limits[i];
    return line;
}
