// A few header bytes must not make the reader ask for gigabytes: counts that
// the file cannot hold, or more records than a keymap file may hold, fail
// before any table is allocated.

#include <gtest/gtest.h>

#include <filesystem>

#include "allocation_counter.h"
#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"

// The name becomes part of the test's name, where gtest accepts just letters, digits and
// underscores.
struct HugeHeader {
    const char *name;
    std::string bytes;
};

// gtest finds this by argument-dependent lookup and uses it in place of a dump of the object's raw
// bytes.
void PrintTo(const HugeHeader &file, std::ostream *out)
{
    *out << file.name << " (" << file.bytes.size() << " bytes)";
}

class KeymapFileHugeCount : public testing::TestWithParam<HugeHeader> {};

TEST_P(KeymapFileHugeCount, FailsWithoutAllocatingTheTables)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    TempDir dir;
    const std::string path = dir.write("huge.vmap", GetParam().bytes);
    LogCapture log;

    // Declared outside the block so that the result outlives the counter and can be checked after
    // the measuring ends.
    std::optional<VKeymapFileContents> contents;
    {
        const AllocationCounter allocations;
        EXPECT_NO_THROW(contents = readKeymapFile(VString::fromLocal8Bit(path)));
        // Path conversions and the warning text need a little; a table would need gigabytes.
        EXPECT_LT(allocations.largestRequest(), 64u * 1024u);
    }
    EXPECT_FALSE(contents.has_value());
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Keymap file '" + path + "' can not be loaded."});
}

// A header takes 16 bytes, a keymap record 12 and a compose record 6. A million of each would need
// 18,000,016 bytes, but the file has 28. The count 2147483648 is one above the signed 32-bit
// range, and times 12 it wraps to 0 in 32-bit arithmetic. FourBillionCompose has a keymap count
// that fits, so its compose count alone must cause the failure.
INSTANTIATE_TEST_SUITE_P(
    Headers, KeymapFileHugeCount,
    testing::Values(HugeHeader{"FourBillionInSixteenBytes", VmapBytes().header(4000000000u, 0).bytes()},
                    HugeHeader{"AboveSigned32InOneRecord",
                               VmapBytes().header(2147483648u, 0).record(letterARecord).bytes()},
                    HugeHeader{"LargestCountInOneRecord",
                               VmapBytes().header(2147483647u, 0).record(letterARecord).bytes()},
                    HugeHeader{"FourBillionCompose", VmapBytes().header(1, 4000000000u).record(letterARecord).bytes()},
                    HugeHeader{"MillionsOfRecordsInSmallFile",
                               VmapBytes().header(1000000, 1000000).record(letterARecord).bytes()}),
    [](const testing::TestParamInfo<HugeHeader> &info) { return std::string(info.param.name); });

TEST(KeymapFileHugeCount, TablesAreSizedFromTheHeader)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    // The largest request is the keymap table itself, in one piece.
    VmapBytes file;
    // The counts match the records that follow, so this file of 18,016 bytes is valid.
    file.header(1000, 1000);
    for (int i = 0; i < 1000; ++i)
        file.record(letterARecord);
    for (int i = 0; i < 1000; ++i)
        file.record(acuteARecord);
    TempDir dir;
    const std::string path = dir.write("thousand.vmap", file.bytes());

    // Created after the file is built and written, so the buffers used for that are not measured.
    const AllocationCounter allocations;
    const auto contents = readKeymapFile(VString::fromLocal8Bit(path));
    ASSERT_TRUE(contents.has_value());
    // Equality also rules out a table grown step by step: doubling would ask for 1024 entries on
    // the way to 1000.
    EXPECT_EQ(allocations.largestRequest(), 1000 * sizeof(VKeymap::KeymapEntry));
}

// A file may hold every record it announces and still cost far more than any
// keymap: a sparse one takes a few kilobytes of disk for gigabytes of records.
// Past the bound the header alone refuses it.
struct SparseFile {
    const char *name;
    uint32_t keymapCount;
    uint32_t composeCount;
};

void PrintTo(const SparseFile &file, std::ostream *out)
{
    *out << file.name;
}

// A header announcing the counts, then as many bytes as they need, not written.
std::string writeSparseFile(const TempDir &dir, const SparseFile &file)
{
    const std::string path = dir.write("sparse.vmap", VmapBytes().header(file.keymapCount, file.composeCount).bytes());
    std::filesystem::resize_file(path, 16 + 12 * uint64_t(file.keymapCount) + 6 * uint64_t(file.composeCount));
    return path;
}

class KeymapFileAboveTheBound : public testing::TestWithParam<SparseFile> {};

TEST_P(KeymapFileAboveTheBound, IsRefusedFromItsHeader)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    TempDir dir;
    const std::string path = writeSparseFile(dir, GetParam());
    LogCapture log;

    std::optional<VKeymapFileContents> contents;
    {
        const AllocationCounter allocations;
        contents = readKeymapFile(VString::fromLocal8Bit(path));
        EXPECT_LT(allocations.largestRequest(), 64u * 1024u);
    }
    EXPECT_FALSE(contents.has_value());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Keymap file '" + path + "' can not be loaded: it announces "
                                                       "more than 65536 keymap or 65536 compose records."});
}

INSTANTIATE_TEST_SUITE_P(Files, KeymapFileAboveTheBound,
                         testing::Values(SparseFile{"HundredMillionKeymapRecords", 100000000, 0},
                                         SparseFile{"OneKeymapRecordTooMany", 65537, 0},
                                         SparseFile{"OneComposeRecordTooMany", 1, 65537},
                                         SparseFile{"BothAboveTheBound", 65537, 65537}),
                         [](const testing::TestParamInfo<SparseFile> &info) { return std::string(info.param.name); });

TEST(KeymapFileAboveTheBound, FileAtTheBoundLoads)
{
    TempDir dir;
    const std::string path = writeSparseFile(dir, {"AtTheBound", 65536, 65536});
    LogCapture log;

    const auto contents = readKeymapFile(VString::fromLocal8Bit(path));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->keymapCount, 65536u);
    EXPECT_EQ(contents->composeCount, 65536u);
    EXPECT_TRUE(log.lines().empty());
}
