#include "vfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool VFile::open(OpenMode mode, Kind kind)
{
    close();
    m_error = 0;
    m_refusedForKind = false;
    m_mode = mode;
    m_bufferPos = m_bufferLen = 0;
    if (m_path.isEmpty()) {
        m_error = ENOENT;
        return false;
    }
    const std::string path = m_path.toLocal8Bit();
    int flags = mode == WriteOnly ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    // A FIFO opens at once, with a writer or without; a terminal does not
    // become the controlling one. Reads of a regular file never block anyway.
    // For writing, a FIFO that nobody reads fails at once (ENXIO) instead of
    // waiting for a reader for good.
    if (kind == RegularFileOnly || mode == WriteOnly)
        flags |= O_NONBLOCK | O_NOCTTY;
    VFd fd = VFd::open(path.c_str(), flags, 0666);
    if (!fd.isValid()) {
        m_error = errno;
        return false;
    }
    // Once open, writes wait for a slow reader as they would have.
    if (mode == WriteOnly && kind == AnyFile && fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        m_error = errno;
        return false;
    }
    // Opening a directory read-only succeeds at the system level; a file it is not.
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
        m_error = errno;
        return false;
    }
    if (S_ISDIR(info.st_mode) || (kind == RegularFileOnly && !S_ISREG(info.st_mode))) {
        m_error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        m_refusedForKind = true;
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

std::string VFile::errorString() const
{
    // A refused directory has EISDIR instead and gets the system's message.
    if (m_refusedForKind && m_error == EINVAL)
        return "Not a regular file";
    return m_error ? std::strerror(m_error) : std::string();
}

void VFile::close()
{
    if (!m_fd.isValid())
        return;
    // A flush that fails here is still visible in error() after closing.
    if (m_mode == WriteOnly)
        flush();
    m_fd.reset();
    m_bufferPos = m_bufferLen = 0;
}

// Call only with the buffer used up, as it overwrites it. End of file counts as success with
// m_bufferLen at 0.
bool VFile::fillBuffer()
{
    ssize_t got;
    do {
        got = ::read(m_fd.get(), m_buffer, sizeof m_buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = errno;
        return false;
    }
    m_bufferPos = 0;
    m_bufferLen = got;
    return true;
}

int64_t VFile::read(char *data, int64_t maxSize)
{
    if (!m_fd.isValid() || m_mode != ReadOnly || maxSize < 0)
        return -1;
    int64_t done = 0;
    while (done < maxSize) {
        if (m_bufferPos == m_bufferLen) {
            // Bytes already copied are reported first; the failure returns -1 only if a later call
            // meets it with nothing read.
            if (!fillBuffer())
                return done > 0 ? done : -1;
            if (m_bufferLen == 0)
                break;  // end of file
        }
        const int64_t chunk = std::min(maxSize - done, m_bufferLen - m_bufferPos);
        std::memcpy(data + done, m_buffer + m_bufferPos, static_cast<size_t>(chunk));
        m_bufferPos += chunk;
        done += chunk;
    }
    return done;
}

int64_t VFile::readFully(char *data, int64_t size)
{
    if (!m_fd.isValid() || m_mode != ReadOnly || size < 0)
        return -1;
    int64_t done = std::min(size, m_bufferLen - m_bufferPos);
    if (done > 0) {
        std::memcpy(data, m_buffer + m_bufferPos, static_cast<size_t>(done));
        m_bufferPos += done;
    }
    while (done < size) {
        const ssize_t got = ::read(m_fd.get(), data + done, static_cast<size_t>(size - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return -1;
        }
        if (got == 0)
            break;  // end of file
        done += got;
    }
    return done;
}

bool VFile::atEnd()
{
    if (!m_fd.isValid() || m_mode != ReadOnly)
        return true;
    if (m_bufferPos < m_bufferLen)
        return false;
    // A failed read counts as the end too; error() tells the two apart.
    return !fillBuffer() || m_bufferLen == 0;
}

int64_t VFile::write(const char *data, int64_t size)
{
    if (!m_fd.isValid() || m_mode != WriteOnly || size < 0)
        return -1;
    for (int64_t done = 0; done < size;) {
        // Flushes only when more data meets a full buffer: writing 5000 bytes to an empty one
        // sends 4096 and leaves 904 waiting.
        if (m_bufferLen == static_cast<int64_t>(sizeof m_buffer) && !flush())
            return -1;
        const int64_t chunk = std::min(size - done, static_cast<int64_t>(sizeof m_buffer) - m_bufferLen);
        std::memcpy(m_buffer + m_bufferLen, data + done, static_cast<size_t>(chunk));
        m_bufferLen += chunk;
        done += chunk;
    }
    return size;
}

bool VFile::flush()
{
    // A file open for reading has nothing to flush, which is success; a closed one is failure.
    if (!m_fd.isValid() || m_mode != WriteOnly)
        return m_fd.isValid();
    int64_t done = 0;
    while (done < m_bufferLen) {
        const ssize_t wrote = ::write(m_fd.get(), m_buffer + done, static_cast<size_t>(m_bufferLen - done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            // The unwritten bytes are dropped, so close() does not try them again.
            m_bufferLen = 0;
            return false;
        }
        // write() may accept only part, so the loop goes on from there.
        done += wrote;
    }
    m_bufferLen = 0;
    return true;
}

// While writing, bytes still in the buffer are not counted.
int64_t VFile::size() const
{
    struct stat info;
    if (!m_fd.isValid() || fstat(m_fd.get(), &info) != 0)
        return -1;
    return info.st_size;
}
