// Writing the keymap text: the records as lines, with comments for people.

#include "vkeymaptext.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"
#include "vstring.h"

namespace {

using VKeymapText::BitName;
using VKeymapText::characterField;
using VKeymapText::FlagNames;
using VKeymapText::GroupFlagNames;
using VKeymapText::ModifierNames;
using VKeymapText::writtenQuoted;

constexpr const char *Legend =
    "# key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL\n"
    "#   KEYCODE: a Linux key name (KEY_A) or a number; KEY and SPECIAL: numbers (0x for hex)\n"
    "#   MODIFIERS: none, or joined by '+': Shift AltGr Control Alt ShiftExtraA ShiftExtraB ControlExtraA "
    "ControlExtraB\n"
    "#   FLAGS: none, or joined by '+': DeadKey Letter Modifier SystemKey, GroupSwitch after group lines\n"
    "#     (other bits as hex, e.g. 0x10)\n"
    "# compose FIRST SECOND RESULT\n"
    "# group NAME: the key lines after it are the records of that layout group; group-led num|caps|scroll:\n"
    "#   the LED lit while a group other than the first is active\n"
    "# Characters are quoted ('a', '\\'' for a quote, '\\\\' for a backslash), U+XXXX or none.\n"
    "# Text after '#' outside quotes is a comment.\n";

// 0x and the value in digits hex digits at least.
std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*" PRIx32, digits, value);
    return text;
}


// A character that can stand as itself in a comment: no control character, no surrogate.
bool isPrintable(uint16_t unit)
{
    return unit >= 0x20 && unit != 0x7f && !(unit >= 0x80 && unit < 0xa0) && !VString::isSurrogate(unit)
        && unit != VKeymap::NoCharacter;
}

std::string shown(uint16_t unit)
{
    return isPrintable(unit) ? VString::fromChar(char16_t(unit)).toUtf8() : characterField(unit);
}

// Text padded with blanks to width characters (not bytes: a quoted 'é' takes three columns).
std::string padded(std::string text, size_t width)
{
    size_t characters = 0;
    for (char c : text)
        characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

// What the special code of a GroupSwitch record does in a keymap of groups.
std::string switchMeaning(uint16_t special)
{
    using namespace VKeymap::GroupSwitchValue;
    const std::string by = std::to_string(special & GroupMask);
    std::string meaning;
    switch (special & KindMask) {
    case LockNext: meaning = "locks the group " + by + " on"; break;
    case SetWhileHeld: meaning = "the group " + by + " on while held"; break;
    case HoldsSuper: meaning = "holds Super"; break;
    default: return {};
    }
    return (special & OnlyWithSuper) ? meaning + " with Super held" : meaning;
}

// What the special code of a record does, for the comment after it.
std::string specialMeaning(const VKeymap::KeymapEntry &entry, bool groups)
{
    if (entry.flags & VKeymap::Modifier)
        return "holds " + bitNames(uint8_t(entry.special), ModifierNames);
    if (groups && !(entry.flags & VKeymap::SystemKey) && (entry.flags & VKeymap::GroupSwitch))
        return switchMeaning(entry.special);
    if (!(entry.flags & VKeymap::SystemKey))
        return {};
    switch (entry.special) {
    case VKeymap::SpecialConsolePrevious: return "previous console";
    case VKeymap::SpecialConsoleNext: return "next console";
    case VKeymap::SpecialReboot: return "reboot";
    case VKeymap::SpecialZap: return "zap";
    default: break;
    }
    if (entry.special >= VKeymap::SpecialConsoleFirst && entry.special <= VKeymap::SpecialConsoleLast)
        return "console " + std::to_string(entry.special - VKeymap::SpecialConsoleFirst);
    return "no function";
}

std::string keymapLine(const VKeymap::KeymapEntry &entry, bool groups)
{
    std::string line = "key " + padded(linuxKeyNameOrCode(entry.keycode), 14) + ' '
                     + padded(characterField(entry.unicode), 6) + ' ' + hex(entry.key, 8) + ' '
                     + padded(bitNames(entry.modifiers, ModifierNames), 23) + ' '
                     + padded(groups ? bitNames(entry.flags, GroupFlagNames) : bitNames(entry.flags, FlagNames), 15)
                     + ' ' + hex(entry.special, 4);
    std::string comment;
    if (isPrintable(entry.unicode) && !writtenQuoted(entry.unicode))
        comment = "'" + shown(entry.unicode) + "'";
    const std::string meaning = specialMeaning(entry, groups);
    if (!meaning.empty())
        comment += (comment.empty() ? "" : ", ") + meaning;
    if (!comment.empty())
        line += "  # " + comment;
    return line + '\n';
}

std::string composeLine(const VKeymap::ComposeEntry &entry)
{
    const uint16_t units[] = {entry.first, entry.second, entry.result};
    std::string line = "compose";
    bool allQuoted = true;
    for (uint16_t unit : units) {
        line += ' ' + characterField(unit);
        allQuoted = allQuoted && writtenQuoted(unit);
    }
    // A number or none among the fields: the comment shows what composes.
    if (!allQuoted)
        line += "  # " + shown(entry.first) + ' ' + shown(entry.second) + " -> " + shown(entry.result);
    return line + '\n';
}

} // namespace

namespace VKeymapText {

// The names of the set bits joined by '+', bits without a name as one hex number after them.
std::string bitNames(uint8_t value, std::span<const BitName> names)
{
    if (value == 0)
        return VKeymapText::None;
    std::string text;
    uint8_t unnamed = value;
    for (const BitName &n : names) {
        if (!(value & n.bit))
            continue;
        if (!text.empty())
            text += '+';
        text += n.name;
        unnamed &= ~n.bit;
    }
    if (unnamed) {
        if (!text.empty())
            text += '+';
        text += hex(unnamed, 2);
    }
    return text;
}

} // namespace VKeymapText

std::string formatKeymapText(std::span<const VKeymap::KeymapEntry> keymap,
                             std::span<const VKeymap::ComposeEntry> composeTable,
                             std::span<const VKeymapFileGroup> groups, int32_t groupLed)
{
    const bool grouped = !groups.empty();
    std::string text = grouped ? "# .vmap keymap, version 2: " + std::to_string(groups.size()) + " groups, "
                               : std::string("# .vmap keymap, version 1: ");
    text += std::to_string(keymap.size()) + " keymap records, " + std::to_string(composeTable.size())
          + " compose records\n";
    text += Legend;
    if (grouped && groupLed >= 0 && size_t(groupLed) < std::size(VKeymapText::GroupLedNames))
        text += std::string("group-led ") + VKeymapText::GroupLedNames[groupLed] + '\n';
    size_t group = 0, groupEnd = 0;
    for (size_t i = 0; i < keymap.size(); ++i) {
        // Each group's line before its first record (groups whose counts fall short leave the rest in the last).
        while (grouped && i == groupEnd && group < groups.size()) {
            text += "group " + groups[group].name + '\n';
            groupEnd += groups[group++].count;
        }
        text += keymapLine(keymap[i], grouped);
    }
    for (const VKeymap::ComposeEntry &entry : composeTable)
        text += composeLine(entry);
    return text;
}
