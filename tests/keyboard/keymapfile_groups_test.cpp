// Keymap files with layout groups (version 2): what loads, what is refused
// with which warning, and what the writer makes of groups.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"

using VKeymap::KeymapEntry;

namespace {

// Copies the loaded table into a vector so that a test can compare it record by record with one
// EXPECT_EQ. The length has to come from keymapCount, as the pointer carries none.
std::vector<KeymapEntry> keymapOf(const VKeymapFileContents &c)
{
    return {c.keymap.get(), c.keymap.get() + c.keymapCount};
}

// us and ru: one record of group us, two of group ru, the Scroll Lock LED.
VmapBytes usRu()
{
    // The records lie in group order with nothing between the groups: the first belongs to us, the
    // next two to ru. The counts must add up to the header's 3. In bytes that is 16 of header, 8
    // of groups' header, 7 for each group (count, name length, two letters), 36 of keymap records
    // and 6 of compose record, 80 in all.
    return VmapBytes()
        .header(3, 1, 0x564d4150, 2)
        .groups(2, LED_SCROLLL)
        .group(1, "us")
        .group(2, "ru")
        .record(letterARecord)
        .record(cyrillicEfRecord)
        .record(escapeRecord)
        .record(acuteARecord);
}

// Binary mode keeps the bytes as they lie on disk. A file that cannot be opened gives an empty
// string, so a comparison with expected bytes fails instead of throwing.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(KeymapFileGroups, GroupsComeWithTheirNamesRecordsAndLed)
{
    TempDir dir;
    const std::string path = dir.write("us,ru.vmap", usRu().bytes());
    LogCapture log;
    const std::optional<VKeymapFileContents> c = readKeymapFile(VString::fromLocal8Bit(path));
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(log.lines().empty());
    // The keymap stays one flat table in file order. The groups only say how many records each
    // takes, so ru starts at index 1, after the one record of us.
    EXPECT_EQ(keymapOf(*c), (std::vector<KeymapEntry>{letterARecord, cyrillicEfRecord, escapeRecord}));
    EXPECT_EQ(c->groups, (std::vector<VKeymapFileGroup>{{"us", 1}, {"ru", 2}}));
    EXPECT_EQ(c->groupLed, LED_SCROLLL);
    ASSERT_EQ(c->composeCount, 1u);
    EXPECT_EQ(c->composeTable[0], acuteARecord);
}

TEST(KeymapFileGroups, VersionOneHasNoGroups)
{
    TempDir dir;
    // The header defaults to version 1, where the first record follows directly, without a groups'
    // header.
    const std::string path = dir.write("a.vmap", VmapBytes().header(1, 0).record(letterARecord).bytes());
    const std::optional<VKeymapFileContents> c = readKeymapFile(VString::fromLocal8Bit(path));
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->groups.empty());
    EXPECT_EQ(c->groupLed, -1);
}

TEST(KeymapFileGroups, WrittenGroupsReadBackAndLieAsTheFormatSays)
{
    TempDir dir;
    const std::string path = dir.file("written.vmap");
    const KeymapEntry records[] = {letterARecord, cyrillicEfRecord, escapeRecord};
    const VKeymap::ComposeEntry compose[] = {acuteARecord};
    LogCapture log;
    ASSERT_TRUE(writeGroupedKeymapFile(VString::fromLocal8Bit(path), records, 3, compose, 1, {{"us", 1}, {"ru", 2}},
                                       LED_SCROLLL));
    EXPECT_TRUE(log.lines().empty());
    // Compared with bytes built by hand, not read back through readKeymapFile: a mistake made
    // alike by writer and reader would pass a round trip. The test of usRu() above shows that the
    // reader takes these same bytes.
    EXPECT_EQ(fileBytes(path), usRu().bytes());
}

TEST(KeymapFileGroups, WriterSaysWhyItCannotWriteGroups)
{
    const KeymapEntry records[] = {letterARecord, cyrillicEfRecord};
    struct Case {
        std::vector<VKeymapFileGroup> groups;
        int32_t led;
        const char *reason;
    };
    // Apart from the fault named, the counts add up to the two records passed wherever the case is
    // not about the sum. The five groups include empty ones too, so that case also fixes that the
    // number of groups is reported before an empty group.
    const Case cases[] = {
        {{}, -1, "0 groups, where a keymap holds 1 to 4"},
        {{{"a", 1}, {"b", 1}, {"c", 0}, {"d", 0}, {"e", 0}}, -1, "5 groups, where a keymap holds 1 to 4"},
        {{{"us", 1}, {"ru", 1}}, 3, "3 is no LED a group can light (Num Lock 0, Caps Lock 1, Scroll Lock 2)"},
        {{{"us", 1}, {"r u", 1}}, -1, "the group name 'r u' is not 1 to 32 letters, digits and -_.+"},
        {{{"us", 2}, {"ru", 0}}, -1, "group ru has no records"},
        {{{"us", 1}, {"ru", 2}}, -1, "the groups hold 3 records, the keymap 2"},
    };
    TempDir dir;
    const std::string path = dir.file("refused.vmap");
    for (const Case &c : cases) {
        // A new capture for each case, so that the comparison below sees this case's message
        // alone.
        LogCapture log;
        EXPECT_FALSE(writeGroupedKeymapFile(VString::fromLocal8Bit(path), records, 2, nullptr, 0, c.groups, c.led));
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"Could not write keymap file '" + path + "': " + c.reason});
        // All cases share one path, so a file left behind by any refusal would show here.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The name serves as file name and as test name, so it must be letters, digits or underscores and
