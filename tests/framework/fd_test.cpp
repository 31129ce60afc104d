/*
 * Checks that descriptors are closed exactly when their owner lets go, by asking the kernel about
 * raw numbers noted before ownership moves.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "vfd.h"

namespace {

bool isOpen(int fd)
{
    // F_GETFD changes nothing and fails for a closed number. Numbers are reused, so the answer
    // holds only while nothing else opens a descriptor in between.
    return fcntl(fd, F_GETFD) != -1;
}

TEST(Descriptors, OwnerClosesOnceAndMovesWithoutClosing)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int readEnd = fds[0];
    const int writeEnd = fds[1];
    {
        VFd first(readEnd);
        VFd second(std::move(first));
        EXPECT_FALSE(first.isValid());
        EXPECT_EQ(second.get(), readEnd);
        EXPECT_TRUE(isOpen(readEnd)) << "a move does not close";

        VFd third(writeEnd);
        third = std::move(second);
        EXPECT_FALSE(isOpen(writeEnd)) << "assigning closes what was held";
        EXPECT_EQ(third.get(), readEnd);

        const int given = third.release();
        EXPECT_EQ(given, readEnd);
        EXPECT_FALSE(third.isValid());
        // After release nobody would close the number; handing it back lets the end of the scope
        // do so.
        third.reset(given);
    }
    EXPECT_FALSE(isOpen(readEnd)) << "closed when its owner goes";
}

TEST(Descriptors, CloseOnceSetsMinusOneAndKeepsErrno)
{
    int fd = vOpenRetrying("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const int number = fd;
    // A marker value, set by hand so that any change made by the close would show.
    errno = ENOTTY;
    vCloseOnce(fd);
    EXPECT_EQ(errno, ENOTTY) << "a failure noted before the close still reads";
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(isOpen(number));
    vCloseOnce(fd);  // nothing held: nothing closed
    EXPECT_EQ(fd, -1);

    const VFd missing = VFd::open("/nonexistent/vfd", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
