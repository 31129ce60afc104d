#include <gtest/gtest.h>

#include "vstring.h"

namespace {

TEST(Text, SplitKeepsEmptyElements)
{
    struct Case {
        const char *text;
        VStringList parts;
    };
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
        bool ok = !c.ok;
        EXPECT_EQ(VString(c.text).toInt(&ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

TEST(Text, LocalEightBitRoundTripsEveryByteSequence)
{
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
    EXPECT_EQ(text.at(0), 0xd83d);
    EXPECT_EQ(text.at(1), 0xde00);
}

TEST(Text, CompareIgnoringAsciiCaseGoesCodeUnitByCodeUnit)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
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
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Text, EqualsIgnoreCase)
{
    EXPECT_TRUE(VString("EvdevKeyboard").equalsIgnoreCase("evdevkeyboard"));
    EXPECT_TRUE(VString("EVDEVKEYBOARD").equalsIgnoreCase("EvdevKeyboard"));
    EXPECT_TRUE(VString("\xc3\x84" "bc").equalsIgnoreCase("\xc3\xa4" "BC"));  // Ä and ä
    EXPECT_FALSE(VString("EvdevKeyboard").equalsIgnoreCase("EvdevKeyboard2"));
    EXPECT_FALSE(VString("EvdevMouse").equalsIgnoreCase("EvdevKeyboard"));
    EXPECT_TRUE(VString("Evdev\xe2\x84\xaa" "eyboard").equalsIgnoreCase("evdevkeyboard"));  // Kelvin sign K
    EXPECT_FALSE(VString("\xc4\xb0").equalsIgnoreCase("\xc4\xb1"));  // dotted I is not dotless i
}

TEST(Text, PrefixMidJoinAndRemoveAll)
{
    const VString element("keymap=/usr/share/us.vmap");
    EXPECT_TRUE(element.startsWith("keymap="));
    EXPECT_FALSE(element.startsWith("Keymap="));
    EXPECT_EQ(element.mid(7), VString("/usr/share/us.vmap"));
    EXPECT_EQ(element.mid(100), VString());
    EXPECT_EQ(element.mid(0, 6), VString("keymap"));
    EXPECT_TRUE(element == "keymap=/usr/share/us.vmap");

    VStringList list{"a", "", "b", "a"};
    EXPECT_EQ(list.removeAll("a"), 2u);
    EXPECT_EQ(list, (VStringList{"", "b"}));
    EXPECT_EQ((VStringList{"a", "", "b"}).join(u':'), VString("a::b"));
    EXPECT_EQ(VStringList().join(u':'), VString());
    EXPECT_TRUE(list.contains("b"));
    EXPECT_FALSE(list.contains("a"));
}

} // namespace
