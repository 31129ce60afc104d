// Writing keymap files: the built-in tables make a file that reads back equal,
// in the big-endian layout; a failed write says so once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

namespace {

// Stream buffer iterators hand over every byte, blanks and line ends included. A file that cannot
// be opened gives an empty string, without an error of its own.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeBuiltin(const std::string &path)
{
    return writeKeymapFile(VString::fromLocal8Bit(path), VKeymap::builtinKeymap, VKeymap::BuiltinKeymapSize,
                           VKeymap::builtinComposeTable, VKeymap::BuiltinComposeTableSize);
}

} // namespace

TEST(KeymapFileWrite, BuiltinTablesReadBackRecordForRecord)
{
    TempDir dir;
    const std::string path = dir.file("builtin.vmap");
    // One capture spans the write and the read, so the check for an empty log below covers both.
    LogCapture log;
    ASSERT_TRUE(writeBuiltin(path));
    EXPECT_EQ(std::filesystem::file_size(path), 8242u);  // 16 + 612 * 12 + 147 * 6

    const auto contents = readKeymapFile(VString::fromLocal8Bit(path));
    ASSERT_TRUE(contents.has_value());
    EXPECT_TRUE(log.lines().empty());
    // The counts are written out instead of taken from the built-in sizes, so a change to those
    // tables shows here; the file size above has to change with them.
    ASSERT_EQ(contents->keymapCount, 612u);
    ASSERT_EQ(contents->composeCount, 147u);
    for (int i = 0; i < VKeymap::BuiltinKeymapSize; ++i)
        EXPECT_EQ(contents->keymap[i], VKeymap::builtinKeymap[i]) << "keymap record " << i;
    for (int i = 0; i < VKeymap::BuiltinComposeTableSize; ++i)
        EXPECT_EQ(contents->composeTable[i], VKeymap::builtinComposeTable[i]) << "compose record " << i;
}

TEST(KeymapFileWrite, FieldsAreBigEndianAndPacked)
{
    // The bytes count up from 0x01 to 0x12 across both records, 12 in the first and 6 in the
    // second, so a swapped field, a wrong byte order or padding shows in the file.
    const KeymapEntry record{0x0102, 0x0304, 0x05060708, 0x09, 0x0a, 0x0b0c};
    const ComposeEntry compose{0x0d0e, 0x0f10, 0x1112};
    TempDir dir;
    const std::string path = dir.file("layout.vmap");
    ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(path), &record, 1, &compose, 1));

    EXPECT_EQ(fileBytes(path), VmapBytes().header(1, 1).record(record).record(compose).bytes());
    // Checks the magic and version 1 without the fixture's builder. The length is given because
    // the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(fileBytes(path).substr(0, 8), std::string("VMAP\0\0\0\1", 8));
}

TEST(KeymapFileWrite, FailuresAreReportedOnce)
{
    TempDir dir;
    const std::string nowhere = dir.file("no-such-folder/out.vmap");
    {
        // The block ends this capture before the next one begins, so the second failure is checked
        // against its own messages alone.
        LogCapture log;
        EXPECT_FALSE(writeBuiltin(nowhere));
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not create keymap file '" + nowhere +
                                                           "' (No such file or directory)"});
    }
    // The device opens for writing and then fails writes with ENOSPC, which tests a failure after
    // the file is open. Skipping comes after the first half has been checked.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    LogCapture log;
    EXPECT_FALSE(writeBuiltin("/dev/full"));
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Could not write keymap file '/dev/full' (No space left on device)"});
}

// The writer makes no file that the reader would refuse; a file already there stays as it was.
TEST(KeymapFileWrite, MoreRecordsThanAFileMayHoldAreNotWritten)
{
    struct Counts {
        uint32_t keymap;
        uint32_t compose;
    };
    // One record more than the limit, and really there, so that a writer that did not refuse would
    // still read within the vectors.
    const std::vector<KeymapEntry> keymap(65537, letterARecord);
    const std::vector<ComposeEntry> compose(65537, acuteARecord);
    TempDir dir;
    const std::string path = dir.file("big.vmap");
    ASSERT_TRUE(writeBuiltin(path));
    const std::string before = fileBytes(path);
    // Each pair breaks one limit alone: too many keymap records without compose records, then too
    // many compose records beside a single keymap record.
    for (const Counts counts : {Counts{65537, 0}, Counts{1, 65537}}) {
        LogCapture log;
        EXPECT_FALSE(writeKeymapFile(VString::fromLocal8Bit(path), keymap.data(), counts.keymap, compose.data(),
                                     counts.compose));
        const std::string expected = "Keymap file '" + path + "' not written: " + std::to_string(counts.keymap)
                                   + " keymap and " + std::to_string(counts.compose)
                                   + " compose records, where a file holds at most 65536 and 65536";
        EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
        // Opening the file for writing in place and refusing afterwards would have emptied it, so
        // the refusal has to come before the old contents are touched.
        EXPECT_EQ(fileBytes(path), before);
    }
    // Exactly 65536 of both is still allowed, and the reader has to agree with the writer on that
    // limit.
    EXPECT_TRUE(writeKeymapFile(VString::fromLocal8Bit(path), keymap.data(), 65536, compose.data(), 65536));
    EXPECT_TRUE(readKeymapFile(VString::fromLocal8Bit(path)).has_value());
}
