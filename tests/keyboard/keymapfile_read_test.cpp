// Reading keymap files: what loads, what is refused with which warning.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "temp_dir.h"
#include "vfd.h"
#include "vkeymapfile.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without valgrind's header the macro is a constant 0, so threadReadCount() compiles either way
// and goes on to the kernel's count.
#define RUNNING_ON_VALGRIND 0
#endif

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

namespace {

// Copies the table into a vector, which carries its own length, so that one EXPECT_EQ compares the
// number of records and their contents together.
std::vector<KeymapEntry> keymapOf(const VKeymapFileContents &c)
{
    return {c.keymap.get(), c.keymap.get() + c.keymapCount};
}

std::vector<ComposeEntry> composeOf(const VKeymapFileContents &c)
{
    // A file without compose records gives a null table, as the smallest file below shows, so null
    // stands for an empty table here.
    if (!c.composeTable)
        return {};
    return {c.composeTable.get(), c.composeTable.get() + c.composeCount};
}

// Reads path and expects success without a word in the log.
VKeymapFileContents readSilently(const std::string &path)
{
    // The capture has to exist before the read, or a warning would go past it.
    LogCapture log;
    auto contents = readKeymapFile(VString::fromLocal8Bit(path));
    // front() is evaluated only when the expectation fails, and then there is a line to show.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().message;
    // ASSERT_* macros need a function returning void, so the failure is recorded here and the
    // caller goes on with empty contents.
    if (!contents) {
        ADD_FAILURE() << "reading " << path << " failed";
        return {};
    }
    // Dereferencing the optional gives an lvalue, which return would copy; the move hands the
    // tables themselves to the caller.
    return std::move(*contents);
}

// Reads path and expects failure with exactly this one warning in the default category.
void expectRefused(const std::string &path, const std::string &warning)
{
    LogCapture log;
    std::optional<VKeymapFileContents> contents;
    EXPECT_NO_THROW(contents = readKeymapFile(VString::fromLocal8Bit(path)));
    EXPECT_FALSE(contents.has_value());
    // The checks below index lines()[0], so this one has to be fatal. It leaves this helper, not
    // the test that called it.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].type, VMsgType::Warning);
    EXPECT_EQ(log.lines()[0].category, "default");
    EXPECT_EQ(log.lines()[0].message, warning);
}

// Expected when the start of the file does not hold up, such as fewer than 16 bytes, a wrong magic
// or a keymap count of zero. It takes the path alone, as notLoadable() does, so that a BrokenFile
// can point to either.
std::string notValid(const std::string &path)
{
    return "'" + path + "' is not a valid .vmap keymap file";
}

// Expected when the header holds up but the file ends before the records it counts.
std::string notLoadable(const std::string &path)
{
    return "Keymap file '" + path + "' can not be loaded.";
}

// The bare form is for paths that cannot be opened; for a path that is not a regular file the test
// appends the reason in parentheses.
std::string cannotOpen(const std::string &path)
{
    return "Could not open keymap file '" + path + "'";
}

} // namespace

TEST(KeymapFileRead, SmallestFileGivesOneRecordAndNoComposeTable)
{
    TempDir dir;
    const VmapBytes file = VmapBytes().header(1, 0).record(letterARecord);
    // 16 bytes of header and 12 of one keymap record: the builder is checked first, so that a
    // wrong fixture does not look like a reader's failure.
    ASSERT_EQ(file.bytes().size(), 28u);

    const VKeymapFileContents c = readSilently(dir.write("smallest.vmap", file.bytes()));
    EXPECT_EQ(c.keymapCount, 1u);
    EXPECT_EQ(keymapOf(c), std::vector<KeymapEntry>{letterARecord});
    EXPECT_EQ(c.composeCount, 0u);
    EXPECT_EQ(c.composeTable, nullptr);
}

TEST(KeymapFileRead, BothTablesComeInFileOrder)
{
    TempDir dir;
    const ComposeEntry graveA{0x0060, 'a', 0x00e0};
    const VmapBytes file =
        VmapBytes().header(2, 2).record(escapeRecord).record(letterARecord).record(acuteARecord).record(graveA);

    const VKeymapFileContents c = readSilently(dir.write("two.vmap", file.bytes()));
    EXPECT_EQ(c.keymapCount, 2u);
    EXPECT_EQ(keymapOf(c), (std::vector<KeymapEntry>{escapeRecord, letterARecord}));
    EXPECT_EQ(c.composeCount, 2u);
    EXPECT_EQ(composeOf(c), (std::vector<ComposeEntry>{acuteARecord, graveA}));
}

