/*
 * Covers the directory's lifetime and two failures, one in making it and one in writing to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "scoped_environment.h"
#include "temp_dir.h"

namespace {

TEST(TempDir, GoesWithEverythingInIt)
{
    // Lives outside the block, so the path can still be checked once the directory object has
    // gone.
    std::string path;
    {
        const TempDir dir;
        path = dir.path();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(dir.file("a"), path + "/a");
        const std::string written = dir.write("a", "bytes");
        // A subdirectory with a file in it makes sure that removal goes below the top level.
        std::filesystem::create_directory(dir.file("below"));
        dir.write("below/b", "");
        std::ifstream in(written);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempDir, ThrowsWhenItCannotBeMade)
{
    // No directory can be made in /proc, whoever runs the test.
    const ScopedEnvironment unusable("TMPDIR", "/proc");
    EXPECT_THROW(TempDir(), std::system_error);
}

TEST(TempDir, WriteThrowsWhenTheFileCannotBeWritten)
{
    const TempDir dir;
    // The parent directory was never made, so the stream fails to open and the check after close
    // throws.
    EXPECT_THROW(dir.write("missing/file", "bytes"), std::runtime_error);
}

} // namespace
