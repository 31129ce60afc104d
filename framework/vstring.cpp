/*
 * Implements comparison, splitting, number parsing and list operations directly on UTF-16 code
 * units, so positions and counts are units and a character above U+FFFF counts as two. Case is
 * ignored in two ways: equalsIgnoreCase() goes through foldCase(), while compareIgnoreAsciiCase()
 * uses asciiLower() alone, so the two can disagree on letters beyond ASCII.
 */
#include "vstring.h"

#include <algorithm>
#include <limits>

namespace {

char16_t asciiLower(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
}

// Simple case folding for the scripts a plugin key or option could use:
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, and the two letter-like
// symbols that fold into them (Kelvin and Angstrom signs).
char16_t foldCase(char16_t unit)
{
    if (unit < 0x80)
        return asciiLower(unit);
    // Capitals lie 0x20 below their small letters, so 0xc9 becomes 0xe9; 0xd7 is the
    // multiplication sign in their midst.
    if (unit >= 0xc0 && unit <= 0xde && unit != 0xd7)
        return unit + 0x20;
    // Must precede the next range, where 0x130 | 1 would give 0x131 and make the two equal.
    if (unit == 0x130 || unit == 0x131)
        return unit;  // dotted capital I and dotless i fold to nothing else
    // Here capitals are even and the small letter follows: 0x104 gives 0x105, which maps to
    // itself.
    if (unit >= 0x100 && unit <= 0x137)
        return unit | 1;
    // Here the pairs start at odd values instead: 0x139 gives 0x13a, and 0x13a stays.
    if (unit >= 0x139 && unit <= 0x148)
        return (unit & 1) ? unit + 1 : unit;
    if (unit >= 0x14a && unit <= 0x177)
        return unit | 1;
    if (unit == 0x178)
        return 0xff;
    if (unit >= 0x179 && unit <= 0x17e)
        return (unit & 1) ? unit + 1 : unit;
    if (unit >= 0x391 && unit <= 0x3ab && unit != 0x3a2)
        return unit + 0x20;
    // Final sigma folds to the ordinary small sigma, where the capital 0x3a3 also lands.
    if (unit == 0x3c2)
        return 0x3c3;
    if (unit >= 0x400 && unit <= 0x40f)
        return unit + 0x50;
    if (unit >= 0x410 && unit <= 0x42f)
        return unit + 0x20;
    if (unit == 0x212a)
        return u'k';
    if (unit == 0x212b)
        return 0xe5;
    return unit;
}

} // namespace

[[gnu::noinline]] void VString::assign(const VString &other)
{
    m_units = other.m_units;
}

bool VString::startsWith(const VString &prefix) const
{
    return m_units.starts_with(prefix.m_units);
}

bool VString::contains(const VString &needle) const
{
    return m_units.find(needle.m_units) != std::u16string::npos;
}

bool VString::equalsIgnoreCase(const VString &other) const
{
    // Folding maps one unit to one unit, so texts of different length cannot match, and the loop
    // may index both.
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (foldCase(m_units[i]) != foldCase(other.m_units[i]))
            return false;
    return true;
}

int VString::compareIgnoreAsciiCase(const VString &other) const
{
    const size_t common = std::min(size(), other.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = asciiLower(m_units[i]);
        const char16_t b = asciiLower(other.m_units[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // "Tab" and "tabs" agree over three units, so the length decides and the result is -1.
    if (size() == other.size())
        return 0;
    return size() < other.size() ? -1 : 1;
}

VString VString::mid(size_t pos) const
{
    // substr() throws for a position past the end, so that case is caught first.
    return pos >= size() ? VString() : VString(m_units.substr(pos));
}

VString VString::mid(size_t pos, size_t count) const
{
    return pos >= size() ? VString() : VString(m_units.substr(pos, count));
}

VStringList VString::split(char16_t sep) const
{
    VStringList parts;
    size_t start = 0;
    for (;;) {
        const size_t end = m_units.find(sep, start);
        // A separator at the end leaves start equal to size(), so "a:" yields "a" and then an
        // empty last part.
        if (end == std::u16string::npos) {
            parts.emplace_back(m_units.data() + start, size() - start);
            return parts;
        }
        parts.emplace_back(m_units.data() + start, end - start);
        start = end + 1;
    }
}

int32_t VString::toInt(bool *ok) const
{
    // Set first, so that every early return below reports failure.
    if (ok)
        *ok = false;
    size_t pos = 0;
    bool negative = false;
    if (pos < size() && (m_units[pos] == u'+' || m_units[pos] == u'-')) {
        negative = m_units[pos] == u'-';
        ++pos;
    }
    if (pos == size())
        return 0;
    // Accumulate the magnitude in 64 bits; ten digits already exceed 32 bits,
    // so stop as soon as the range is left.
    int64_t magnitude = 0;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; pos < size(); ++pos) {
        const char16_t unit = m_units[pos];
        if (unit < u'0' || unit > u'9')
            return 0;
        magnitude = magnitude * 10 + (unit - u'0');
        if (magnitude > limit)
            return 0;
    }
    if (ok)
        *ok = true;
    // Negated while still 64 bits wide, as the magnitude 2147483648 does not fit in int32_t.
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

VString VStringList::join(char16_t sep) const
{
    VString result;
    for (size_t i = 0; i < size(); ++i) {
        if (i > 0)
            result += sep;
        result += (*this)[i];
    }
    return result;
}

size_t VStringList::removeAll(const VString &text)
{
    return std::erase(*this, text);
}

bool VStringList::contains(const VString &text) const
{
    for (const VString &element : *this)
        if (element == text)
            return true;
    return false;
}
