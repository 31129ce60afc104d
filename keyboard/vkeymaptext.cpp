/*
 * Converts keymap tables to line-based text and back. Writing gives one line per record, its
 * fields in a fixed order, with an optional trailing '#' comment that carries no data. Reading
 * cuts each line at '#', splits the rest into words and picks a record parser by the first word;
 * the first line that fails ends the parse. Both directions share the bit-name tables and the
 * character notation, so a change to one side must be matched on the other, or written text no
 * longer reads back.
 */
#include "vkeymaptext.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "vstring.h"

namespace {

// One bit and its spelling in the text. Table order is the order in which names are written;
// reading accepts them in any order.
struct BitName {
    uint8_t bit;
    const char *name;
};

// Names are matched exactly, case included. A name must hold no '+', '#' or blank, because the
// parser splits the text on those.
constexpr BitName ModifierNames[] = {
    {VKeymap::ModShiftBit, "Shift"},
    {VKeymap::ModAltGrBit, "AltGr"},
    {VKeymap::ModControlBit, "Control"},
    {VKeymap::ModAltBit, "Alt"},
    {VKeymap::ModShiftExtraBitA, "ShiftExtraA"},
    {VKeymap::ModShiftExtraBitB, "ShiftExtraB"},
    {VKeymap::ModControlExtraBitA, "ControlExtraA"},
    {VKeymap::ModControlExtraBitB, "ControlExtraB"},
};

constexpr BitName FlagNames[] = {
    {VKeymap::DeadKey, "DeadKey"},
    {VKeymap::Letter, "Letter"},
    {VKeymap::Modifier, "Modifier"},
    {VKeymap::SystemKey, "SystemKey"},
};

// Each line starts with '#', so the parser skips the legend. The names are spelled out by hand and
// have to follow the two tables above.
constexpr const char *Legend =
    "# key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL\n"
    "#   MODIFIERS: none, or joined by '+': Shift AltGr Control Alt ShiftExtraA ShiftExtraB ControlExtraA "
    "ControlExtraB\n"
    "#   FLAGS: none, or joined by '+': DeadKey Letter Modifier SystemKey (other bits as hex, e.g. 0x10)\n"
    "# compose FIRST SECOND RESULT\n"
    "# Characters are U+XXXX or none. Text after '#' is a comment.\n";

// ---- writing ----

std::string bitNames(uint8_t value, std::span<const BitName> names)
{
    if (value == 0)
        return "none";
    std::string text;
    // Bits not yet covered by a name. What remains after the loop is written as one hex number, so
    // no bit is lost: Letter together with 0x10 becomes "Letter+0x10".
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
        return "none";
    // Room for "U+", the four hex digits that a 16-bit unit needs at most, and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", unit);
    return text;
}

bool isPrintable(uint16_t unit)
{
    // Control characters are kept out because a raw newline would end the comment and turn the
    // rest of it into a line to parse. A surrogate is only half of a character and cannot be shown
    // alone.
    return unit >= 0x20 && unit != 0x7f && !(unit >= 0x80 && unit < 0xa0) && !(unit >= 0xd800 && unit < 0xe000)
        && unit != VKeymap::NoCharacter;
}

std::string shown(uint16_t unit)
{
    // Used in comments only, so the raw character never has to parse; even '#' makes no difference
    // there.
    return isPrintable(unit) ? VString::fromChar(char16_t(unit)).toUtf8() : characterText(unit);
}

// What the special code of a record does, for the comment after it.
std::string specialMeaning(const VKeymap::KeymapEntry &entry)
{
    // Tested before SystemKey, so a record with both flags is described by the modifiers it holds.
    // Only the low eight bits of the special code are shown.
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
    // Consoles are numbered from the start of the range: SpecialConsoleFirst itself gives "console
    // 0".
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
        // The widths are minimums that line up the columns; a longer field moves the rest to the
        // right and is not cut.
        return std::snprintf(out, size, "key %3u %-6s 0x%08" PRIx32 " %-23s %-15s 0x%04x", unsigned(entry.keycode),
                             character.c_str(), entry.key, modifiers.c_str(), flags.c_str(),
                             unsigned(entry.special));
    };
    // The first call only measures: snprintf returns the length without the terminator. The second
    // gets one byte more, since its terminator lands on the string's own closing null.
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

// ---- reading ----

std::vector<std::string_view> words(std::string_view line)
{
    // The words are views into the caller's text and are valid only as long as that text is.
    std::vector<std::string_view> result;
    size_t pos = 0;
    while (pos < line.size()) {
        // Counting '\r' as a blank lets lines that end in CR LF parse like the others.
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
bool parseNumber(std::string_view word, uint32_t max, uint32_t *value)
{
    // strtoull needs a null-terminated string, which a view into a line is not.
    const std::string text(word);
    // strtoull accepts a sign and negates in unsigned arithmetic, so a negative number could wrap
    // round to a small, plausible value.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // A number too big for strtoull comes back as its largest value, which is above every 32-bit
    // max, so errno need not be read. Leftover characters, as in "12x", refuse the word.
    if (*end != '\0' || parsed > max)
        return false;
    *value = uint32_t(parsed);
    return true;
}

bool parseCharacter(std::string_view word, uint16_t *unit)
{
    if (word == "none") {
        *unit = VKeymap::NoCharacter;
        return true;
    }
    // One to four digits after "U+", so the value always fits 16 bits.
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
        // For "U+e9" the value goes from 0 to 14, then to 14 * 16 + 9 = 0xe9.
        value = value * 16 + uint32_t(digit);
    }
    *unit = uint16_t(value);
    return true;
}

// The inverse of bitNames. Parts are ORed together, so "Shift+AltGr+0x10" gives 0x01 | 0x02 | 0x10
// = 0x13, and a repeated name changes nothing.
bool parseBits(std::string_view word, std::span<const BitName> names, uint8_t *bits)
{
    *bits = 0;
    if (word == "none")
        return true;
    while (!word.empty()) {
        const size_t plus = word.find('+');
        // Without a '+', plus is npos and the part is all that is left.
        const std::string_view part = word.substr(0, plus);
        bool known = false;
        for (const BitName &n : names) {
            if (part == n.name) {
                *bits |= n.bit;
                known = true;
            }
        }
        uint32_t raw = 0;
        if (!known) {
            // The prefix is required: a bare "16" is refused as an unknown name.
            if (!part.starts_with("0x") || !parseNumber(part, 0xff, &raw))
                return false;
            *bits |= uint8_t(raw);
        }
        if (plus == std::string_view::npos)
            break;
        word.remove_prefix(plus + 1);
        // Refuses a trailing '+', as in "Shift+", which would otherwise end the loop as a success.
        if (word.empty())
            return false;
    }
    return true;
}

bool parseKeymapLine(const std::vector<std::string_view> &w, VKeymap::KeymapEntry *entry, std::string *reason)
{
    // The keyword in w[0] counts as a word too, hence one more than the fields.
    if (w.size() != 7) {
        *reason = "a key line has 6 fields: KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL";
        return false;
    }
    uint32_t keycode = 0, key = 0, special = 0;
    if (!parseNumber(w[1], 0xffff, &keycode)) {
        *reason = "bad key code '" + std::string(w[1]) + "'";
        return false;
    }
    if (!parseCharacter(w[2], &entry->unicode)) {
        *reason = "bad character '" + std::string(w[2]) + "' (U+XXXX or none)";
        return false;
    }
    if (!parseNumber(w[3], 0xffffffff, &key)) {
        *reason = "bad key value '" + std::string(w[3]) + "'";
        return false;
    }
    if (!parseBits(w[4], ModifierNames, &entry->modifiers)) {
        *reason = "bad modifiers '" + std::string(w[4]) + "'";
        return false;
    }
    if (!parseBits(w[5], FlagNames, &entry->flags)) {
        *reason = "bad flags '" + std::string(w[5]) + "'";
        return false;
    }
    if (!parseNumber(w[6], 0xffff, &special)) {
        *reason = "bad special code '" + std::string(w[6]) + "'";
        return false;
    }
    // The limits given to parseNumber above ensure that these casts lose nothing.
    entry->keycode = uint16_t(keycode);
    entry->key = key;
    entry->special = uint16_t(special);
    return true;
}

bool parseComposeLine(const std::vector<std::string_view> &w, VKeymap::ComposeEntry *entry, std::string *reason)
{
    if (w.size() != 4) {
        *reason = "a compose line has 3 fields: FIRST SECOND RESULT";
        return false;
    }
    // In the order of the fields in the text; w[0] is the keyword, so field i is word i + 1.
    uint16_t *units[] = {&entry->first, &entry->second, &entry->result};
    for (size_t i = 0; i < 3; ++i) {
        if (!parseCharacter(w[i + 1], units[i])) {
            *reason = "bad character '" + std::string(w[i + 1]) + "' (U+XXXX or none)";
            return false;
        }
    }
    return true;
}

} // namespace

std::string formatKeymapText(const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                             const VKeymap::ComposeEntry *composeTable, uint32_t composeCount)
{
    // The counts are for people: the line is a comment, and the parser does not compare them with
    // the records that follow.
    std::string text = "# .vmap keymap, version 1: " + std::to_string(keymapCount) + " keymap records, "
                     + std::to_string(composeCount) + " compose records\n";
    text += Legend;
    for (uint32_t i = 0; i < keymapCount; ++i)
        text += keymapLine(keymap[i]);
    for (uint32_t i = 0; i < composeCount; ++i)
        text += composeLine(composeTable[i]);
    return text;
}

// True only when every line parsed and there is at least one key record. Key and compose lines may
// be mixed; each table keeps the order of its own lines.
bool parseKeymapText(std::string_view text, KeymapTables *tables, std::string *error)
{
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted as well, so that the number in an error matches the
        // one in an editor.
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // Always removes at least one character, so the loop ends; a last line without a newline
        // uses up the rest.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));

        const std::vector<std::string_view> w = words(line);
        if (w.empty())
            continue;
        std::string reason;
        bool ok = false;
        if (w[0] == "key") {
            VKeymap::KeymapEntry entry{};
            ok = parseKeymapLine(w, &entry, &reason);
            tables->keymap.push_back(entry);
        } else if (w[0] == "compose") {
            VKeymap::ComposeEntry entry{};
            ok = parseComposeLine(w, &entry, &reason);
            tables->composeTable.push_back(entry);
        } else {
            reason = "unknown record '" + std::string(w[0]) + "' (key or compose)";
        }
        if (!ok) {
            *error = std::to_string(lineNumber) + ": " + reason;
            return false;
        }
    }
    // Reached by an empty text and by one with only comments or compose lines. No single line is
    // at fault, so the message has no line number.
    if (tables->keymap.empty()) {
        *error = "no key records: a keymap needs at least one";
        return false;
    }
    return true;
}
