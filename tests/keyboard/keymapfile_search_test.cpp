// keymap=NAME looks for NAME.vmap in each keymap directory in turn: only a
// regular file ends the search, so something else of that name in an earlier
// directory (a FIFO, a device, a directory, a socket) does not hide the keymap
// of a later one.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keymapfile_fixture.h"
#include "log_capture.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vkeymapfile.h"
#include "vkeymapname.h"

namespace {

// What is at first/de.vmap, the earlier keymap directory.
struct EarlierEntry {
    const char *name;
    std::function<void(const std::string &path)> make;
    bool found;  // whether the search ends there
};

void PrintTo(const EarlierEntry &entry, std::ostream *out)
{
    *out << entry.name;
}

void makeKeymap(const std::string &path)
{
    ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(path), &letterARecord, 1, nullptr, 0));
}

// The later directory's keymap, told apart from the earlier one's by its record.
void makeLaterKeymap(const std::string &path)
{
    ASSERT_TRUE(writeKeymapFile(VString::fromLocal8Bit(path), &escapeRecord, 1, nullptr, 0));
}

void bindSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    close(fd);
}

const EarlierEntry earlierEntries[] = {
    {"fifo", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
    {"device", [](const std::string &path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); }, false},
    {"directory", [](const std::string &path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, false},
    {"socket", bindSocket, false},
    {"dangling_link", [](const std::string &path) { ASSERT_EQ(symlink("missing", path.c_str()), 0); }, false},
    {"regular_file", makeKeymap, true},
    {"link_to_a_regular_file",
     [](const std::string &path) {
         makeKeymap(path + ".target");
         ASSERT_EQ(symlink((path + ".target").c_str(), path.c_str()), 0);
     },
     true},
};

class KeymapSearch : public testing::TestWithParam<EarlierEntry> {};

TEST_P(KeymapSearch, OnlyARegularFileEndsTheSearch)
{
    TempDir first;
    TempDir second;
    GetParam().make(first.file("de.vmap"));
    makeLaterKeymap(second.file("de.vmap"));
    const ScopedEnvironment path("VESK_KEYMAP_PATH", first.path() + ":" + second.path());

    const VString file = keymapFileFor("de");
    EXPECT_EQ(file.toLocal8Bit(), (GetParam().found ? first : second).file("de.vmap"));
    EXPECT_TRUE(readKeymapFile(file).has_value());
    // keymap=de reads the same file.
    const std::optional<VKeymapFileContents> contents = readKeymap("de");
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->keymap[0], GetParam().found ? letterARecord : escapeRecord);
}

// A regular file that its reader may not read still ends the search: the
// keymap it stands for is refused, not replaced by a later one.
TEST(KeymapSearchRights, AnUnreadableKeymapEndsTheSearch)
{
    TempDir first;
    TempDir second;
    makeKeymap(first.file("de.vmap"));
    makeLaterKeymap(second.file("de.vmap"));
    ASSERT_EQ(chmod(first.file("de.vmap").c_str(), 0), 0);
    ASSERT_EQ(chmod(first.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(second.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(second.file("de.vmap").c_str(), 0644), 0);
    const ScopedEnvironment path("VESK_KEYMAP_PATH", first.path() + ":" + second.path());

    // Root reads anything: the reading runs as an ordinary user, in a child process.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        LogCapture log;
        const bool refused = !readKeymap("de").has_value();
        const std::vector<std::string> expected{"Could not open keymap file '" + first.file("de.vmap") + "'"};
        _exit(refused && log.messages() == expected && keymapFileFor("de").toLocal8Bit() == first.file("de.vmap")
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, KeymapSearch, testing::ValuesIn(earlierEntries),
                         [](const testing::TestParamInfo<EarlierEntry> &info) { return std::string(info.param.name); });

} // namespace
