// Reading the keymap text: line by line, refused at the first bad field.

#include "vkeymaptext.h"

#include <cstdlib>
#include <iterator>

#include "vkeymapfileformat.h"
#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"

namespace {

using VKeymapText::BitName;
using VKeymapText::GroupFlagNames;
using VKeymapText::ModifierNames;
using VKeymapText::parseCharacterField;

using Words = std::vector<std::string_view>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The end of a quoted word that starts at start: just past its closing quote,
// or npos when the line has none.
size_t closingQuoteEnd(std::string_view line, size_t start)
{
    for (size_t pos = start + 1; pos < line.size(); ++pos) {
        if (line[pos] == '\\')
            ++pos;
        else if (line[pos] == '\'')
            return pos + 1;
    }
    return std::string_view::npos;
}

// The words of a line, split at blanks, up to a comment. A quoted character
// is one word up to its closing quote, blanks and '#' included, so that ' '
// and '#' can be written; a quote that is not closed ends at a blank, and the
// word is refused as a character.
Words words(std::string_view line)
{
    Words result;
    size_t pos = 0;
    while (pos < line.size()) {
        if (isBlank(line[pos])) {
            ++pos;
            continue;
        }
        if (line[pos] == '#')
            break;
        const size_t start = pos;
        if (line[pos] == '\'') {
            const size_t quoted = closingQuoteEnd(line, start);
            pos = quoted == std::string_view::npos ? start + 1 : quoted;
        }
        while (pos < line.size() && !isBlank(line[pos]) && line[pos] != '#')
            ++pos;
        result.push_back(line.substr(start, pos - start));
    }
    return result;
}

// A number in C notation (decimal, or hex after 0x) no larger than max.
bool parseNumber(std::string_view word, uint32_t max, uint32_t &value)
{
    const std::string text(word);
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || parsed > max)
        return false;
    value = uint32_t(parsed);
    return true;
}

// Names and hex numbers joined by '+', or "none".
bool parseBits(std::string_view word, std::span<const BitName> names, uint8_t &bits)
{
    bits = 0;
    if (word == VKeymapText::None)
        return true;
    while (!word.empty()) {
        const size_t plus = word.find('+');
        const std::string_view part = word.substr(0, plus);
        bool known = false;
        for (const BitName &n : names) {
            if (part == n.name) {
                bits |= n.bit;
                known = true;
            }
        }
        uint32_t raw = 0;
        if (!known) {
            if (!part.starts_with("0x") || !parseNumber(part, 0xff, raw))
                return false;
            bits |= uint8_t(raw);
        }
        if (plus == std::string_view::npos)
            break;
        word.remove_prefix(plus + 1);
        if (word.empty())
            return false;
    }
    return true;
}

// The reason for refusing one field: "bad WHAT 'WORD'".
std::string bad(std::string_view what, std::string_view word)
{
    return "bad " + std::string(what) + " '" + std::string(word) + "'";
}

// A Linux key name (KEY_A) or a number.
bool parseKeyCode(std::string_view word, uint16_t &keycode)
{
    if (const std::optional<uint16_t> named = linuxKeyCode(word)) {
        keycode = *named;
        return true;
    }
    uint32_t number = 0;
    if (!parseNumber(word, 0xffff, number))
        return false;
    keycode = uint16_t(number);
    return true;
}

// The parsers of record lines give the reason for refusing the line, or
// nothing when the line is good and its record filled in.

std::string parseKeyLine(const Words &w, VKeymap::KeymapEntry &entry)
{
    if (w.size() != 7)
        return "a key line has 6 fields: KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL";
    uint32_t key = 0, special = 0;
    if (!parseKeyCode(w[1], entry.keycode))
        return bad("key code", w[1]) + " (a Linux key name such as KEY_A, or a number)";
    if (std::string reason = parseCharacterField(w[2], entry.unicode); !reason.empty())
        return reason;
    if (!parseNumber(w[3], 0xffffffff, key))
        return bad("key value", w[3]);
    if (!parseBits(w[4], ModifierNames, entry.modifiers))
        return bad("modifiers", w[4]);
    if (!parseBits(w[5], GroupFlagNames, entry.flags))
        return bad("flags", w[5]);
    if (!parseNumber(w[6], 0xffff, special))
        return bad("special code", w[6]);
    entry.key = key;
    entry.special = uint16_t(special);
    return {};
}

