#include "shown_text.h"

#include <cstdint>
#include <cstdio>

#include "vkeymaptext_characters.h"
#include "vstring.h"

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
    char32_t codePoint = 0;
    const size_t length = VString::decodeUtf8(text, at, &codePoint);
    if (length == 0) {
        appendEscaped(out, "\\x%02x", first);
        return 1;
    }
    if (codePoint <= 0xffff && !VKeymapText::writtenQuoted(uint16_t(codePoint)))
        appendEscaped(out, "\\u%04x", codePoint);
    else if (codePoint >= 0xe0000)  // tags, variation selectors and private use
        appendEscaped(out, "\\U%08x", codePoint);
    else
        out.append(text.substr(at, length));
    return length;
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
