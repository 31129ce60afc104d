// Writing the keymap text: the records as lines, with comments for people.

#include "vkeymaptext.h"

#include <cinttypes>
#include <cstdio>

#include "vkeymaptext_names.h"
#include "vstring.h"

namespace {

using VKeymapText::BitName;
using VKeymapText::FlagNames;
using VKeymapText::ModifierNames;

constexpr const char *Legend =
    "# key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL\n"
    "#   MODIFIERS: none, or joined by '+': Shift AltGr Control Alt ShiftExtraA ShiftExtraB ControlExtraA "
    "ControlExtraB\n"
    "#   FLAGS: none, or joined by '+': DeadKey Letter Modifier SystemKey (other bits as hex, e.g. 0x10)\n"
    "# compose FIRST SECOND RESULT\n"
    "# Characters are U+XXXX or none. Text after '#' is a comment.\n";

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
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", unnamed);
        if (!text.empty())
            text += '+';
        text += hex;
    }
    return text;
}

std::string characterText(uint16_t unit)
{
    if (unit == VKeymap::NoCharacter)
        return VKeymapText::None;
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", unit);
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
    return isPrintable(unit) ? VString::fromChar(char16_t(unit)).toUtf8() : characterText(unit);
}

// What the special code of a record does, for the comment after it.
std::string specialMeaning(const VKeymap::KeymapEntry &entry)
{
    if (entry.flags & VKeymap::Modifier)
        return "holds " + bitNames(uint8_t(entry.special), ModifierNames);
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

std::string keymapLine(const VKeymap::KeymapEntry &entry)
{
    const std::string character = characterText(entry.unicode);
    const std::string modifiers = bitNames(entry.modifiers, ModifierNames);
    const std::string flags = bitNames(entry.flags, FlagNames);
    // Sized to fit: a record with every modifier and flag name runs past 140 characters.
    const auto format = [&](char *out, size_t size) {
        return std::snprintf(out, size, "key %3u %-6s 0x%08" PRIx32 " %-23s %-15s 0x%04x", unsigned(entry.keycode),
                             character.c_str(), entry.key, modifiers.c_str(), flags.c_str(),
                             unsigned(entry.special));
    };
    std::string line(size_t(format(nullptr, 0)), '\0');
    format(line.data(), line.size() + 1);
    std::string comment;
    if (isPrintable(entry.unicode))
        comment = "'" + shown(entry.unicode) + "'";
    const std::string meaning = specialMeaning(entry);
    if (!meaning.empty())
        comment += (comment.empty() ? "" : ", ") + meaning;
    if (!comment.empty())
        line += "  # " + comment;
    return line + '\n';
}

std::string composeLine(const VKeymap::ComposeEntry &entry)
{
    std::string line = "compose " + characterText(entry.first) + ' ' + characterText(entry.second) + ' '
                     + characterText(entry.result);
    line += "  # " + shown(entry.first) + ' ' + shown(entry.second) + " -> " + shown(entry.result);
    return line + '\n';
}

} // namespace

std::string formatKeymapText(std::span<const VKeymap::KeymapEntry> keymap,
                             std::span<const VKeymap::ComposeEntry> composeTable)
{
    std::string text = "# .vmap keymap, version 1: " + std::to_string(keymap.size()) + " keymap records, "
                     + std::to_string(composeTable.size()) + " compose records\n";
    text += Legend;
    for (const VKeymap::KeymapEntry &entry : keymap)
        text += keymapLine(entry);
    for (const VKeymap::ComposeEntry &entry : composeTable)
        text += composeLine(entry);
    return text;
}
