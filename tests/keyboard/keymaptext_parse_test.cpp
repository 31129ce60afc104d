// Reading the keymap text: lines to records (key names, quoted characters,
// numbers), and the message for every kind of bad line.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>

#include "vkeymaptext.h"

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;
using VKeymap::NoCharacter;

namespace {

// One line of text, without a newline at its end, and the single record it must become.
struct KeyLineCase {
    const char *line;
    KeymapEntry record;
};

TEST(KeymapTextParse, KeyLinesToRecords)
{
    // The forms are mixed on purpose: 30, 0x1e and KEY_A are the same key code. A # inside quotes
    // is a character, while the one right after the last field starts a comment, even with no
    // blank before it. Tabs, repeated blanks and a final carriage return separate or end fields
    // without becoming part of them. In the last line, names and numbers joined by + are combined
    // bit by bit: Letter+0x40+0x80 gives 0xc2, and the two modifier names give 0x90.
    static const KeyLineCase cases[] = {
        // numbers, which the text takes beside names
        {"key 30 U+0061 0x41 none Letter 0", {KEY_A, 'a', 0x41, 0, VKeymap::Letter, 0}},
        {"key 0x1e U+61 65 Shift Letter 0x0000", {KEY_A, 'a', 0x41, VKeymap::ModShiftBit, VKeymap::Letter, 0}},
        // Linux names, aliases included
        {"key KEY_A 'A' 0x41 Shift Letter 0", {KEY_A, 'A', 0x41, VKeymap::ModShiftBit, VKeymap::Letter, 0}},
        {"key KEY_HANGUEL none 0x01001131 none none 0", {KEY_HANGEUL, NoCharacter, 0x01001131, 0, 0, 0}},
        {"key BTN_LEFT none 0 none none 0", {BTN_LEFT, NoCharacter, 0, 0, 0, 0}},
        // quoted characters: UTF-8, the two escapes, and the characters the line itself uses
        {"key KEY_E 'é' 0xe9 AltGr Letter 0", {KEY_E, 0xe9, 0xe9, VKeymap::ModAltGrBit, VKeymap::Letter, 0}},
        {"key KEY_E '€' 0x20ac AltGr none 0", {KEY_E, 0x20ac, 0x20ac, VKeymap::ModAltGrBit, 0, 0}},
        {"key KEY_APOSTROPHE '\\'' 0x27 none none 0", {KEY_APOSTROPHE, '\'', 0x27, 0, 0, 0}},
        {"key KEY_BACKSLASH '\\\\' 0x5c none none 0", {KEY_BACKSLASH, '\\', 0x5c, 0, 0, 0}},
        {"key KEY_SPACE ' ' 0x20 none none 0  # a space", {KEY_SPACE, ' ', 0x20, 0, 0, 0}},
        {"key KEY_3 '#' 0x23 Shift none 0# no blank before the comment", {KEY_3, '#', 0x23, 1, 0, 0}},
        {"\tkey  KEY_Q\t'q'  0x51 none Letter 0\r", {KEY_Q, 'q', 0x51, 0, VKeymap::Letter, 0}},
        {"key KEY_LEFTSHIFT none 0x01000020 none Modifier 0x0001",
         {KEY_LEFTSHIFT, NoCharacter, 0x01000020, 0, VKeymap::Modifier, VKeymap::ModShiftBit}},
        {"key 250 U+20AC 0xffffffff ShiftExtraA+ControlExtraB Letter+0x40+0x80 0xffff",
         {250, 0x20ac, 0xffffffff, 0x90, 0xc2, 0xffff}},
    };
    for (const KeyLineCase &c : cases) {
        SCOPED_TRACE(c.line);
        VKeymapTextError error;
        const auto tables = parseKeymapText(c.line, error);
        ASSERT_TRUE(tables) << error.message("text");
        // Checked with an assertion that ends the test, since the next line reads element 0.
        ASSERT_EQ(tables->keymap.size(), 1u);
        EXPECT_EQ(tables->keymap[0], c.record);
    }
}

TEST(KeymapTextParse, ComposeLinesInEveryCharacterForm)
{
    VKeymapTextError error;
    // The key line is there because a text without key records is refused. The first two compose
    // lines spell the same record in two ways, and both are kept, in the order of the text. A
    // quoted blank stays one field, and "none" as the result is stored as NoCharacter.
    const auto tables = parseKeymapText("key KEY_A 'a' 0x41 none Letter 0\n"
                                        "compose U+0027 U+0061 U+00E1\n"
                                        "compose '\\'' 'a' 'á'\n"
                                        "compose '^' ' ' '^'\n"
                                        "compose '\\'' U+0041 none\n",
                                        error);
    ASSERT_TRUE(tables) << error.message("text");
    const std::vector<ComposeEntry> expected = {
        {'\'', 'a', 0xe1}, {'\'', 'a', 0xe1}, {'^', ' ', '^'}, {'\'', 'A', NoCharacter}};
    EXPECT_EQ(tables->composeTable, expected);
}

// A text that must be refused whole, with the complete message expected, not just its start.
struct RefusalCase {
    const char *text;
    const char *message;  // as vmaptool prints it for a file named t.txt
};

TEST(KeymapTextParse, RefusalsSayWhereAndWhy)
{
    // The outer quotes in a message belong to the message, so the field '' is shown as ''''. A
    // field whose quote is never closed ends at the next blank, which is why 'a is reported
    // without the rest of its line. In '\' the backslash takes the second quote as a character, so
    // no closing quote is left. Numbers are tried just past their width: 0x10000 does not fit 16
    // bits and 0x100000000 does not fit 32. The bytes ed a0 80 would encode a surrogate, which
    // UTF-8 forbids, and e followed by cc 81 is two code points although it is displayed as one
    // letter.
    static const RefusalCase cases[] = {
        {"", "t.txt: no key records: a keymap needs at least one"},
        {"# a comment\n\ncompose 'a' 'b' 'c'\n", "t.txt: no key records: a keymap needs at least one"},
        {"key KEY_A 'a' 0x41 none Letter 0\nkeys 30 'a' 0x41 none Letter 0\n",
         "t.txt:2: unknown record 'keys' (key, compose, group or group-led)"},
        {"key KEY_A 'a' 0x41 none Letter\n",
         "t.txt:1: a key line has 6 fields: KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL"},
        {"compose 'a' 'b'\n", "t.txt:1: a compose line has 3 fields: FIRST SECOND RESULT"},
        {"key KEY_NOSUCH 'a' 0 none none 0\n",
         "t.txt:1: bad key code 'KEY_NOSUCH' (a Linux key name such as KEY_A, or a number)"},
        {"key key_a 'a' 0 none none 0\n",
         "t.txt:1: bad key code 'key_a' (a Linux key name such as KEY_A, or a number)"},
        {"key 70000 'a' 0 none none 0\n",
         "t.txt:1: bad key code '70000' (a Linux key name such as KEY_A, or a number)"},
        {"key KEY_A a 0 none none 0\n",
         "t.txt:1: bad character 'a' (a quoted character such as 'a', U+XXXX or none)"},
        {"key KEY_A U+12345 0 none none 0\n",
         "t.txt:1: bad character 'U+12345' (a quoted character such as 'a', U+XXXX or none)"},
        {"key KEY_A 'ab' 0 none none 0\n",
         "t.txt:1: bad character ''ab'': more than one character between the quotes"},
        {"key KEY_A '' 0 none none 0\n", "t.txt:1: bad character '''': nothing between the quotes"},
        {"key KEY_A 'a 0 none none 0\n", "t.txt:1: bad character ''a': no closing quote"},
        {"key KEY_A '\\' 0 none none 0\n", "t.txt:1: bad character ''\\'': no closing quote"},
        {"key KEY_A ''' 0 none none 0\n", "t.txt:1: bad character ''''': text after the closing quote"},
        {"key KEY_A 'a'b 0 none none 0\n", "t.txt:1: bad character ''a'b': text after the closing quote"},
        {"key KEY_A '\\n' 0 none none 0\n",
         "t.txt:1: bad character ''\\n'': a backslash escapes only a quote or a backslash"},
        {"key KEY_A '\xe9' 0 none none 0\n", "t.txt:1: bad character ''\xe9'': not UTF-8"},
        {"key KEY_A '\xed\xa0\x80' 0 none none 0\n", "t.txt:1: bad character ''\xed\xa0\x80'': not UTF-8"},
        {"key KEY_A '😀' 0 none none 0\n",
         "t.txt:1: bad character ''😀'': beyond U+FFFF, which a record cannot hold"},
        {"key KEY_A 'e\xcc\x81' 0 none none 0\n",
         "t.txt:1: bad character ''e\xcc\x81'': more than one character between the quotes"},
        {"key KEY_A 'a' 0x100000000 none none 0\n", "t.txt:1: bad key value '0x100000000'"},
        {"key KEY_A 'a' 0 Hyper none 0\n", "t.txt:1: bad modifiers 'Hyper'"},
        {"key KEY_A 'a' 0 Shift+ none 0\n", "t.txt:1: bad modifiers 'Shift+'"},
        {"key KEY_A 'a' 0 none Meta 0\n", "t.txt:1: bad flags 'Meta'"},
        {"key KEY_A 'a' 0 none none 0x10000\n", "t.txt:1: bad special code '0x10000'"},
        {"compose 'a' 'b' '\n", "t.txt:1: bad character ''': no closing quote"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.text);
        // A new error object for each case, so that a message left by an earlier case cannot
        // satisfy this one.
        VKeymapTextError error;
        EXPECT_FALSE(parseKeymapText(c.text, error));
        EXPECT_EQ(error.message("t.txt"), c.message);
    }
}

TEST(KeymapTextParse, NamesAndQuotesGiveTheRecordsOfTheNumbers)
{
    VKeymapTextError error;
    // Codes 40 and 43 are KEY_APOSTROPHE and KEY_BACKSLASH. Both characters need a backslash
    // inside quotes, so this pair of texts shows that the escaped form and the U+ form give equal
    // records.
    const auto numbers = parseKeymapText("key 40 U+0027 0x01001251 AltGr DeadKey 0x0000\n"
                                         "key 43 U+005C 0x5c none none 0\n"
                                         "compose U+0027 U+0065 U+00E9\n",
                                         error);
    const auto names = parseKeymapText("key KEY_APOSTROPHE '\\'' 0x01001251 AltGr DeadKey 0x0000\n"
                                       "key KEY_BACKSLASH '\\\\' 0x5c none none 0\n"
                                       "compose '\\'' 'e' 'é'\n",
                                       error);
    ASSERT_TRUE(numbers && names) << error.message("text");
    EXPECT_EQ(names->keymap, numbers->keymap);
    EXPECT_EQ(names->composeTable, numbers->composeTable);
}

} // namespace
