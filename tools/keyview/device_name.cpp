/*
 * Asks an open device for its name; the buffer's last byte stays zero.
 */
#include "device_name.h"

#include <linux/input.h>
#include <sys/ioctl.h>

std::optional<std::string> eventDeviceName(int fd)
{
    char name[256] = {};
    if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
        return std::nullopt;
    return std::string(name);
}
