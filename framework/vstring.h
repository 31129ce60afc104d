#pragma once
// VString: the framework's text type, UTF-16 code units in a std::u16string.
//
// Short texts (up to 7 code units) live inside the object, so a one-character
// key text never touches the heap. The local 8-bit encoding is UTF-8; bytes
// that are not valid UTF-8 decode to the lone surrogates U+DC80..U+DCFF and
// encode back to the same byte, so a path from the environment round-trips.
// Code points above U+FFFF take two units, a surrogate pair; the surrogate
// tests and codePointAt() are here so that callers need not know the ranges.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class VStringList;

class VString {
public:
    VString() = default;
    VString(const VString &) = default;
    VString(VString &&) noexcept = default;
    VString &operator=(VString &&) noexcept = default;
    // Key texts (none or one unit) are copied in place, without a call into
    // the string's assignment: the storage inside the object holds a unit.
    VString &operator=(const VString &other)
    {
        const size_t count = other.m_units.size();
        const size_t size = m_units.size();
        if (count == size && count <= 1) [[likely]] {
            if (count == 1)
                m_units[0] = other.m_units[0];
        } else if (count == 0) {
            m_units.clear();
        } else if (count == 1 && size == 0) {
            m_units.push_back(other.m_units[0]);
        } else {
            assign(other);
        }
        return *this;
    }
    // From UTF-8 text (literals in the sources are UTF-8).
    VString(const char *utf8);
    VString(std::string_view utf8);
    explicit VString(std::u16string units) : m_units(std::move(units)) {}
    VString(const char16_t *units, size_t count) : m_units(units, count) {}

    static VString fromUtf8(std::string_view bytes);
    static VString fromLocal8Bit(std::string_view bytes);
    static VString fromChar(char16_t unit) { return VString(&unit, 1); }
    // One code point: one unit up to U+FFFF (a surrogate value stays a lone
    // unit), a surrogate pair above it, U+FFFD beyond U+10FFFF.
    static VString fromCodePoint(char32_t codePoint);

    std::string toUtf8() const;
    // Lossless inverse of fromLocal8Bit.
    std::string toLocal8Bit() const;
    // Appends the UTF-8 form of one Unicode code point.
    static void appendUtf8(std::string &out, char32_t codePoint);
    // The code point of the strict UTF-8 sequence at bytes[at], in
    // *codePoint, and the sequence's length; 0 where the bytes there are no
    // UTF-8 (overlong, a surrogate, above U+10FFFF, cut short).
    static size_t decodeUtf8(std::string_view bytes, size_t at, char32_t *codePoint);

    size_t size() const { return m_units.size(); }
    bool isEmpty() const { return m_units.empty(); }
    char16_t at(size_t i) const { return m_units[i]; }
    const char16_t *data() const { return m_units.data(); }
    const std::u16string &utf16() const { return m_units; }

    // The first and the second unit of a surrogate pair; either alone is no character.
    static constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
    static constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }
    static constexpr bool isSurrogate(char32_t value) { return value >= 0xd800 && value <= 0xdfff; }
    // The code point that starts at position i (< size()): the one a surrogate
    // pair there encodes, which took two units (it is above U+FFFF), or else
    // the unit itself, a lone surrogate included.
    char32_t codePointAt(size_t i) const
    {
        const char16_t unit = m_units[i];
        if (isHighSurrogate(unit) && i + 1 < m_units.size() && isLowSurrogate(m_units[i + 1]))
            return 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(m_units[i + 1]) - 0xdc00);
        return unit;
    }

    // Replaces the contents with one code unit, reusing the storage (in
    // place when the text already has one unit).
    void setChar(char16_t unit)
    {
        if (m_units.size() == 1) [[likely]]
            m_units[0] = unit;
        else
            assign(VString(&unit, 1));
    }
    void clear() { m_units.clear(); }

    // Case-sensitive prefix and containment tests.
    bool startsWith(const VString &prefix) const;
    bool contains(const VString &needle) const;
    // Whole-text comparison ignoring case (simple case folding of ASCII, Latin-1,
    // Latin Extended-A, Greek and Cyrillic).
    bool equalsIgnoreCase(const VString &other) const;
    // Code unit by code unit, ignoring ASCII case; <0, 0 or >0.
    int compareIgnoreAsciiCase(const VString &other) const;

    // The rest of the text from position pos (empty when pos >= size()).
    VString mid(size_t pos) const;
    VString mid(size_t pos, size_t count) const;
    // Split at every sep, keeping empty elements: "a::b" gives three, "" gives one.
    VStringList split(char16_t sep) const;
    // Base 10, the whole text an optional '+' or '-' and ASCII digits within the
    // signed 32-bit range; anything else is 0 with *ok false.
    int32_t toInt(bool *ok = nullptr) const;

    VString &operator+=(const VString &other) { m_units += other.m_units; return *this; }
    VString &operator+=(char16_t unit) { m_units += unit; return *this; }
    friend VString operator+(VString a, const VString &b) { a += b; return a; }

    friend bool operator==(const VString &a, const VString &b) { return a.m_units == b.m_units; }
    friend bool operator==(const VString &a, const char *utf8) { return a == VString(utf8); }
    friend auto operator<=>(const VString &a, const VString &b) { return a.m_units <=> b.m_units; }

private:
    // The general case of operator=, out of line.
    void assign(const VString &other);

    std::u16string m_units;
};

class VStringList : public std::vector<VString> {
public:
    using std::vector<VString>::vector;
    VString join(char16_t sep) const;
    // Removes every element equal to text; returns how many were removed.
    size_t removeAll(const VString &text);
    bool contains(const VString &text) const;
};

template <>
struct std::hash<VString> {
    size_t operator()(const VString &s) const noexcept { return std::hash<std::u16string>()(s.utf16()); }
};
