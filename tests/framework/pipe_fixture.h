#pragma once
// A pipe whose read end can be watched; write() makes it readable.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

class TestPipe {
public:
    TestPipe() { EXPECT_EQ(pipe2(m_fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~TestPipe()
    {
        closeReadEnd();
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
    }
    TestPipe(const TestPipe &) = delete;
    TestPipe &operator=(const TestPipe &) = delete;

    int readEnd() const { return m_fds[0]; }
    void write(char byte = 'x') { EXPECT_EQ(::write(m_fds[1], &byte, 1), 1); }
    // Empties the pipe; returns how many bytes it held.
    int drain()
    {
        char buffer[64];
        int total = 0;
        for (ssize_t got; (got = ::read(m_fds[0], buffer, sizeof buffer)) > 0;)
            total += static_cast<int>(got);
        return total;
    }
    void closeReadEnd()
    {
        if (m_fds[0] >= 0)
            ::close(m_fds[0]);
        m_fds[0] = -1;
    }

private:
    int m_fds[2] = {-1, -1};
};
