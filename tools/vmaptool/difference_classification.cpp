#include "difference_classification.h"

#include <algorithm>

#include "level_pair_records.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

using namespace VKeymap;
using Group = KeymapDifference::Group;

namespace {

// Whether some records type what the layout types on the pair of levels
// of bits (plain and Shift, or AltGr and Shift+AltGr), with Caps Lock off
// and on, Num Lock as given. Where they do, a difference is a fault of the keymap.
bool capsExpressible(const XkbLayout &layout, uint16_t keycode, uint8_t bits, bool numLock)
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
                standFor(layout.lookup(keycode, uint8_t(lower | (shift ? ModShiftBit : 0)), capsLock, numLock).keysym);
    }
    // The AltGr levels come after the key's plain record.
    std::vector<KeymapEntry> before;
    if (lower)
        before.push_back(standFor(layout.lookup(keycode, 0, false, numLock).keysym));
    return levelPairRecords(before, keycode, lower, targets).has_value();
}

// Whether a record can type what the layout types with Num Lock on and off:
// one without the Keypad flag types the same either way, one with it on a
// keypad digit or decimal point the navigation key with Num Lock off. Where
// Num Lock chooses a level above the fourth, which no record reaches, the
// records type what Num Lock off does.
bool numLockExpressible(const XkbLayout &layout, const KeyPress &press)
{
    const XkbKeyResult on = layout.lookup(press.keycode, press.bits, press.capsLock, true);
    const xkb_keysym_t off = layout.lookup(press.keycode, press.bits, press.capsLock, false).keysym;
    if (off == on.keysym || on.level >= 4)
        return true;
    const FrameworkKey typed = frameworkKeyOf(off);
    return typed.character == 0 && typed.key == VKeyTranslator::keypadNavigationKey(press.keycode);
}

constexpr const char *ignoredModifier = "the layout's key ignores the modifier";
constexpr const char *numLockLimit = "Num Lock chooses between levels that no record types both of (Shift "
                                     "inverting Num Lock on the keypad, Num Lock off typing neither the Num Lock "
                                     "level nor the navigation key): the records type the other";

// With Control or Alt held, the key code that a shortcut matches.
std::vector<DifferenceKind> classifyShortcut(const XkbLayout &layout, const KeyLevel &level)
{
    const OurResult &ours = level.ours;
    const uint32_t expected = level.expected.key;
    if (ours.posted && ours.key >= 'A' && ours.key <= 'Z' && expected > 0x7f && expected < Vt::Key_Escape)
        return {{Group::Limit, "shortcuts post a Latin capital, as the built-in keymap's do"}};
    if (level.expected.character > 0xffff)
        return {{Group::Limit, "a character outside the BMP"}};
    if (level.ownRecord && layout.ignoresHeldModifier(level.press.keycode, level.press.bits))
        return {{Group::Addition, ignoredModifier}};
    if (expected == Vt::Key_unknown && level.expected.character == 0)
        return {{Group::Addition, "XKB's keysym there stands for no key of the framework"}};
    if (level.theirs.level >= 4)
        return {{Group::Limit, "level " + std::to_string(level.theirs.level + 1) + "; the format has four"}};
    return {{Group::KeyCodes, ""}};
}

std::string capsLockLimit(const KeyLevel &level)
{
    return std::string(level.press.bits & ModAltGrBit ? "no order of records types this on the AltGr levels"
                                                      : "no records can type this: the key's plain record also answers "
                                                        "Caps Lock, alone or (as a Letter) with Shift") +
           (level.theirs.level >= 4 ? "; XKB's level " + std::to_string(level.theirs.level + 1) : std::string());
}

} // namespace

std::vector<DifferenceKind> classifyLevel(const XkbLayout &layout, const KeyLevel &level)
{
    const XkbKeyResult &theirs = level.theirs;
    const OurResult &ours = level.ours;
    const KeyPress &press = level.press;
    if (level.agreesWithNumLockToggled && !numLockExpressible(layout, press))
        return {{Group::Limit, numLockLimit}};
    if (press.numLock && theirs.level >= 4 && layout.lookup(press.keycode, press.bits, press.capsLock, false).level < 4)
        return {{Group::Limit,
                 "Num Lock locks levels above the fourth on this key (XKB's level " + std::to_string(theirs.level + 1) +
                     "): the keymap types as without it",
                 true}};
    if (press.shortcut())
        return classifyShortcut(layout, level);
    // A record of the keymap's own for a modifier that the layout's key does not use.
    if (level.ownRecord && layout.ignoresHeldModifier(press.keycode, press.bits))
        return {{Group::Addition, ignoredModifier}};
    const bool theirsDead = XkbLayout::isDeadKeysym(theirs.keysym);
    if (theirs.capitalWithoutCharacter && ours.posted && ours.character != 0)
        return {{Group::Addition, "XKB's capital is a keysym without a character; the keymap types the level's own"}};
    if (press.capsLock && !capsExpressible(layout, press.keycode, press.bits, press.numLock))
        return {{Group::Limit, capsLockLimit(level)}};
    if (theirs.level >= 4 && !press.capsLock)
        return {{Group::Limit, "level " + std::to_string(theirs.level + 1) + "; the format has four"}};
    if (level.expected.character > 0xffff)
        return {{Group::Limit, "a character outside the BMP"}};
    if (press.capsLock)
        return {{Group::CapsLock, ""}};
    if (theirsDead || ours.deadKey)
        return {{Group::DeadKeys, ""}};
    if (!ours.posted)
        return {{Group::KeyCodes, ""}};
    std::vector<DifferenceKind> kinds;
    if (ours.character != level.expected.character)
        kinds.push_back({Group::Characters, ""});
    if (ours.key != level.expected.key)
        kinds.push_back({Group::KeyCodes, ""});
    return kinds;
}