// unique within its instantiation.
struct BrokenGroups {
    const char *name;
    std::string bytes;
    bool cutRecords;  // the records are short: "can not be loaded"; otherwise the header is not valid
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of BrokenGroups.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const BrokenGroups &file, std::ostream *out)
{
    *out << file.name;
}

class KeymapFileBrokenGroups : public testing::TestWithParam<BrokenGroups> {};

// Refused as a version 1 file with a bad header is: one warning, nothing handed over.
TEST_P(KeymapFileBrokenGroups, IsRefusedWithOneWarning)
{
    TempDir dir;
    const std::string path = dir.write(std::string(GetParam().name) + ".vmap", GetParam().bytes);
    LogCapture log;
    // Declared outside the macro, whose statement has a scope of its own, so that the result can
    // be checked afterwards.
    std::optional<VKeymapFileContents> contents;
    EXPECT_NO_THROW(contents = readKeymapFile(VString::fromLocal8Bit(path)));
    EXPECT_FALSE(contents.has_value());
    const std::string warning = GetParam().cutRecords ? "Keymap file '" + path + "' can not be loaded."
                                                      : "'" + path + "' is not a valid .vmap keymap file";
    EXPECT_EQ(log.messages(), std::vector<std::string>{warning});
    // Stops the test before the index below would reach into an empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].type, VMsgType::Warning);
}

// Only the start of a file: it announces two keymap records and no compose records, and the caller
// appends the group entries and the records.
VmapBytes twoRecords(uint32_t groupCount, uint32_t led = 0xffffffff)
{
    return VmapBytes().header(2, 0, 0x564d4150, 2).groups(groupCount, led);
}

// Most cases carry both announced records, so that the header alone is at fault:
// CountsAboveTheKeymap claims 2 + 1 = 3 of 2 records, CountsBelowTheKeymap 1 of 2. In
// VersionOneBodyMarkedTwo the record's first four bytes, key code 30 and character 0x0061, read as
// 0x001e0061, or 1966177 groups, far above the 4 allowed.
INSTANTIATE_TEST_SUITE_P(
    Header, KeymapFileBrokenGroups,
    testing::Values(
        BrokenGroups{"NoGroups", twoRecords(0).record(letterARecord).record(escapeRecord).bytes(), false},
        BrokenGroups{"FiveGroups",
                     twoRecords(5).group(1, "a").group(1, "b").group(0, "c").group(0, "d").group(0, "e")
                         .record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"LedThree",
                     twoRecords(2, 3).group(1, "us").group(1, "ru").record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"EmptyGroup",
                     twoRecords(2).group(2, "us").group(0, "ru").record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"CountsAboveTheKeymap",
                     twoRecords(2).group(2, "us").group(1, "ru").record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"CountsBelowTheKeymap",
                     twoRecords(1).group(1, "us").record(letterARecord).record(escapeRecord).bytes(), false},
        BrokenGroups{"EmptyName",
                     twoRecords(2).group(1, "us").group(1, "").record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"NameWithABlank",
                     twoRecords(2).group(1, "us").group(1, "r u").record(letterARecord).record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"NameOf33Bytes",
                     twoRecords(2).group(1, "us").group(1, std::string(33, 'r')).record(letterARecord)
                         .record(escapeRecord).bytes(),
                     false},
        BrokenGroups{"EndsInTheGroupsHeader", twoRecords(2).group(1, "us").u32(1).bytes(), false},
        // A version 1 file marked version 2: its first record is read as the group count.
        BrokenGroups{"VersionOneBodyMarkedTwo", VmapBytes().header(1, 0, 0x564d4150, 2).record(letterARecord).bytes(),
                     false},
        BrokenGroups{"VersionThree", VmapBytes().header(1, 0, 0x564d4150, 3).groups(1).group(1, "us")
                                         .record(letterARecord).bytes(),
                     false}),
    [](const testing::TestParamInfo<BrokenGroups> &info) { return std::string(info.param.name); });

// Here the groups' header is whole and valid and the data after it runs out, which gives the other
// warning. Cutting 6 + 12 bytes takes the compose record and the last keymap record, leaving 62 of
// 80 bytes.
INSTANTIATE_TEST_SUITE_P(
    CutShort, KeymapFileBrokenGroups,
    testing::Values(BrokenGroups{"SecondGroupOneRecordShort", VmapBytes(usRu()).cut(6 + 12).bytes(), true},
                    BrokenGroups{"ComposeOneByteShort", VmapBytes(usRu()).cut(1).bytes(), true},
                    BrokenGroups{"NoRecords", twoRecords(2).group(1, "us").group(1, "ru").bytes(), true}),
    [](const testing::TestParamInfo<BrokenGroups> &info) { return std::string(info.param.name); });
