#pragma once
// Descriptors: opened so that a signal does not make the open fail, closed
// exactly once, and VFd, the move-only owner of one.
//
// open() interrupted by a signal (EINTR) has opened nothing, so it is simply
// called again. close() is never called again: Linux releases the descriptor
// even when close() reports EINTR or another error, and by the time a retry
// ran, the number could already name a descriptor opened meanwhile by someone
// else (a library's own thread, umockdev's in the tests), which it would close.
//
// Header-only, so that any program can use it without the framework library.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Opens path, calling open() again while a signal interrupts it; -1 with errno set on failure.
inline int vOpenRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes fd if it is open, once, whatever close() reports, and sets it to -1.
// errno is left as it was, so a failure noted before still reads right after.
inline void vCloseOnce(int &fd)
{
    if (fd < 0)
        return;
    const int savedErrno = errno;
    (void)::close(fd);
    fd = -1;
    errno = savedErrno;
}

class VFd {
public:
    VFd() = default;
    // Takes over fd (-1 for none).
    explicit VFd(int fd) noexcept : m_fd(fd) {}
    ~VFd() { vCloseOnce(m_fd); }
    VFd(VFd &&other) noexcept : m_fd(other.release()) {}
    VFd &operator=(VFd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    VFd(const VFd &) = delete;
    VFd &operator=(const VFd &) = delete;

    // vOpenRetrying() into an owner; not valid on failure, with errno set.
    static VFd open(const char *path, int flags, mode_t mode = 0) { return VFd(vOpenRetrying(path, flags, mode)); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it; the owner holds none afterwards.
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and takes over fd.
    void reset(int fd = -1) noexcept
    {
        vCloseOnce(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