TEST(KeymapFileRead, RecordValuesAreDeliveredAsStored)
{
    // Descending and repeated key codes, undefined flag bits, every bit of every
    // field set somewhere: nothing is checked, sign-extended or reordered.
    const std::vector<KeymapEntry> records = {
        {0xffff, 0xd800, 0xffffffff, 0xff, 0xff, 0xffff},
        {500, 0x0041, 0x80000001, 0x80, 0xf0, 0xabcd},
        {500, 0x0041, 0x00000000, 0x80, 0x00, 0x0000},
        {2, VKeymap::NoCharacter, 0x7fffffff, 0x10, VKeymap::SystemKey, 0x0400},
    };
    const std::vector<ComposeEntry> compose = {{0xffff, 0xffff, 0xffff}, {0x8000, 0x0001, 0xfffe}};
    VmapBytes file;
    // The builder does not derive the counts from what is appended, so they come from the same
    // vectors that the loops below write out, keymap records first.
    file.header(uint32_t(records.size()), uint32_t(compose.size()));
    for (const KeymapEntry &r : records)
        file.record(r);
    for (const ComposeEntry &r : compose)
        file.record(r);

    TempDir dir;
    const VKeymapFileContents c = readSilently(dir.write("odd.vmap", file.bytes()));
    EXPECT_EQ(keymapOf(c), records);
    EXPECT_EQ(composeOf(c), compose);
}

TEST(KeymapFileRead, BytesAfterTheLastRecordAreIgnored)
{
    TempDir dir;
    // The header announces 16 + 12 + 6 = 34 bytes and 14 more follow, so a file longer than
    // announced has to load where a shorter one is refused.
    const VmapBytes file = VmapBytes().header(1, 1).record(letterARecord).record(acuteARecord).raw("trailing bytes");

    const VKeymapFileContents c = readSilently(dir.write("trailing.vmap", file.bytes()));
    EXPECT_EQ(keymapOf(c), std::vector<KeymapEntry>{letterARecord});
    EXPECT_EQ(composeOf(c), std::vector<ComposeEntry>{acuteARecord});
}

// The bytes that this thread's read calls have given it, by the kernel's
// count; none when the system does not tell, or under valgrind, whose own
// reads count as the thread's. The reading of the count is itself one such
// call: what it gave is told apart.
struct ThreadReadCount {
    uint64_t before = 0;  // the count, before the call that read it
    uint64_t read = 0;    // what that call gave
};

// Takes the number after "rchar: " in the kernel's text, together with the length of that text.
// The kernel adds a read to the count after producing its result, so the text does not include the
// call that fetched it.
std::optional<ThreadReadCount> threadReadCount()
{
    if (RUNNING_ON_VALGRIND)
        return std::nullopt;
    const VFd io = VFd::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    char text[1024];
    // One byte is kept back for the terminator that strstr() and strtoull() rely on. A file that
    // did not open counts as a failed read and ends in no count.
    const ssize_t got = io.isValid() ? ::read(io.get(), text, sizeof text - 1) : -1;
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    const char *field = std::strstr(text, "rchar: ");
    if (!field)
        return std::nullopt;
    // The 7 skipped characters are "rchar: ", blank included.
    return ThreadReadCount{std::strtoull(field + 7, nullptr, 10), uint64_t(got)};
}

// A file as the format announces it, and bytes after it.
struct FileWithTrailer {
    const char *name;
    // Header, groups if there are any, and records: the bytes the reader is expected to take, no
    // more.
    std::string announced;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It gives the size, as the bytes are binary.
void PrintTo(const FileWithTrailer &file, std::ostream *out)
{
    *out << file.name << " (" << file.announced.size() << " bytes)";
}

class KeymapFileTrailer : public testing::TestWithParam<FileWithTrailer> {};

// The format says nothing follows the last compose record: what does is
// never read, however much there is.
TEST_P(KeymapFileTrailer, IsNeverRead)
{
    TempDir dir;
    // The tables would come out right even if the reader buffered ahead or took in the whole file;
    // the byte count below tells the difference.
    const std::string path = dir.write("trailer.vmap", GetParam().announced + std::string(256 * 1024, '\x5a'));
    // Between the two counts this thread may read nothing but the keymap file, or the difference
    // no longer stands for that file.
    const std::optional<ThreadReadCount> before = threadReadCount();
    if (!before)
        GTEST_SKIP() << "no count of the bytes this thread reads (or valgrind's own reads among them)";

    const VKeymapFileContents c = readSilently(path);
    const std::optional<ThreadReadCount> after = threadReadCount();
    ASSERT_TRUE(after.has_value());
    // With a first count of 1000 whose text took 100 bytes, reading the 46 announced bytes of
    // KeymapAndCompose (16 + 2 * 12 + 6) makes the second count 1146, and 1146 - 1000 - 100 = 46.
    EXPECT_EQ(after->before - before->before - before->read, GetParam().announced.size());
    // The keymap of each case ends in escapeRecord, so this shows that the table was read to its
    // last record.
    EXPECT_EQ(keymapOf(c).back(), escapeRecord);
}

// In the Groups case, written as version 2, the groups lie between header and records and belong
// to the announced bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, KeymapFileTrailer,
    testing::Values(
        FileWithTrailer{
            "KeymapAndCompose",
            VmapBytes().header(2, 1).record(letterARecord).record(escapeRecord).record(acuteARecord).bytes()},
        FileWithTrailer{"KeymapAlone", VmapBytes().header(1, 0).record(escapeRecord).bytes()},
        FileWithTrailer{"Groups", VmapBytes()
                                      .header(2, 1, 0x564d4150, 2)
                                      .groups(2)
                                      .group(1, "us")
                                      .group(1, "ru")
                                      .record(letterARecord)
                                      .record(escapeRecord)
                                      .record(acuteARecord)
                                      .bytes()}),
    [](const testing::TestParamInfo<FileWithTrailer> &info) { return std::string(info.param.name); });

