// openKeyboard: the opening of the device with the grab and auto-repeat
// settings of the parameter string's handler options.

#include "vevdevkeyboardhandler.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vfd.h"
#include "vinputlogging.h"
#include "vkeyboardhandlerlines.h"
#include "vkeyboardoptions.h"
#include "vlogging.h"

namespace {

// A regular file, directory or FIFO opened as a keyboard would report end of
// file or nothing at all; only character devices are taken.
bool isCharacterDevice(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode);
}

// Only an event device answers the evdev version query. Any other character
// device (a tty, /dev/null, a serial port) must not be taken: the LED records
// written when the LED query fails would land in it as binary data.
// 0, or the errno of the query.
int eventDeviceError(int fd)
{
    int version = 0;
    return ::ioctl(fd, EVIOCGVERSION, &version) == 0 ? 0 : errno;
}

bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

std::unique_ptr<VEvdevKeyboardHandler> VEvdevKeyboardHandler::openKeyboard(const VString &devicePath,
                                                                           const VString &specification,
                                                                           const VString &defaultKeymapFile,
                                                                           int *openError)
{
    vCDebug(inputCategory()) << "Try to create keyboard handler for" << devicePath << specification;

    const VKeyboardOptions options = parseKeyboardOptions(specification, defaultKeymapFile);

    vCDebug(inputCategory()) << "Opening keyboard at" << devicePath;

    // Writing is for the LEDs alone: a node that may only be read (a mode of
    // 0644, a group with read access) is still a keyboard.
    const std::string localPath = devicePath.toLocal8Bit();
    VFd device = VFd::open(localPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    int error = errno;
    const int writeError = device.isValid() ? 0 : error;
    if (!device.isValid() && isPermissionError(error)) {
        device = VFd::open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (!device.isValid() && !isPermissionError(errno))
            error = errno;
    }
    if (device.isValid() && !isCharacterDevice(device.get())) {
        device.reset();
        error = ENOTTY;
    }
    if (device.isValid()) {
        if (const int queryError = eventDeviceError(device.get()); queryError != 0) {
            device.reset();
            error = queryError;
        }
    }
    if (!device.isValid()) {
        vWarning("Cannot open keyboard input device '%s': %s", localPath.c_str(), std::strerror(error));
        if (openError)
            *openError = error;
        return nullptr;
    }
    if (writeError != 0)
        vWarning(VKeyboardHandlerLines::ReadOnlyFormat, localPath.c_str(), std::strerror(writeError));

    // Results ignored: a device held by another client, or one without
    // auto-repeat, still works as a keyboard.
    (void)::ioctl(device.get(), EVIOCGRAB, static_cast<long>(options.grab));
    if (options.repeatDelay > 0 && options.repeatRate > 0) {
        int repeat[2] = {options.repeatDelay, options.repeatRate};  // REP_DELAY, REP_PERIOD in ms
        (void)::ioctl(device.get(), EVIOCSREP, repeat);
    }

    int fd = device.release();
    auto handler = std::make_unique<VEvdevKeyboardHandler>(devicePath, fd, options.disableZap, options.enableCompose,
                                                           options.keymapFile, options.numLock);
    // The handler has taken the descriptor over and set fd to -1.
    vCloseOnce(fd);
    handler->m_grab = options.grab;
    return handler;
}
