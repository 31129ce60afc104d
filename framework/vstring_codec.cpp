// VString: conversion between UTF-16 and UTF-8, the local 8-bit encoding.
#include "vstring.h"

namespace {

// Bytes that are not part of valid UTF-8 travel as the lone surrogates
// U+DC80..U+DCFF. Strict decoding never yields a surrogate, so these cannot
// collide with real text and encode back to exactly the byte they came from.
constexpr char16_t EscapedByteBase = 0xdc80;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// Decodes one strict UTF-8 sequence at bytes[pos]; returns its length, or 0
// when the bytes there do not form a valid sequence.
size_t decodeSequence(std::string_view bytes, size_t pos, char32_t *out)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        *out = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, value = lead & 0x1f, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, value = lead & 0x0f, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[pos + i]);
        if (!isContinuation(byte))
            return 0;
        value = (value << 6) | (byte & 0x3f);
    }
    if (value < minimum || value > 0x10ffff || VString::isSurrogate(value))
        return 0;
    *out = value;
    return length;
}

void appendCodePoint(std::u16string &units, char32_t value)
{
    if (value < 0x10000) {
        units += static_cast<char16_t>(value);
    } else {
        value -= 0x10000;
        units += static_cast<char16_t>(0xd800 + (value >> 10));
        units += static_cast<char16_t>(0xdc00 + (value & 0x3ff));
    }
}

void appendUtf8(std::string &out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xc0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3f));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xe0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (value & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (value & 0x3f));
    }
}

// Encodes text as UTF-8. Escaped bytes are written back as themselves when
// restoreBytes is set; other lone surrogates become U+FFFD.
std::string encode(const VString &text, bool restoreBytes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t value = text.codePointAt(i);
        if (value > 0xffff) {
            appendUtf8(out, value);
            ++i;  // the low half of the pair
        } else if (restoreBytes && value >= EscapedByteBase && value <= EscapedByteBase + 0x7f) {
            out += static_cast<char>(value - EscapedByteBase + 0x80);
        } else if (VString::isSurrogate(value)) {
            appendUtf8(out, 0xfffd);
        } else {
            appendUtf8(out, value);
        }
    }
    return out;
}

} // namespace

VString::VString(const char *utf8) : VString(std::string_view(utf8 ? utf8 : "")) {}

VString::VString(std::string_view utf8) : m_units(fromUtf8(utf8).m_units) {}

VString VString::fromUtf8(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
        char32_t value;
        const size_t length = decodeSequence(bytes, pos, &value);
        if (length == 0) {
            units += static_cast<char16_t>(EscapedByteBase + static_cast<unsigned char>(bytes[pos]) - 0x80);
            ++pos;
        } else {
            appendCodePoint(units, value);
            pos += length;
        }
    }
    return VString(std::move(units));
}

VString VString::fromCodePoint(char32_t codePoint)
{
    std::u16string units;
    appendCodePoint(units, codePoint <= 0x10ffff ? codePoint : 0xfffd);
    return VString(std::move(units));
}

VString VString::fromLocal8Bit(std::string_view bytes)
{
    return fromUtf8(bytes);
}

std::string VString::toUtf8() const
{
    return encode(*this, false);
}

std::string VString::toLocal8Bit() const
{
    return encode(*this, true);
}

void VString::appendUtf8(std::string &out, char32_t codePoint)
{
    ::appendUtf8(out, codePoint);
}

size_t VString::decodeUtf8(std::string_view bytes, size_t at, char32_t *codePoint)
{
    return decodeSequence(bytes, at, codePoint);
}
