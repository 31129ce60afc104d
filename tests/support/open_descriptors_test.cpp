/*
 * Checks descriptor counting on a real temporary file. The file is opened once directly and once
 * through a symlink, and the counts, link target and open state are followed as the two
 * descriptors are closed one after the other.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "open_descriptors.h"
#include "temp_dir.h"

namespace {

TEST(OpenDescriptors, CountsEveryDescriptorOnTheFileHoweverItWasReached)
{
    const TempDir dir;
    const std::string file = dir.write("file", "x");
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(descriptorsOpenOn(file), 0);

    const int direct = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int throughLink = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(direct, 0);
    ASSERT_GE(throughLink, 0);
    EXPECT_EQ(descriptorsOpenOn(file), 2);
    EXPECT_EQ(descriptorsOpenOn(link), 2);
    // The link in /proc/self/fd shows the resolved path, so the expected one is resolved too: the
    // temporary directory may itself lie behind a symlink.
    EXPECT_EQ(descriptorTarget(throughLink), std::filesystem::canonical(file).string());
    EXPECT_TRUE(isOpenDescriptor(direct));

    ::close(direct);
    EXPECT_FALSE(isOpenDescriptor(direct));
    EXPECT_EQ(descriptorTarget(direct), "");
    EXPECT_EQ(descriptorsOpenOn(file), 1);
    ::close(throughLink);
    EXPECT_EQ(descriptorsOpenOn(file), 0);
    EXPECT_EQ(descriptorsOpenOn(dir.file("missing")), 0);
}

} // namespace
