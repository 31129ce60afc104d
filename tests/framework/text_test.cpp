/*
 * Pins down how VString converts, splits, compares and decodes text, with VStringList for the
 * lists. The text is a sequence of UTF-16 code units, so sizes and indexes count units and not
 * characters. Most tests walk a table of cases and add the input to the failure message, so a
 * failing row can be found without a debugger.
 */
#include <gtest/gtest.h>

#include "vstring.h"

namespace {

TEST(Text, SplitKeepsEmptyElements)
{
    struct Case {
        const char *text;
        VStringList parts;
    };
    // A text with n separators gives n + 1 elements, so ":" gives two empty ones and the empty
    // text gives one.
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a::b", {"a", "", "b"}},
        {":", {"", ""}},
        {"/dev/input/event0:grab=1:", {"/dev/input/event0", "grab=1", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VString(c.text).split(u':'), c.parts) << c.text;
}

TEST(Text, ToIntAcceptsOnlyWholeDecimalTextInRange)
{
    struct Case {
        const char *text;
        int32_t value;
        bool ok;
    };
    // A refused text gives the value 0 as well, so only ok tells it from a real "0". Leading zeros
    // neither switch to octal ("010" is 10) nor count towards the range, as the long zero-padded
    // row shows.
    const Case cases[] = {
        {"0", 0, true},
        {"5", 5, true},
        {"+5", 5, true},
        {"-5", -5, true},
        {"010", 10, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", INT32_MIN, true},
        {"00000000002147483647", 2147483647, true},
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"99999999999999999999", 0, false},
        {"", 0, false},
        {"+", 0, false},
        {"-", 0, false},
        {" 5", 0, false},
        {"5 ", 0, false},
        {"0x10", 0, false},
        {"12abc", 0, false},
        {"+-5", 0, false},
        {"1e3", 0, false},
        {"\xd9\xa3", 0, false},  // ARABIC-INDIC DIGIT THREE is not an ASCII digit
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the check fails if toInt() leaves it
        // untouched, on success or on failure.
        bool ok = !c.ok;
        EXPECT_EQ(VString(c.text).toInt(&ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

TEST(Text, LocalEightBitRoundTripsEveryByteSequence)
{
    // Holds std::string and not const char * because the last sample contains a zero byte, which
    // would end a C string early; its length of 8 is given explicitly.
    const std::string samples[] = {
        "/dev/input/event0",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // 2-, 3- and 4-byte sequences
        "\xff\xfe",                                    // never valid
        "bad\xc3(",                                    // cut-off sequence
        "\xc0\xaf",                                    // overlong '/'
        "\xed\xa0\x80\xed\xb2\x80",                    // encoded surrogates
        "\xf4\x90\x80\x80",                            // beyond U+10FFFF
        "tail\xe2\x82",                                // cut off at the end
        std::string("nul\0byte", 8),
    };
    for (const std::string &bytes : samples)
        EXPECT_EQ(VString::fromLocal8Bit(bytes).toLocal8Bit(), bytes);
}

TEST(Text, InvalidBytesBecomeLoneSurrogates)
{
    const VString text = VString::fromLocal8Bit("a\xff\x80\xc3\xa9");
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text.at(0), u'a');
    // A byte that cannot be decoded becomes 0xdc00 plus its value, so 0xff gives 0xdcff. That
    // keeps the byte recoverable for toLocal8Bit(). The valid pair c3 a9 still becomes the single
    // unit 0xe9.
    EXPECT_EQ(text.at(1), 0xdcff);
    EXPECT_EQ(text.at(2), 0xdc80);
    EXPECT_EQ(text.at(3), 0xe9);
    // UTF-8 output for people replaces them instead.
    EXPECT_EQ(text.toUtf8(), "a\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9");
}

TEST(Text, FourByteSequenceIsASurrogatePair)
{
    const VString text = VString::fromUtf8("\xf0\x9f\x98\x80");
    ASSERT_EQ(text.size(), 2u);
    // U+1F600 less 0x10000 is 0xf600. Its upper ten bits, 0x3d, are added to 0xd800 and its lower
    // ten, 0x200, to 0xdc00.
    EXPECT_EQ(text.at(0), 0xd83d);
    EXPECT_EQ(text.at(1), 0xde00);
}

TEST(Text, CodePointsAndSurrogatePairs)
{
    struct Case {
        char32_t codePoint;
        std::u16string units;  // fromCodePoint()
        char32_t decoded;      // codePointAt(0) of those units
    };
    const Case cases[] = {
        {0x41, u"A", 0x41},
        {0xe9, u"\u00e9", 0xe9},
        {0xd7ff, u"\ud7ff", 0xd7ff},
        {0xd800, {char16_t(0xd800)}, 0xd800},  // a surrogate value stays a lone unit
        {0xdfff, {char16_t(0xdfff)}, 0xdfff},
        {0xfffd, u"\ufffd", 0xfffd},
        {0xffff, u"\uffff", 0xffff},
        {0x10000, {0xd800, 0xdc00}, 0x10000},
        {0x1f600, {0xd83d, 0xde00}, 0x1f600},
        {0x10ffff, {0xdbff, 0xdfff}, 0x10ffff},
        {0x110000, u"\ufffd", 0xfffd},  // beyond Unicode
        {0xffffffff, u"\ufffd", 0xfffd},
    };
    for (const Case &c : cases) {
        const VString text = VString::fromCodePoint(c.codePoint);
        // The cast makes the failure message show the code point as a hexadecimal number.
        EXPECT_EQ(text.utf16(), c.units) << std::hex << uint32_t(c.codePoint);
        EXPECT_EQ(text.codePointAt(0), c.decoded) << std::hex << uint32_t(c.codePoint);
    }
}

TEST(Text, CodePointAtDecodesOnlyWholePairs)
{
    struct Case {
        std::u16string units;
        // Counts code units, so it can point into the middle of a pair.
        size_t index;
        char32_t codePoint;
    };
    const Case cases[] = {
        {{0xd83d, 0xde00, u'a'}, 0, 0x1f600},
        {{0xd83d, 0xde00, u'a'}, 1, 0xde00},  // inside the pair: the low half alone
        {{0xd83d, 0xde00, u'a'}, 2, u'a'},
        {{0xd83d}, 0, 0xd83d},                // high half at the end
        {{0xd83d, u'a'}, 0, 0xd83d},          // high half before a non-surrogate
        {{0xd83d, 0xd83d, 0xde00}, 0, 0xd83d},  // two high halves: the second starts the pair
        {{0xd83d, 0xd83d, 0xde00}, 1, 0x1f600},
        {{0xde00, 0xd83d}, 0, 0xde00},        // the halves in the wrong order
    };
    for (const Case &c : cases)
        EXPECT_EQ(VString(c.units).codePointAt(c.index), c.codePoint) << "index " << c.index;
}

TEST(Text, SurrogateRanges)
{
    struct Case {
        char32_t value;
        bool high;
        bool low;
    };
    // Both ends of each range and their neighbours: high halves run from 0xd800 to 0xdbff, low
    // halves from 0xdc00 to 0xdfff.
    const Case cases[] = {
        {0xd7ff, false, false}, {0xd800, true, false}, {0xdbff, true, false}, {0xdc00, false, true},
        {0xdfff, false, true},  {0xe000, false, false}, {0x1d800, false, false},  // no truncation to 16 bits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VString::isHighSurrogate(c.value), c.high) << std::hex << uint32_t(c.value);
        EXPECT_EQ(VString::isLowSurrogate(c.value), c.low) << std::hex << uint32_t(c.value);
        EXPECT_EQ(VString::isSurrogate(c.value), c.high || c.low) << std::hex << uint32_t(c.value);
    }
}

TEST(Text, CompareIgnoringAsciiCaseGoesCodeUnitByCodeUnit)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    // The first differing unit decides: "event10" comes before "event2" because '1' is less than
    // '2'. If one text is the start of the other, the shorter comes first. The accented letters
    // stay different, 0xe9 against 0xc9, so the result is positive.
    const Case cases[] = {
        {"event", "EVENT", 0},
        {"event10", "event2", -1},  // no numeric collation
        {"a", "B", -1},
        {"B", "a", 1},
        {"mouse", "mouse0", -1},
        {"_a", "A", -1},  // letters compare as lower case, so '_' (0x5f) comes first
        {"\xc3\xa9", "\xc3\x89", 1},  // only ASCII letters fold
        {"", "", 0},
    };
    for (const Case &c : cases) {
        const int result = VString(c.a).compareIgnoreAsciiCase(VString(c.b));
        // Reduces the result to -1, 0 or 1, as only its sign is checked and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Text, EqualsIgnoreCase)
{
    EXPECT_TRUE(VString("EvdevKeyboard").equalsIgnoreCase("evdevkeyboard"));
    EXPECT_TRUE(VString("EVDEVKEYBOARD").equalsIgnoreCase("EvdevKeyboard"));
    // Unlike compareIgnoreAsciiCase(), this folds letters outside ASCII too. The literals are
    // split because b and c are hexadecimal digits and would otherwise be read as part of the
    // escape before them.
    EXPECT_TRUE(VString("\xc3\x84" "bc").equalsIgnoreCase("\xc3\xa4" "BC"));  // Ä and ä
    EXPECT_FALSE(VString("EvdevKeyboard").equalsIgnoreCase("EvdevKeyboard2"));
    EXPECT_FALSE(VString("EvdevMouse").equalsIgnoreCase("EvdevKeyboard"));
    // U+212A folds to a plain k, so texts of different UTF-8 length can still be equal.
    EXPECT_TRUE(VString("Evdev\xe2\x84\xaa" "eyboard").equalsIgnoreCase("evdevkeyboard"));  // Kelvin sign K
    EXPECT_FALSE(VString("\xc4\xb0").equalsIgnoreCase("\xc4\xb1"));  // dotted I is not dotless i
}

TEST(Text, PrefixMidJoinAndRemoveAll)
{
    const VString element("keymap=/usr/share/us.vmap");
    EXPECT_TRUE(element.startsWith("keymap="));
    EXPECT_FALSE(element.startsWith("Keymap="));
    // 7 is the length of "keymap=", so this leaves the value alone.
    EXPECT_EQ(element.mid(7), VString("/usr/share/us.vmap"));
    // A start beyond the end gives an empty text and is no error.
    EXPECT_EQ(element.mid(100), VString());
    EXPECT_EQ(element.mid(0, 6), VString("keymap"));
    EXPECT_TRUE(element == "keymap=/usr/share/us.vmap");

    VStringList list{"a", "", "b", "a"};
    EXPECT_EQ(list.removeAll("a"), 2u);
    EXPECT_EQ(list, (VStringList{"", "b"}));
    // Joining undoes split(): the empty element in the middle comes back as two separators in a
    // row.
    EXPECT_EQ((VStringList{"a", "", "b"}).join(u':'), VString("a::b"));
    EXPECT_EQ(VStringList().join(u':'), VString());
    EXPECT_TRUE(list.contains("b"));
    EXPECT_FALSE(list.contains("a"));
}

} // namespace
