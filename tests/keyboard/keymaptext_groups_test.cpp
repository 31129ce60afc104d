// The keymap text of a keymap with layout groups: group lines before each
// group's key lines, a group-led line, the GroupSwitch flag by name, and the
// refusals of groups that a keymap file cannot hold.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "keymaptext_fixture.h"
#include "vkeymaptext.h"
#include "vnamespace.h"

using namespace VKeymap;

namespace {

// The table is flat: a record has no field for its group, so its position alone decides which
// group it belongs to. KEY_A therefore stands twice, typing 'a' in the first group and U+0444 in
// the second.
const std::vector<KeymapEntry> records = {
    {KEY_A, 'a', 'A', 0, Letter, 0},
    {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0, uint8_t(Modifier | GroupSwitch), ModShiftBit},
    {KEY_LEFTSHIFT, NoCharacter, Vt::Key_unknown, ModAltBit, GroupSwitch, GroupSwitchValue::LockNext | 1},
    {KEY_A, 0x0444, 0x0424, 0, Letter, 0},
    {KEY_SPACE, ' ', ' ', 0, GroupSwitch, GroupSwitchValue::OnlyWithSuper | GroupSwitchValue::LockNext | 1},
    {KEY_LEFTMETA, NoCharacter, Vt::Key_unknown, 0, GroupSwitch, GroupSwitchValue::HoldsSuper},
    {KEY_COMPOSE, NoCharacter, Vt::Key_unknown, 0, GroupSwitch, GroupSwitchValue::SetWhileHeld | 1},
};
// Each number is how many records the group takes, counted on from where the previous group
// stopped: "us" has records 0 to 2 and "ru-phonetic" records 3 to 6. The counts must add up to the
// size of the table, here 3 + 4 = 7.
const std::vector<VKeymapFileGroup> groups = {{"us", 3}, {"ru-phonetic", 4}};

} // namespace

TEST(KeymapTextGroups, GroupLinesComeBeforeEachGroupsRecords)
{
    const std::string text = formatKeymapText(records, {}, groups, LED_SCROLLL);
    EXPECT_TRUE(text.starts_with("# .vmap keymap, version 2: 2 groups, 7 keymap records, 0 compose records\n"));
    // The text after # is derived from the flags and the special code. LockNext | 1 is written
    // 0x0101, and with OnlyWithSuper added it becomes 0x1101, which is why that line also says
    // "with Super held".
    const std::vector<std::string> expected = {
        "group-led scroll",
        "group us",
        "key KEY_A 'a' 0x00000041 none Letter 0x0000",
        "key KEY_LEFTSHIFT none 0x01000020 none Modifier+GroupSwitch 0x0001 # holds Shift",
        "key KEY_LEFTSHIFT none 0x01ffffff Alt GroupSwitch 0x0101 # locks the group 1 on",
        "group ru-phonetic",
        "key KEY_A 'ф' 0x00000424 none Letter 0x0000",
        "key KEY_SPACE ' ' 0x00000020 none GroupSwitch 0x1101 # locks the group 1 on with Super held",
        "key KEY_LEFTMETA none 0x01ffffff none GroupSwitch 0x0300 # holds Super",
        "key KEY_COMPOSE none 0x01ffffff none GroupSwitch 0x0201 # the group 1 on while held",
    };
    EXPECT_EQ(recordLines(text), expected);

    VKeymapTextError error;
    // Parsing the whole dump, header and trailing comments included, has to give back the same
    // tables, so nothing the formatter writes may be lost or rejected on the way in.
    const std::optional<VKeymapTables> tables = parseKeymapText(text, error);
    ASSERT_TRUE(tables) << error.message("dump");
    EXPECT_EQ(tables->keymap, records);
    EXPECT_EQ(tables->groups, groups);
    EXPECT_EQ(tables->groupLed, LED_SCROLLL);
}

TEST(KeymapTextGroups, WithoutGroupsTheFlagIsANumberAndNoLedIsWritten)
{
    // The slice holds just records[1]. With no groups passed, the GroupSwitch bit is written as
    // the number 0x10 beside the Modifier name.
    const std::string text = formatKeymapText({records.begin() + 1, records.begin() + 2}, {});
    EXPECT_EQ(recordLines(text),
              std::vector<std::string>{"key KEY_LEFTSHIFT none 0x01000020 none Modifier+0x10 0x0001 # holds Shift"});
    // The name reads as the same bit in either kind of text.
    VKeymapTextError error;
    const auto tables = parseKeymapText("key KEY_LEFTSHIFT none 0x01000020 none Modifier+GroupSwitch 1\n", error);
    ASSERT_TRUE(tables) << error.message("text");
    EXPECT_EQ(tables->keymap[0], records[1]);
    EXPECT_TRUE(tables->groups.empty());
    // No LED is -1 rather than 0, because 0 is a real LED number, LED_NUML.
    EXPECT_EQ(tables->groupLed, -1);
}

TEST(KeymapTextGroups, GroupsAKeymapFileCannotHoldAreRefused)
{
    // Takes exactly one line including its newline, so the line numbers in the messages below can
    // be counted from the pieces.
    const std::string keyA = "key KEY_A 'a' 0x41 none Letter 0\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {keyA + "group us\n" + keyA, "t.txt:2: the key lines before the first group line belong to no group"},
        {"group us\ngroup ru\n" + keyA, "t.txt:2: group us has no key lines"},
        {"group us\n" + keyA + "group ru\n", "t.txt: group ru has no key lines"},
        {"group a\n" + keyA + "group b\n" + keyA + "group c\n" + keyA + "group d\n" + keyA + "group e\n" + keyA,
         "t.txt:9: a keymap holds at most 4 groups"},
        {"group r:u\n" + keyA, "t.txt:1: bad group name 'r:u' (1 to 32 letters, digits and -_.+)"},
        {"group " + std::string(33, 'r') + "\n" + keyA,
         "t.txt:1: bad group name '" + std::string(33, 'r') + "' (1 to 32 letters, digits and -_.+)"},
        {"group us ru\n" + keyA, "t.txt:1: a group line has 1 field: NAME"},
        {"group-led shift\ngroup us\n" + keyA, "t.txt:1: bad LED 'shift' (num, caps or scroll)"},
        {"group-led num\ngroup-led caps\ngroup us\n" + keyA, "t.txt:2: a second group-led line"},
        {"group-led\ngroup us\n" + keyA, "t.txt:1: a group-led line has 1 field: num, caps or scroll"},
        {"group-led num\n" + keyA, "t.txt: a group-led line without group lines: the LED shows groups"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        VKeymapTextError error;
        EXPECT_FALSE(parseKeymapText(c.text, error));
        EXPECT_EQ(error.message("t.txt"), c.message);
    }
}
