// Outside text in vmaptool's messages: nothing of it reaches the terminal as a
// control, and a long one is cut in the middle.

#include <gtest/gtest.h>

#include <string>

#include "shown_text.h"

namespace {

struct ShownCase {
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores, and no name twice.
    const char *name;
    // A std::string, so that the text can hold a NUL byte: the nul_bytes case passes its length,
    // 3, where a plain literal would end at the first byte.
    std::string text;
    std::string shown;
};

// GoogleTest prints a parameter through this; the name keeps the raw control bytes of the text out
// of the test's own output.
void PrintTo(const ShownCase &c, std::ostream *out)
{
    *out << c.name;
}

const ShownCase shownCases[] = {
    {"plain_text_stays", "KEY_A 'a' 0x41", "KEY_A 'a' 0x41"},
    {"utf8_stays", "é € ß", "é € ß"},
    {"escape_sequences", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
    {"nul_bytes", std::string("a\0b", 3), "a\\x00b"},
    {"line_ends_and_tabs", "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
    {"delete", "\x7f", "\\x7f"},
    {"bytes_that_are_no_utf8", "\xff\xfe" "a\xc3", "\\xff\\xfea\\xc3"},
    {"overlong_encoding", "\xc0\xaf", "\\xc0\\xaf"},
    {"encoded_surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"c1_control_in_utf8", "\xc2\x9b" "31m", "\\u009b31m"},
    {"right_to_left_override", "abc\xe2\x80\xae" "fed", "abc\\u202efed"},
    {"non_breaking_space", "a\xc2\xa0" "b", "a\\u00a0b"},
    {"tag_character", "\xf3\xa0\x80\x81", "\\U000e0001"},
    {"emoji_stays", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
};

class ShownText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, ControlsAndBytesThatAreNoTextAreEscaped)
{
    EXPECT_EQ(shownText(GetParam().text), GetParam().shown);
    EXPECT_EQ(quotedText(GetParam().text), "'" + GetParam().shown + "'");
}

INSTANTIATE_TEST_SUITE_P(Texts, ShownText, testing::ValuesIn(shownCases),
                         [](const testing::TestParamInfo<ShownCase> &info) { return std::string(info.param.name); });

TEST(ShownText, TextUpToTheLimitIsShownWhole)
{
    // The limit itself still counts as fitting; a cut may start only above it.
    const std::string text(ShownTextLimit, 'x');
    EXPECT_EQ(shownText(text), text);
}

TEST(ShownText, LongTextKeepsItsStartAndItsEnd)
{
    const std::string text = "start" + std::string(10 * 1024 * 1024, 'x') + "end";
    const std::string shown = shownText(text);
    // Twice the limit leaves room for the marker.
    EXPECT_LE(shown.size(), 2 * ShownTextLimit);
    EXPECT_TRUE(shown.starts_with("startxxx")) << shown;
    EXPECT_TRUE(shown.ends_with("xxxend")) << shown;
    // What is left out is counted, in bytes of the text (one a character here).
    const std::string opening = "[... ", closing = " bytes left out ...]";
    const size_t begin = shown.find(opening);
    const size_t end = shown.find(closing);
    // Must stop the test here, since the arithmetic below would run on npos.
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos && begin < end) << shown;
    const size_t markerLength = end + closing.size() - begin;
    const std::string count = shown.substr(begin + opening.size(), end - begin - opening.size());
    // Each x shows as one byte, so the shown length less the marker is the number of bytes kept.
    EXPECT_EQ(count, std::to_string(text.size() - (shown.size() - markerLength)));
}

TEST(ShownText, ACutKeepsWholeCharacters)
{
    // Two-byte characters all along: neither end of a cut may split one.
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "é";
    const std::string shown = shownText(text);
    EXPECT_NE(shown.find("bytes left out"), std::string::npos);
    // Half of a two-byte character would be invalid UTF-8 and show as a \x escape.
    EXPECT_EQ(shown.find("\\x"), std::string::npos) << shown;
}

TEST(ShownText, LongShownFormOfAShortTextIsCut)
{
    // Each control byte shows as four characters.
    const std::string shown = shownText(std::string(100000, '\x1b'));
    // The 100000 bytes would take 400000 characters when escaped, so the bound must hold for the
    // shown form.
    EXPECT_LE(shown.size(), 2 * ShownTextLimit);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
}

} // namespace
