// Reading the keymap text: line by line, refused at the first bad field.

#include "vkeymaptext.h"

#include <cstdlib>

#include "vkeymaptext_names.h"

namespace {

using VKeymapText::BitName;
using VKeymapText::FlagNames;
using VKeymapText::ModifierNames;

using Words = std::vector<std::string_view>;

// The words of a line, split at blanks.
Words words(std::string_view line)
{
    Words result;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos)
            break;
        size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos)
            end = line.size();
        result.push_back(line.substr(start, end - start));
        pos = end;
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

bool parseCharacter(std::string_view word, uint16_t &unit)
{
    if (word == VKeymapText::None) {
        unit = VKeymap::NoCharacter;
        return true;
    }
    if (word.size() < 3 || word.size() > 6 || word.substr(0, 2) != "U+")
        return false;
    uint32_t value = 0;
    for (char c : word.substr(2)) {
        const int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + uint32_t(digit);
    }
    unit = uint16_t(value);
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

std::string badCharacter(std::string_view word)
{
    return bad("character", word) + " (U+XXXX or none)";
}

// The parsers of record lines give the reason for refusing the line, or
// nothing when the line is good and its record filled in.

std::string parseKeyLine(const Words &w, VKeymap::KeymapEntry &entry)
{
    if (w.size() != 7)
        return "a key line has 6 fields: KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL";
    uint32_t keycode = 0, key = 0, special = 0;
    if (!parseNumber(w[1], 0xffff, keycode))
        return bad("key code", w[1]);
    if (!parseCharacter(w[2], entry.unicode))
        return badCharacter(w[2]);
    if (!parseNumber(w[3], 0xffffffff, key))
        return bad("key value", w[3]);
    if (!parseBits(w[4], ModifierNames, entry.modifiers))
        return bad("modifiers", w[4]);
    if (!parseBits(w[5], FlagNames, entry.flags))
        return bad("flags", w[5]);
    if (!parseNumber(w[6], 0xffff, special))
        return bad("special code", w[6]);
    entry.keycode = uint16_t(keycode);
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
        if (!parseCharacter(w[i + 1], *units[i]))
            return badCharacter(w[i + 1]);
    }
    return {};
}

// Adds the record of one line to the tables, or gives the reason it cannot.
std::string addRecord(const Words &w, VKeymapTables &tables)
{
    std::string reason;
    if (w[0] == "key") {
        VKeymap::KeymapEntry entry{};
        reason = parseKeyLine(w, entry);
        if (reason.empty())
            tables.keymap.push_back(entry);
    } else if (w[0] == "compose") {
        VKeymap::ComposeEntry entry{};
        reason = parseComposeLine(w, entry);
        if (reason.empty())
            tables.composeTable.push_back(entry);
    } else {
        reason = "unknown record '" + std::string(w[0]) + "' (key or compose)";
    }
    return reason;
}

} // namespace

std::optional<VKeymapTables> parseKeymapText(std::string_view text, std::string &error)
{
    VKeymapTables tables;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        const Words w = words(line.substr(0, line.find('#')));
        if (w.empty())
            continue;
        const std::string reason = addRecord(w, tables);
        if (!reason.empty()) {
            error = std::to_string(lineNumber) + ": " + reason;
            return std::nullopt;
        }
    }
    if (tables.keymap.empty()) {
        error = "no key records: a keymap needs at least one";
        return std::nullopt;
    }
    return tables;
}