TEST(KeymapFileRead, TheSameFileReadsAlikeEveryTime)
{
    TempDir dir;
    const std::string path =
        dir.write("again.vmap",
                  VmapBytes().header(2, 1).record(escapeRecord).record(letterARecord).record(acuteARecord).bytes());
    const VKeymapFileContents first = readSilently(path);
    // The first result is still held during the second read, so the comparison also fails if the
    // second read disturbs the first one's tables.
    const VKeymapFileContents second = readSilently(path);
    EXPECT_EQ(keymapOf(first), keymapOf(second));
    EXPECT_EQ(composeOf(first), composeOf(second));
}

struct BrokenFile {
    const char *name;
    std::string bytes;
    // A function instead of a text, because the warning quotes a path that is known only once the
    // test has its temporary directory.
    std::string (*warning)(const std::string &path);
};

void PrintTo(const BrokenFile &file, std::ostream *out)
{
    *out << file.name << " (" << file.bytes.size() << " bytes)";
}

class KeymapFileBroken : public testing::TestWithParam<BrokenFile> {};

TEST_P(KeymapFileBroken, IsRefusedWithOneWarning)
{
    TempDir dir;
    const std::string path = dir.write(std::string(GetParam().name) + ".vmap", GetParam().bytes);
    expectRefused(path, GetParam().warning(path));
}

// 34 bytes: 16 of header, 12 of keymap record, 6 of compose record. The cases below shorten a
// copy, so each starts from the whole file.
const VmapBytes oneKeyOneCompose = VmapBytes().header(1, 1).record(letterARecord).record(acuteARecord);

// VersionTwo is refused for want of what the Groups case above has: there version 2 loads, here a
// keymap record stands where the groups would be. LittleEndianMagic holds the same four magic
// bytes in reverse.
INSTANTIATE_TEST_SUITE_P(
    Header, KeymapFileBroken,
    testing::Values(
        BrokenFile{"Empty", "", notValid},
        BrokenFile{"FifteenBytes", VmapBytes().header(1, 0).cut(1).bytes(), notValid},
        BrokenFile{"LittleEndianMagic", VmapBytes().header(1, 0, 0x50414d56).record(letterARecord).bytes(), notValid},
        BrokenFile{"VersionZero", VmapBytes().header(1, 0, 0x564d4150, 0).record(letterARecord).bytes(), notValid},
        BrokenFile{"VersionTwo", VmapBytes().header(1, 0, 0x564d4150, 2).record(letterARecord).bytes(), notValid},
        BrokenFile{"NoKeymapRecords", VmapBytes().header(0, 1).record(acuteARecord).bytes(), notValid},
        // The header is judged before any count: a huge compose count does not change the warning.
        BrokenFile{"NoKeymapRecordsHugeCompose", VmapBytes().header(0, 4000000000u).bytes(), notValid}),
    [](const testing::TestParamInfo<BrokenFile> &info) { return std::string(info.param.name); });

// KeymapOneByteShort has 39 bytes where 16 + 2 * 12 = 40 are announced. ComposeMissing keeps 28 of
// 34, which would be a complete file if its header did not count one compose record.
INSTANTIATE_TEST_SUITE_P(
    CutShort, KeymapFileBroken,
    testing::Values(
        BrokenFile{"KeymapOneByteShort",
                   VmapBytes().header(2, 0).record(escapeRecord).record(letterARecord).cut(1).bytes(), notLoadable},
        BrokenFile{"KeymapOneRecordShort", VmapBytes().header(2, 0).record(escapeRecord).bytes(), notLoadable},
        BrokenFile{"HeaderOnly", VmapBytes().header(1, 0).bytes(), notLoadable},
        BrokenFile{"ComposeOneByteShort", VmapBytes(oneKeyOneCompose).cut(1).bytes(), notLoadable},
        BrokenFile{"ComposeMissing", VmapBytes(oneKeyOneCompose).cut(6).bytes(), notLoadable}),
    [](const testing::TestParamInfo<BrokenFile> &info) { return std::string(info.param.name); });

