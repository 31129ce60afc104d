#pragma once
// Writes one input_event record to a descriptor (an event node or uinput),
// repeated while the write is interrupted.

#include <linux/input.h>
#include <unistd.h>

#include <cerrno>

inline bool writeEventRecord(int fd, int type, int code, int value)
{
    input_event record{};
    record.type = static_cast<__u16>(type);
    record.code = static_cast<__u16>(code);
    record.value = value;
    ssize_t written;
    do {
        written = ::write(fd, &record, sizeof record);
    } while (written < 0 && errno == EINTR);
    return written == sizeof record;
}
