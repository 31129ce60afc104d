/*
 * Switches off the kernel's own reactions to Ctrl+Alt+Delete and to console keys. A failure of the
 * first is only printed, a failure of the second decides the result.
 */
#include "guest_setup.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vfd.h"

bool quietenConsoleKeyboard()
{
    if (reboot(RB_DISABLE_CAD) < 0)
        std::printf("guest: reboot(RB_DISABLE_CAD): %s\n", std::strerror(errno));
    // tty0 is the foreground virtual console, whose keyboard mode applies.
    VFd console(vOpenRetrying("/dev/tty0", O_RDWR | O_NOCTTY | O_CLOEXEC));
    // The mode belongs to the console, not to this descriptor.
    if (!console.isValid() || ioctl(console.get(), KDSKBMODE, K_OFF) < 0) {
        std::printf("guest: cannot put the console keyboard into K_OFF: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}
