#pragma once
// vtNumberOf: which VT a terminal is. Header-only, so that keyview's
// --restore-vt asks as the plugin does and links nothing of it.

#include <linux/major.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

// The VT behind fd (1 to 63), or 0 when it is none. TIOCGDEV tells the
// tty itself for /dev/tty, /dev/tty0 and /dev/console too; serial lines
// share the VTs' major from minor 64 on.
inline int vtNumberOf(int fd)
{
    unsigned int device = 0;
    if (::ioctl(fd, TIOCGDEV, &device) < 0 || major(device) != TTY_MAJOR)
        return 0;
    const unsigned int number = minor(device);
    return number >= 1 && number <= MAX_NR_CONSOLES ? int(number) : 0;
}
