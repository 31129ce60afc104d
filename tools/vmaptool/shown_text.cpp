#include "shown_text.h"

#include <cstdint>
#include <cstdio>

#include "vkeymaptext_characters.h"

namespace {

// How much of a cut text is kept: its start, as shown, and its end, in bytes
// of the text (shown, at most four times as long).
constexpr size_t HeadShown = 120;
constexpr size_t TailBytes = 60;

void appendEscaped(std::string &out, const char *format, uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, unsigned(value));
    out += buffer;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The code point of the UTF-8 sequence at text[at] and its length; length 0
// when the bytes are no UTF-8 (overlong, a surrogate, above U+10FFFF, cut short).
struct Decoded {
    uint32_t codePoint;
    size_t length;
};

Decoded decode(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    // By the first byte: the length, the bits it carries and the smallest
    // code point of that length (a smaller one is overlong).
    struct Lead {
        unsigned char first, last;
        size_t length;
        unsigned char bits;
        uint32_t smallest;
    };
    static constexpr Lead leads[] = {
        {0xc2, 0xdf, 2, 0x1f, 0x80},
        {0xe0, 0xef, 3, 0x0f, 0x800},
        {0xf0, 0xf4, 4, 0x07, 0x10000},
    };
    const unsigned char first = byte(0);
    const Lead *lead = nullptr;
    for (const Lead &candidate : leads)
        if (first >= candidate.first && first <= candidate.last)
            lead = &candidate;
    if (!lead)
        return {0, 0};
    const size_t length = lead->length;
    const uint32_t smallest = lead->smallest;
    uint32_t codePoint = first & lead->bits;
    if (at + length > text.size())
        return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return {0, 0};
        codePoint = codePoint << 6 | (byte(i) & 0x3f);
    }
    if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return {0, 0};
    return {codePoint, length};
}

// Appends the shown form of the character at text[at]; gives its length in bytes.
size_t appendShown(std::string &out, std::string_view text, size_t at)
{
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
        switch (first) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (first < 0x20 || first == 0x7f)
                appendEscaped(out, "\\x%02x", first);
            else
                out += char(first);
        }
        return 1;
    }
    const Decoded decoded = decode(text, at);
    if (decoded.length == 0) {
        appendEscaped(out, "\\x%02x", first);
        return 1;
    }
    if (decoded.codePoint <= 0xffff && !VKeymapText::writtenQuoted(uint16_t(decoded.codePoint)))
        appendEscaped(out, "\\u%04x", decoded.codePoint);
    else if (decoded.codePoint >= 0xe0000)  // tags, variation selectors and private use
        appendEscaped(out, "\\U%08x", decoded.codePoint);
    else
        out.append(text.substr(at, decoded.length));
    return decoded.length;
}

std::string shownWhole(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();)
        at += appendShown(out, text, at);
    return out;
}

} // namespace

std::string shownText(std::string_view text)
{
    std::string out;
    size_t headEnd = 0;  // where the start that a cut keeps ends, in text and in out
    size_t headShown = 0;
    size_t at = 0;
    while (at < text.size() && out.size() <= ShownTextLimit) {
        at += appendShown(out, text, at);
        if (out.size() <= HeadShown) {
            headEnd = at;
            headShown = out.size();
        }
    }
    if (at == text.size() && out.size() <= ShownTextLimit)
        return out;
    // The end starts on a character, at most TailBytes before the end.
    size_t tailStart = text.size() > headEnd + TailBytes ? text.size() - TailBytes : headEnd;
    for (int skipped = 0; skipped < 3 && tailStart < text.size()
                          && isContinuation(static_cast<unsigned char>(text[tailStart]));
         ++skipped)
        ++tailStart;
    if (tailStart <= headEnd)
        return shownWhole(text);  // long only in its shown form: a few hundred bytes at most
    out.resize(headShown);
    out += "[... " + std::to_string(tailStart - headEnd) + " bytes left out ...]";
    return out + shownWhole(text.substr(tailStart));
}

std::string quotedText(std::string_view text)
{
    return "'" + shownText(text) + "'";
}
