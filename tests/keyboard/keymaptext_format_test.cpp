// Writing the keymap text: key codes by their Linux names, characters quoted
// where they show as themselves, and every record read back as it was.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <sstream>
#include <string>
#include <vector>

#include "keymaptext_fixture.h"
#include "vkeymaptext.h"
#include "vkeymaptext_characters.h"

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;
using VKeymap::NoCharacter;

namespace {

TEST(KeymapTextFormat, RecordLinesNameKeysAndQuoteCharacters)
{
    // The last record holds what has no name: code 250 stays a number, and flags 0xc2 split into
    // Letter (0x02) and the rest, 0xc0, in hex. In the record before it, modifiers 0x0c come out
    // as two names joined by a plus.
    const KeymapEntry keymap[] = {
        {KEY_A, 'a', 0x41, 0, VKeymap::Letter, 0},
        {KEY_APOSTROPHE, '\'', 0x01001251, VKeymap::ModAltGrBit, VKeymap::DeadKey, 0},
        {KEY_BACKSLASH, '\\', 0x5c, 0, 0, 0},
        {KEY_SPACE, ' ', 0x20, 0, 0, 0},
        {KEY_E, 0xe9, 0xe9, VKeymap::ModAltGrBit, VKeymap::Letter, 0},
        {KEY_SPACE, 0xa0, 0xa0, VKeymap::ModAltGrBit, 0, 0},
        {KEY_LEFTSHIFT, NoCharacter, 0x01000020, 0, VKeymap::Modifier, VKeymap::ModShiftBit},
        {KEY_BACKSPACE, NoCharacter, 0x01000000, 0x0c, VKeymap::SystemKey, VKeymap::SpecialZap},
        {250, 0x20ac, 0xffffffff, 0x90, 0xc2, 0xffff},
    };
    // The last entry has no result character: its field reads none, and a trailing comment spells
    // the sequence out.
    const ComposeEntry compose[] = {{'\'', 'e', 0xe9}, {'^', ' ', '^'}, {'\'', 'A', NoCharacter}};
    const std::vector<std::string> expected = {
        "key KEY_A 'a' 0x00000041 none Letter 0x0000",
        "key KEY_APOSTROPHE '\\'' 0x01001251 AltGr DeadKey 0x0000",
        "key KEY_BACKSLASH '\\\\' 0x0000005c none none 0x0000",
        "key KEY_SPACE ' ' 0x00000020 none none 0x0000",
        "key KEY_E 'é' 0x000000e9 AltGr Letter 0x0000",
        "key KEY_SPACE U+00A0 0x000000a0 AltGr none 0x0000 # '\u00a0'",
        "key KEY_LEFTSHIFT none 0x01000020 none Modifier 0x0001 # holds Shift",
        "key KEY_BACKSPACE none 0x01000000 Control+Alt SystemKey 0x0300 # zap",
        "key 250 '€' 0xffffffff ShiftExtraA+ControlExtraB Letter+0xc0 0xffff",
        "compose '\\'' 'e' 'é'",
        "compose '^' ' ' '^'",
        "compose '\\'' 'A' none # ' A -> none",
    };
    // recordLines() drops comment lines and squeezes runs of blanks, so this compares the fields
    // and trailing comments but not the column widths.
    EXPECT_EQ(recordLines(formatKeymapText(keymap, compose)), expected);
}

TEST(KeymapTextFormat, QuotedCharacterColumnsAlignByCharacterNotByte)
{
    const KeymapEntry keymap[] = {{KEY_E, 'e', 0x45, 0, 0, 0}, {KEY_E, 0x20ac, 0x20ac, 0, 0, 0}};
    // Read line by line here, because recordLines() would squeeze away the padding that this test
    // measures.
    std::istringstream dumped(formatKeymapText(keymap, {}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dumped, line);)
        if (line.starts_with("key"))
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // Both quoted characters take three columns, but 'e' is three bytes and '€' five. For the next
    // column to line up, its byte offset in the second line has to be two greater.
    EXPECT_EQ(lines[0].find("0x"), lines[1].find("0x") - 2) << "'€' is three columns in five bytes\n"
                                                             << lines[0] << '\n'
                                                             << lines[1];
}

// Every character a record can hold, and every key code with and without a
// name, comes back from its dump as it was.
TEST(KeymapTextFormat, EveryCharacterAndKeyCodeReadsBack)
{
    // Key code, character and the 32-bit field take the same value, so one pass of 65536 records
    // covers the full range of the first two, NoCharacter and lone surrogates included.
    std::vector<KeymapEntry> keymap;
    // The counter is wider than the fields: a 16-bit one would wrap after 0xffff and the loop
    // would not end.
    for (uint32_t unit = 0; unit <= 0xffff; ++unit)
        keymap.push_back({uint16_t(unit), uint16_t(unit), unit, 0, 0, 0});
    std::vector<ComposeEntry> compose;
    // Steps of 7 give 9363 records. The first field counts up, the second down, and the third is
    // three times the first cut to 16 bits: 21847 gives 65541, stored as 5. Exchanged fields would
    // therefore show.
    for (uint32_t unit = 0; unit <= 0xffff; unit += 7)
        compose.push_back({uint16_t(unit), uint16_t(0xffff - unit), uint16_t(unit * 3)});
    const std::string text = formatKeymapText(keymap, compose);
    VKeymapTextError error;
    const auto tables = parseKeymapText(text, error);
    // The parser's own message is added on failure, with "dump" in place of a file name, as the
    // text was not read from a file.
    ASSERT_TRUE(tables) << error.message("dump");
    EXPECT_EQ(tables->keymap, keymap);
    EXPECT_EQ(tables->composeTable, compose);
}

TEST(KeymapTextFormat, KeyCodesAreWrittenByNameWhereTheyHaveOne)
{
    // KEY_HANGEUL and BTN_SOUTH have further names for the same code in the Linux header, so the
    // writer has to settle on one; 84 has none there and stays a number.
    const KeymapEntry keymap[] = {{KEY_ESC, NoCharacter, 0, 0, 0, 0},
                                  {KEY_HANGEUL, NoCharacter, 0, 0, 0, 0},
                                  {BTN_SOUTH, NoCharacter, 0, 0, 0, 0},
                                  {84, NoCharacter, 0, 0, 0, 0}};
    const std::vector<std::string> lines = recordLines(formatKeymapText(keymap, {}));
    // Fatal, since the checks below index four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with("key KEY_ESC none")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("key KEY_HANGEUL none")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("key BTN_SOUTH none")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("key 84 none")) << lines[3] << " (no name for 84)";
}

struct QuotingCase {
    uint16_t unit;
    const char *field;
};

// Where quoting reads better, and where the number does.
TEST(KeymapTextFormat, CharacterFields)
{
    // Quoted are characters that show as themselves, the plain space among them, with a backslash
    // before a quote or a backslash. Control characters, other blanks, combining and zero-width
    // characters, surrogates and private use come as U+ and four hex digits, as they would be
    // invisible or ambiguous between quotes.
    static const QuotingCase cases[] = {
        {'a', "'a'"},        {' ', "' '"},          {'#', "'#'"},           {'\'', "'\\''"},
        {'\\', "'\\\\'"},    {0xe9, "'é'"},         {0x3b1, "'α'"},         {0x20ac, "'€'"},
        {0x4e2d, "'中'"},    {0x00, "U+0000"},      {0x1b, "U+001B"},       {0x7f, "U+007F"},
        {0x85, "U+0085"},    {0xa0, "U+00A0"},      {0xad, "U+00AD"},       {0x301, "U+0301"},
        {0x200b, "U+200B"},  {0x202f, "U+202F"},    {0x3000, "U+3000"},     {0xd800, "U+D800"},
        {0xdfff, "U+DFFF"},  {0xe000, "U+E000"},    {0xfe0f, "U+FE0F"},     {0xfeff, "U+FEFF"},
        {0xfffd, "U+FFFD"},  {NoCharacter, "none"},
    };
    for (const QuotingCase &c : cases) {
        // Names the case in a failure message, since one loop runs through the whole table.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(VKeymapText::characterField(c.unit), c.field);
    }
}

} // namespace
