/*
 * Checks how VDir lists a directory and how it turns a path into an absolute one. The listing
 * tests share a fixture that fills a temporary directory with pipes, sockets, a regular file, a
 * subdirectory and links, then list it under different filters. The path tests cover cleaning up
 * separators and dots, and resolving against the working directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "temp_dir.h"
#include "vdir.h"

namespace {

// A directory holding one of each kind of entry a device directory can have,
// named so that case and numbering matter for the order.
class DirListing : public testing::Test {
protected:
    // Named pipes and sockets serve as the special files, since making real device nodes takes
    // privileges. The entries come to 11: five pipes, two sockets, one file, one directory and two
    // links.
    void SetUp() override
    {
        for (const char *name : {"event2", "event10", "Event1", "mice", "event0"})
            ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0600), 0) << name;
        bindSocket("sock");
        bindSocket("SOCK");
        std::ofstream(dir.file("regular")) << "x";
        ASSERT_EQ(mkdir(dir.file("by-path").c_str(), 0755), 0);
        ASSERT_EQ(symlink("event0", dir.file("link-to-event0").c_str()), 0);
        ASSERT_EQ(symlink("missing", dir.file("dangling").c_str()), 0);
    }
    void TearDown() override
    {
        // The descriptors stay open for the length of the test and are closed here.
        for (int fd : sockets)
            ::close(fd);
    }
    void bindSocket(const std::string &name)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = dir.file(name);
        // Strictly less, so that a zero byte is left after the copied path; the structure was
        // zeroed above.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    TempDir dir;
    std::vector<int> sockets;
};

// The link to event0 counts as special like its target, and so does the dangling link. "SOCK" and
// "sock" are equal when case is ignored, and the expected order puts the capitals first.
TEST_F(DirListing, SystemFilterGivesSpecialFilesInNameOrderIgnoringCase)
{
    VDir lister(VString::fromLocal8Bit(dir.path() + "/"));
    lister.setFilter(VDir::System);
    EXPECT_EQ(lister.entryList(), (VStringList{"dangling", "event0", "Event1", "event10", "event2", "link-to-event0",
                                               "mice", "SOCK", "sock"}));
}

// The links appear under neither Files nor Dirs. Without a filter the count is 11, exactly what
// the fixture made, so "." and ".." are not listed.
TEST_F(DirListing, OtherFilters)
{
    VDir lister(VString::fromLocal8Bit(dir.path()));
    lister.setFilter(VDir::Dirs);
    EXPECT_EQ(lister.entryList(), VStringList{"by-path"});
    lister.setFilter(VDir::Files);
    EXPECT_EQ(lister.entryList(), VStringList{"regular"});
    lister.setFilter(VDir::Files | VDir::Dirs);
    EXPECT_EQ(lister.entryList(), (VStringList{"by-path", "regular"}));
    lister.setFilter(VDir::NoFilter);
    EXPECT_EQ(lister.entryList().size(), 11u);
}

TEST(Dir, MissingDirectoryListsNothing)
{
    VDir lister("/nonexistent/vesk/input");
    lister.setFilter(VDir::System);
    EXPECT_TRUE(lister.entryList().empty());
}

// In the fourth case "." is dropped and ".." cancels "input", leaving "/dev/dri". The root is the
// exception that keeps its slash.
TEST(Dir, AbsolutePathHasNoTrailingSlash)
{
    struct Case {
        const char *path;
        const char *absolute;
    };
    const Case cases[] = {
        {"/dev/input/", "/dev/input"},
        {"/dev/input", "/dev/input"},
        {"/dev//dri/", "/dev/dri"},
        {"/dev/./input/../dri", "/dev/dri"},
        {"/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VDir(c.path).absolutePath(), VString(c.absolute)) << c.path;
}

// Both paths are worked out while the temporary directory is the working directory. The old one is
// restored before the comparisons, so a mismatch cannot leave later tests in a removed directory.
TEST(Dir, RelativePathIsTakenFromTheWorkingDirectory)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("input").c_str(), 0755), 0);
    char *previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const VString absolute = VDir("input/").absolutePath();
    const VString current = VDir().absolutePath();
    ASSERT_EQ(chdir(previous), 0);
    // getcwd() allocated this buffer because it was given none, so it is released with free().
    free(previous);
    EXPECT_EQ(absolute, VString::fromLocal8Bit(dir.path() + "/input"));
    EXPECT_EQ(current, VString::fromLocal8Bit(dir.path()));
}

} // namespace
