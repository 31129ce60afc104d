// No keymap file makes the program abort for want of memory: under an
// address-space limit, in a child process, a file is read and its tables
// indexed as the keyboard handler does, and whatever cannot be had ends in one
// warning with the keyboard on the built-in keymap.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vkeytranslator.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

// AddressSanitizer maps its shadow memory at start and valgrind keeps its own
// heap: neither lives within an address-space limit.
const char *whyNoAddressSpaceLimit()
{
#if defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer does not run under an address-space limit";
#else
    return RUNNING_ON_VALGRIND ? "valgrind does not run under an address-space limit" : nullptr;
#endif
}

size_t addressSpaceInUse()
{
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// Runs body in a child process whose address space may grow by headroom bytes
// more; the child's wait status. body gives the exit status, having said on
// stderr what went wrong.
int runWithAddressSpaceLimit(size_t headroom, const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t limit = addressSpaceInUse() + headroom;
        const rlimit limits{limit, limit};
        if (setrlimit(RLIMIT_AS, &limits) != 0)
            _exit(100);
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

void expectExitedWithZero(int status)
{
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What the handler does with a keymap file: read it and, when that works,
// index its tables. 0 when the translator ends up on the built-in keymap
// with the one warning expected.
int loadOnBuiltinKeymap(const std::string &path, const std::string &warning)
{
    LogCapture log;
    VKeyTranslator translator;
    std::optional<VKeymapFileContents> contents = readKeymapFile(VString::fromLocal8Bit(path));
    if (contents)
        translator.setTables(contents->keymap.get(), int32_t(contents->keymapCount), contents->composeTable.get(),
                             int32_t(contents->composeCount));
    const std::vector<std::string> messages = log.messages();
    if (messages != std::vector<std::string>{warning}) {
        std::fprintf(stderr, "%zu warnings instead of \"%s\":\n", messages.size(), warning.c_str());
        for (const std::string &message : messages)
            std::fprintf(stderr, "  %s\n", message.c_str());
        return 1;
    }
    if (translator.keymap() != VKeymap::builtinKeymap) {
        std::fprintf(stderr, "the translator is not on the built-in keymap\n");
        return 2;
    }
    return 0;
}

std::string writeSparseFile(const TempDir &dir, uint32_t keymapCount, uint32_t composeCount)
{
    const std::string path = dir.write("sparse.vmap", VmapBytes().header(keymapCount, composeCount).bytes());
    std::filesystem::resize_file(path, 16 + 12 * uint64_t(keymapCount) + 6 * uint64_t(composeCount));
    return path;
}

class KeymapFileMemory : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char *reason = whyNoAddressSpaceLimit())
            GTEST_SKIP() << reason;
    }
    TempDir dir;
};

constexpr size_t MiB = 1024 * 1024;

// 1.2 GB of records in a few kilobytes of disk, with a header that matches.
TEST_F(KeymapFileMemory, SparseFileOfAHundredMillionRecordsIsRefusedFromItsHeader)
{
    const std::string path = writeSparseFile(dir, 100000000, 0);
    expectExitedWithZero(runWithAddressSpaceLimit(4096 * MiB, [&] {
        return loadOnBuiltinKeymap(path, "Keymap file '" + path + "' can not be loaded: it announces more than "
                                         "65536 keymap or 65536 compose records.");
    }));
}

// The largest file there may be, where not even its tables can be had.
TEST_F(KeymapFileMemory, TablesThatCannotBeAllocatedFailTheRead)
{
    const std::string path = writeSparseFile(dir, 65536, 65536);
    expectExitedWithZero(runWithAddressSpaceLimit(256 * 1024, [&] {
        return loadOnBuiltinKeymap(path, "Keymap file '" + path + "' can not be loaded.");
    }));
}

// Tables that were read, and whose index cannot be had: a key code and
// modifiers of their own for every record, the most groups the index can have.
TEST_F(KeymapFileMemory, TablesThatCannotBeIndexedLeaveTheBuiltinKeymap)
{
    std::vector<KeymapEntry> keymap;
    for (uint32_t i = 0; i < 65536; ++i)
        keymap.push_back({uint16_t(i / 4), u'a', 0x41, uint8_t(i % 4), VKeymap::Letter, 0});
    expectExitedWithZero(runWithAddressSpaceLimit(1 * MiB, [&] {
        LogCapture log;
        VKeyTranslator translator;
        // The handler's load fails on false, leaving no loaded tables behind.
        if (translator.setTables(keymap.data(), int32_t(keymap.size()), nullptr, 0)) {
            std::fprintf(stderr, "setTables() gave true without an index\n");
            return 3;
        }
        const std::vector<std::string> expected{
            "Not enough memory to index a keymap of 65536 records: typing with the built-in keymap"};
        if (log.messages() != expected || translator.keymap() != VKeymap::builtinKeymap) {
            std::fprintf(stderr, "%zu warnings, %s keymap\n", log.messages().size(),
                         translator.keymap() == VKeymap::builtinKeymap ? "built-in" : "another");
            return 1;
        }
        return 0;
    }));
}

} // namespace
