#include "difference_classification.h"

#include <algorithm>

#include "level_pair_records.h"

using namespace VKeymap;
using Group = KeymapDifference::Group;

namespace {

// Whether some records type what the layout types on the pair of levels
// of bits (plain and Shift, or AltGr and Shift+AltGr), with Caps Lock off
// and on. Where they do, a difference is a fault of the keymap.
bool capsExpressible(const XkbLayout &layout, uint16_t keycode, uint8_t bits)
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
                standFor(layout.lookup(keycode, uint8_t(lower | (shift ? ModShiftBit : 0)), capsLock).keysym);
    }
    // The AltGr levels come after the key's plain record.
    std::vector<KeymapEntry> before;
    if (lower)
        before.push_back(standFor(layout.lookup(keycode, 0, false).keysym));
    return levelPairRecords(before, keycode, lower, targets).has_value();
}

// Whether the dead key pressed twice, or followed by space, composes one
// BMP character: the character a dead key record starts its sequences with.
bool hasOwnCharacter(const XkbLayout &layout, xkb_keysym_t dead)
{
    if (!layout.canCompose())
        return true;
    for (const xkb_keysym_t second : {dead, xkb_keysym_t(XKB_KEY_space)}) {
        const XkbComposeResult composed = layout.compose({dead, second});
        if (composed.status == XkbComposeResult::Status::Composed && composed.characters.size() == 1
            && composed.characters[0] <= 0xffff)
            return true;
    }
    return false;
}

std::string capsLockLimit(const KeyLevel &level)
{
    return std::string(level.bits & ModAltGrBit ? "no order of records types this on the AltGr levels"
                                                : "no records can type this: the key's plain record also answers "
                                                  "Caps Lock, alone or (as a Letter) with Shift") +
           (level.theirs.level >= 4 ? "; XKB's level " + std::to_string(level.theirs.level + 1) : std::string());
}

} // namespace

std::vector<DifferenceKind> classifyLevel(const XkbLayout &layout, const KeyLevel &level)
{
    const XkbKeyResult &theirs = level.theirs;
    const OurResult &ours = level.ours;
    const bool theirsDead = XkbLayout::isDeadKeysym(theirs.keysym);
    if (theirs.capitalWithoutCharacter && ours.posted && ours.character != 0)
        return {{Group::Addition, "XKB's capital is a keysym without a character; the keymap types the level's own"}};
    if (level.capsLock && !capsExpressible(layout, level.keycode, level.bits))
        return {{Group::Limit, capsLockLimit(level)}};
    if (theirs.level >= 4 && !level.capsLock)
        return {{Group::Limit, "level " + std::to_string(theirs.level + 1) + "; the format has four"}};
    if (level.expected.character > 0xffff)
        return {{Group::Limit, "a character outside the BMP"}};
    if (theirsDead && !hasOwnCharacter(layout, theirs.keysym))
        return {{Group::Limit, "a dead key that composes no character of its own, which a dead key record needs"}};
    if (level.capsLock)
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
