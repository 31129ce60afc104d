// The character fields of the keymap text.

#include "vkeymaptext_characters.h"

#include <cstdio>

#include "vkeymap.h"
#include "vkeymaptext_names.h"
#include "vstring.h"

namespace {

struct UnitRange {
    uint16_t first;
    uint16_t last;
};

// Characters that do not show as themselves between two quotes, so the writer
// numbers them: a reader could not tell them from a blank, or they would
// combine with the quote before them.
constexpr UnitRange NumberedRanges[] = {
    {0x0000, 0x001f},  // controls
    {0x007f, 0x00a0},  // delete, the C1 controls, no-break space
    {0x00ad, 0x00ad},  // soft hyphen
    {0x0300, 0x036f},  // combining diacritical marks
    {0x1ab0, 0x1aff},  // combining diacritical marks, extended
    {0x1dc0, 0x1dff},  // combining diacritical marks, supplement
    {0x2000, 0x200f},  // spaces, zero-width characters, direction marks
    {0x2028, 0x202f},  // line and paragraph separators, embeddings, narrow no-break space
    {0x205f, 0x206f},  // mathematical space, invisible operators
    {0x20d0, 0x20ff},  // combining marks for symbols
    {0x3000, 0x3000},  // ideographic space
    {0xd800, 0xdfff},  // surrogates
    {0xe000, 0xf8ff},  // private use
    {0xfe00, 0xfe0f},  // variation selectors
    {0xfe20, 0xfe2f},  // combining half marks
    {0xfeff, 0xfeff},  // zero-width no-break space
    {0xfff0, 0xffff},  // specials: the replacement character, and none
};

std::string numbered(uint16_t unit)
{
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", unit);
    return text;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// U+ and one to four hex digits.
bool parseNumbered(std::string_view word, uint16_t &unit)
{
    if (word.size() < 3 || word.size() > 6 || word.substr(0, 2) != "U+")
        return false;
    uint32_t value = 0;
    for (char c : word.substr(2)) {
        if (!isHexDigit(c))
            return false;
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    unit = uint16_t(value);
    return true;
}

// The bytes between the quotes of a word that starts with one, escapes undone;
// or the reason there are none.
std::string unquote(std::string_view word, std::string &content)
{
    for (size_t i = 1; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\'') {
            if (i + 1 != word.size())
                return "text after the closing quote";
            return content.empty() ? "nothing between the quotes" : "";
        }
        if (c == '\\') {
            if (i + 1 == word.size())
                break;
            const char escaped = word[++i];
            if (escaped != '\'' && escaped != '\\')
                return "a backslash escapes only a quote or a backslash";
            content += escaped;
            continue;
        }
        content += c;
    }
    return "no closing quote";
}

// One quoted character of the Basic Multilingual Plane, in UTF-8.
std::string parseQuoted(std::string_view word, uint16_t &unit)
{
    std::string content;
    if (std::string reason = unquote(word, content); !reason.empty())
        return reason;
    // Bytes that are not UTF-8 decode to lone surrogates.
    const VString text = VString::fromUtf8(content);
    size_t characters = 0;
    char32_t codePoint = 0;
    for (size_t i = 0; i < text.size(); i += codePoint > 0xffff ? 2 : 1, ++characters) {
        codePoint = text.codePointAt(i);
        if (VString::isSurrogate(codePoint))
            return "not UTF-8";
    }
    if (characters > 1)
        return "more than one character between the quotes";
    if (codePoint > 0xffff)
        return "beyond U+FFFF, which a record cannot hold";
    unit = uint16_t(codePoint);
    return {};
}

} // namespace

namespace VKeymapText {

bool writtenQuoted(uint16_t unit)
{
    for (const UnitRange &range : NumberedRanges)
        if (unit >= range.first && unit <= range.last)
            return false;
    return true;
}

std::string characterField(uint16_t unit)
{
    if (unit == VKeymap::NoCharacter)
        return None;
    if (!writtenQuoted(unit))
        return numbered(unit);
    std::string text = "'";
    if (unit == '\'' || unit == '\\')
        text += '\\';
    VString::appendUtf8(text, unit);
    return text + "'";
}

std::string parseCharacterField(std::string_view word, uint16_t &unit)
{
    const std::string bad = "bad character '" + std::string(word) + "'";
    if (word == None) {
        unit = VKeymap::NoCharacter;
        return {};
    }
    if (word.starts_with('\'')) {
        const std::string reason = parseQuoted(word, unit);
        return reason.empty() ? reason : bad + ": " + reason;
    }
    if (parseNumbered(word, unit))
        return {};
    return bad + " (a quoted character such as 'a', U+XXXX or none)";
}

} // namespace VKeymapText
