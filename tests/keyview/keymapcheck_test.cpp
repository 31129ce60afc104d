// keyview's reason for a keymap file that fails, held against the plugin's
// reader: keyview finds a problem exactly when the reader refuses the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "keymap_check.h"
#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "vkeymapfile.h"

namespace {

// The one answer for every file whose header or group table is wrong or incomplete, whichever part
// it is. Only a file that passes those checks gets a message that counts records.
const std::string NotAKeymap = "not a keymap file (make one with vmaptool)";

// A file's bytes with the exact text keymapFileProblem must give for them. Whether that text is
// empty also decides what readKeymapFile must do, so one row tests both.
struct Case {
    const char *what;
    std::string bytes;
    std::string problem;  // empty: the file loads
};

// The record counts in the messages add keymap and compose records, and a record cut short does
// not count. A record is 12 bytes, so header(2, 1) with two records less one byte leaves 23 bytes,
// which is 1 whole record of 3. Truncation is told before size: 2147483648 records are over the
// limit too, but the file holds only one. The row with 65537 records therefore carries all their
// bytes, so that the limit of 65536 is what it fails on.
const Case Cases[] = {
    {"text", "us layout, please\n", NotAKeymap},
    {"empty", "", NotAKeymap},
    {"short header", VmapBytes().header(1, 0).cut(1).bytes(), NotAKeymap},
    {"little-endian magic", VmapBytes().header(1, 0, 0x50414d56).record(letterARecord).bytes(), NotAKeymap},
    {"version 2 without groups", VmapBytes().header(1, 0, 0x564d4150, 2).record(letterARecord).bytes(), NotAKeymap},
    {"version 3", VmapBytes().header(1, 0, 0x564d4150, 3).groups(1).group(1, "us").record(letterARecord).bytes(),
     NotAKeymap},
    {"groups", VmapBytes().header(2, 0, 0x564d4150, 2).groups(2, 1).group(1, "us").group(1, "ru")
                   .record(letterARecord).record(cyrillicEfRecord).bytes(), ""},
    {"groups that do not add up", VmapBytes().header(2, 0, 0x564d4150, 2).groups(2).group(1, "us").group(2, "ru")
                   .record(letterARecord).record(cyrillicEfRecord).bytes(), NotAKeymap},
    {"a group name with a blank", VmapBytes().header(1, 0, 0x564d4150, 2).groups(1).group(1, "u s")
                   .record(letterARecord).bytes(), NotAKeymap},
    {"groups cut", VmapBytes().header(2, 0, 0x564d4150, 2).groups(2).group(1, "us").bytes(), NotAKeymap},
    {"records of groups cut", VmapBytes().header(2, 0, 0x564d4150, 2).groups(2).group(1, "us").group(1, "ru")
                   .record(letterARecord).bytes(), "truncated: header says 2 records, file holds 1"},
    {"no keymap records", VmapBytes().header(0, 1).record(acuteARecord).bytes(), NotAKeymap},
    {"keymap records cut", VmapBytes().header(2, 1).record(letterARecord).record(escapeRecord).cut(1).bytes(),
     "truncated: header says 3 records, file holds 1"},
    {"compose records cut",
     VmapBytes().header(1, 2).record(letterARecord).record(acuteARecord).record(acuteARecord).cut(3).bytes(),
     "truncated: header says 3 records, file holds 2"},
    {"count beyond any file", VmapBytes().header(0x80000000u, 0).record(letterARecord).bytes(),
     "truncated: header says 2147483648 records, file holds 1"},
    {"more records than a keymap file may hold",
     VmapBytes().header(65537, 0).bytes() + std::string(65537 * 12, '\0'),
     "too large: 65537 keymap and 0 compose records, where a keymap file holds at most 65536 and 65536"},
    {"smallest", VmapBytes().header(1, 0).record(letterARecord).bytes(), ""},
    {"bytes after the end", VmapBytes().header(1, 1).record(letterARecord).record(acuteARecord).raw("xyz").bytes(),
     ""},
};

TEST(KeyviewKeymapCheck, FindsAProblemExactlyWhenThePluginsReaderRefusesTheFile)
{
    const TempDir dir;
    for (const Case &c : Cases) {
        // Each case is written under the same name, and both functions read that one file, so a
        // rule changed in only one of them shows up as a mismatch here.
        const std::string path = dir.write("keymap.vmap", c.bytes);
        EXPECT_EQ(keymapFileProblem(path), c.problem) << c.what;
        const LogCapture log;
        EXPECT_EQ(readKeymapFile(VString(path)).has_value(), c.problem.empty()) << c.what;
    }
}

// The messages are the system's own for a missing file and for a directory. A directory keeps its
// own message and does not fall under "Not a regular file", the answer for a FIFO or a device.
TEST(KeyviewKeymapCheck, AFileThatCannotBeReadGivesTheSystemsMessage)
{
    const TempDir dir;
    EXPECT_EQ(keymapFileProblem(dir.file("missing.vmap")), "No such file or directory");
    EXPECT_EQ(keymapFileProblem(dir.path()), "Is a directory");
}

TEST(KeyviewKeymapCheck, APathNamingNoRegularFileIsRefusedByBothWithoutBlocking)
{
    // A FIFO without a writer would block an open for reading (ctest's timeout guards this).
    const TempDir dir;
    const std::string fifo = dir.file("keymap.fifo");
    // Without the FIFO the path would be a missing file, which gives another message, so the test
    // stops here if it cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero opens at once but never comes to an end, so a reader that went on until end of
    // file would not return.
    for (const std::string &path : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(keymapFileProblem(path), "Not a regular file") << path;
        const LogCapture log;
        EXPECT_FALSE(readKeymapFile(VString(path)).has_value()) << path;
    }
}

} // namespace
