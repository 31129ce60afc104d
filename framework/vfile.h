#pragma once
// VFile: a file on disk, read or written through a small buffer.

#include <cstdint>
#include <string>

#include "vfd.h"
#include "vstring.h"

class VFile {
public:
    enum OpenMode { ReadOnly = 1, WriteOnly = 2 };  // WriteOnly creates or truncates
    // What open() takes: any file but a directory, or only a regular file,
    // opened without blocking, so that a FIFO without a writer or a device
    // cannot hold the caller up (neither in open() nor in a read).
    enum Kind { AnyFile, RegularFileOnly };

    explicit VFile(const VString &path) : m_path(path) {}
    ~VFile() { close(); }
    VFile(const VFile &) = delete;
    VFile &operator=(const VFile &) = delete;

    // Fails (false, error() set) for a missing path, no permission, an empty
    // path or a directory, and with RegularFileOnly for anything but a regular
    // file (a FIFO, a device, a socket: error() is EINVAL). WriteOnly never
    // waits in open(): a FIFO without a reader fails with ENXIO.
    bool open(OpenMode mode, Kind kind = AnyFile);
    void close();
    bool isOpen() const { return m_fd.isValid(); }
    const VString &fileName() const { return m_path; }
    // errno of the last failure, 0 if none.
    int error() const { return m_error; }
    // Whether the last open found a file of a kind it does not take (a
    // directory; with RegularFileOnly, anything but a regular file).
    bool refusedForKind() const { return m_refusedForKind; }
    // The last failure in words: the system's message for error(), or "Not a
    // regular file" for a file that RegularFileOnly refused; empty if none.
    std::string errorString() const;
    // Size in bytes of the open file as the system reports it (0 for pipes and
    // devices), -1 when the file is not open.
    int64_t size() const;

    // Reads up to maxSize bytes; returns the count, 0 at the end, -1 on failure.
    int64_t read(char *data, int64_t maxSize);
    // Reads size bytes straight into data, reading nothing ahead: the file's
    // next byte is the one after them. Bytes that read() took ahead come
    // first; a regular file that holds the rest gives it in one system call.
    // Returns the count, less than size only where the file ends, -1 on
    // failure (error() says why).
    int64_t readFully(char *data, int64_t size);
    // Writes all bytes or fails with -1.
    int64_t write(const char *data, int64_t size);
    bool flush();
    // Whether a read would give no more bytes (reads ahead into the buffer).
    bool atEnd();

private:
    bool fillBuffer();
    VString m_path;
    VFd m_fd;
    int m_error = 0;
    bool m_refusedForKind = false;
    OpenMode m_mode = ReadOnly;
    char m_buffer[4096];
    int64_t m_bufferPos = 0;
    int64_t m_bufferLen = 0;
};
