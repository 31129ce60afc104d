#include "json_text.h"

#include <cstdio>

namespace {

void appendEscape(std::string &out, char16_t unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

bool isHighSurrogate(char16_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool isLowSurrogate(char16_t u) { return u >= 0xdc00 && u <= 0xdfff; }

} // namespace

std::string jsonString(const VString &text)
{
    std::string out = "\"";
    const std::u16string &units = text.utf16();
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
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
        } else if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            const char32_t c = 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(units[i + 1]) - 0xdc00);
            VString::appendUtf8(out, c);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            VString::appendUtf8(out, unit);
        }
    }
    out += '"';
    return out;
}
