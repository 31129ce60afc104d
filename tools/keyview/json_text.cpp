/*
 * Builds a JSON string literal in one pass over the UTF-16 units of the text. Units with a short
 * escape are handled first, then other control characters, then surrogate pairs, lone surrogates
 * and finally plain characters.
 */
#include "json_text.h"

#include <cstdio>

namespace {

void appendEscape(std::string &out, char16_t unit)
{
    // Six characters and the terminating null need 7 bytes, as a 16-bit unit never takes more than
    // four hex digits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

} // namespace

std::string jsonString(const VString &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i);
        // Inside the switch, continue moves on to the next unit and so skips the general handling
        // below.
        switch (unit) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (unit < 0x20 || unit == 0x7f) {
            appendEscape(out, unit);
        } else if (const char32_t codePoint = text.codePointAt(i); codePoint > 0xffff) {
            VString::appendUtf8(out, codePoint);
            ++i;  // the low half of the pair
        } else if (VString::isSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            VString::appendUtf8(out, unit);
        }
    }
    out += '"';
    return out;
}