TEST(KeymapFileOpen, PathsThatCannotBeOpenedAreNamedInTheWarning)
{
    TempDir dir;
    expectRefused(dir.file("missing.vmap"), cannotOpen(dir.file("missing.vmap")));
    expectRefused("", cannotOpen(""));
}

// A path that names something other than a regular file, made in dir; writer
// may take a descriptor that stays open for the length of the test.
struct NotARegularFile {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture; what has to stay open
    // goes out through writer.
    std::string (*make)(const TempDir &dir, VFd &writer);
    const char *reason;
};

void PrintTo(const NotARegularFile &c, std::ostream *out)
{
    *out << c.name;
}

std::string fifo(const TempDir &dir)
{
    const std::string path = dir.file("keymap.fifo");
    // The function returns the path, which rules out ASSERT_*; GoogleTest reports the exception as
    // a failure of the test.
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
    return path;
}

const NotARegularFile notRegularFiles[] = {
    // Opening it for reading would wait for a writer for good.
    {"FifoWithoutWriter", [](const TempDir &dir, VFd &) { return fifo(dir); }, "Not a regular file"},
    // Reading it would wait for bytes for good.
    {"FifoWithIdleWriter",
     [](const TempDir &dir, VFd &writer) {
         const std::string path = fifo(dir);
         // On Linux O_RDWR opens a FIFO without waiting for the other end. With this writer open
         // and nothing written, a blocking read waits instead of seeing the end of the file.
         writer = VFd::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         return path;
     },
     "Not a regular file"},
    {"CharacterDevice", [](const TempDir &, VFd &) { return std::string("/dev/zero"); }, "Not a regular file"},
    {"Directory", [](const TempDir &dir, VFd &) { return dir.path(); }, "Is a directory"},
};

// Ends the test program, instead of letting it hang, when reading blocks
// (ctest's timeout is the guard of last resort).
class BlockingGuard {
public:
    BlockingGuard()
    {
        // The handler goes in before the alarm is set, so that the signal cannot meet the default
        // action. Alarm and handler belong to the whole process: two guards must not overlap.
        std::signal(SIGALRM, blocked);
        ::alarm(10);
    }
    // Undone in reverse: with the alarm cancelled first, no late SIGALRM meets the restored
    // default action, which would kill the program.
    ~BlockingGuard()
    {
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    // A copy's destructor would cancel the alarm while the first guard still relies on it.
    BlockingGuard(const BlockingGuard &) = delete;
    BlockingGuard &operator=(const BlockingGuard &) = delete;

private:
    static void blocked(int)
    {
        // Runs as a signal handler, where just async-signal-safe calls such as write() and _exit()
        // are allowed; stdio is not among them.
        static const char text[] = "reading the keymap file blocked\n";
        (void)!::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(1);
    }
};

class KeymapFileNotRegular : public testing::TestWithParam<NotARegularFile> {};

TEST_P(KeymapFileNotRegular, IsRefusedWithTheReasonWithoutBlocking)
{
    TempDir dir;
    // Lives until the end of the test, so the FIFO keeps its idle writer during the read.
    VFd writer;
    const std::string path = GetParam().make(dir, writer);
    // Counted after make(), since the test may itself hold the FIFO open; the check at the end
    // compares with this number instead of zero.
    const int openBefore = descriptorsOpenOn(path);

    const BlockingGuard guard;
    expectRefused(path, cannotOpen(path) + " (" + GetParam().reason + ")");
    EXPECT_EQ(descriptorsOpenOn(path), openBefore) << "closed again";
}

INSTANTIATE_TEST_SUITE_P(Open, KeymapFileNotRegular, testing::ValuesIn(notRegularFiles),
                         [](const testing::TestParamInfo<NotARegularFile> &info) {
                             return std::string(info.param.name);
                         });

TEST(KeymapFileOpen, PathBytesThatAreNotUtf8ReachTheSystemUnchanged)
{
    TempDir dir;
    // These bytes cannot occur so in UTF-8, so the path has to survive the way through VString and
    // back. A hex escape takes in as many hex digits as follow; here the dot ends it.
    const std::string name = "layout-\xff\xfe\x80.vmap";
    const std::string path = dir.write(name, VmapBytes().header(1, 0).record(escapeRecord).bytes());

    const VKeymapFileContents c = readSilently(path);
    EXPECT_EQ(keymapOf(c), std::vector<KeymapEntry>{escapeRecord});

    // The warning carries the same bytes back, in the local encoding.
    expectRefused(dir.file("other-\xff.vmap"), cannotOpen(dir.file("other-\xff.vmap")));
}