std::string parseComposeLine(const Words &w, VKeymap::ComposeEntry &entry)
{
    if (w.size() != 4)
        return "a compose line has 3 fields: FIRST SECOND RESULT";
    uint16_t *units[] = {&entry.first, &entry.second, &entry.result};
    for (size_t i = 0; i < 3; ++i) {
        if (std::string reason = parseCharacterField(w[i + 1], *units[i]); !reason.empty())
            return reason;
    }
    return {};
}

// A group line begins a group; its key lines are counted as they come.
std::string parseGroupLine(const Words &w, VKeymapTables &tables)
{
    if (w.size() != 2)
        return "a group line has 1 field: NAME";
    if (!VKeymapFileFormat::isGroupName(w[1]))
        return bad("group name", w[1]) + " (1 to 32 letters, digits and -_.+)";
    if (tables.groups.empty() && !tables.keymap.empty())
        return "the key lines before the first group line belong to no group";
    if (!tables.groups.empty() && tables.groups.back().count == 0)
        return "group " + tables.groups.back().name + " has no key lines";
    if (tables.groups.size() == size_t(VKeymap::MaxGroups))
        return "a keymap holds at most " + std::to_string(VKeymap::MaxGroups) + " groups";
    tables.groups.push_back({std::string(w[1]), 0});
    return {};
}

std::string parseGroupLedLine(const Words &w, VKeymapTables &tables)
{
    if (w.size() != 2)
        return "a group-led line has 1 field: num, caps or scroll";
    if (tables.groupLed >= 0)
        return "a second group-led line";
    for (size_t led = 0; led < std::size(VKeymapText::GroupLedNames); ++led) {
        if (w[1] == VKeymapText::GroupLedNames[led]) {
            tables.groupLed = int32_t(led);
            return {};
        }
    }
    return bad("LED", w[1]) + " (num, caps or scroll)";
}

// Adds the record of one line to the tables, or gives the reason it cannot.
std::string addRecord(const Words &w, VKeymapTables &tables)
{
    std::string reason;
    if (w[0] == "key") {
        VKeymap::KeymapEntry entry{};
        reason = parseKeyLine(w, entry);
        if (reason.empty()) {
            tables.keymap.push_back(entry);
            if (!tables.groups.empty())
                ++tables.groups.back().count;
        }
    } else if (w[0] == "group") {
        reason = parseGroupLine(w, tables);
    } else if (w[0] == "group-led") {
        reason = parseGroupLedLine(w, tables);
    } else if (w[0] == "compose") {
        VKeymap::ComposeEntry entry{};
        reason = parseComposeLine(w, entry);
        if (reason.empty())
            tables.composeTable.push_back(entry);
    } else {
        reason = "unknown record '" + std::string(w[0]) + "' (key, compose, group or group-led)";
    }
    return reason;
}

} // namespace

std::string VKeymapTextError::message(std::string_view source) const
{
    std::string text(source);
    if (line != 0)
        text += ':' + std::to_string(line);
    return text + ": " + reason;
}

std::optional<VKeymapTables> parseKeymapText(std::string_view text, VKeymapTextError &error)
{
    VKeymapTables tables;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        const Words w = words(line);
        if (w.empty())
            continue;
        const std::string reason = addRecord(w, tables);
        if (!reason.empty()) {
            error = {lineNumber, reason};
            return std::nullopt;
        }
    }
    if (tables.keymap.empty()) {
        error = {0, "no key records: a keymap needs at least one"};
        return std::nullopt;
    }
    if (!tables.groups.empty() && tables.groups.back().count == 0) {
        error = {0, "group " + tables.groups.back().name + " has no key lines"};
        return std::nullopt;
    }
    if (tables.groups.empty() && tables.groupLed >= 0) {
        error = {0, "a group-led line without group lines: the LED shows groups"};
        return std::nullopt;
    }
    return tables;
}
