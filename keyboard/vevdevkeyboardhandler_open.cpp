// openKeyboard: the handler options of the parameter string, and the opening
// of the device with its grab and auto-repeat settings.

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
#include "vlogging.h"

namespace {

struct KeyboardOptions {
    VString keymapFile;
    bool disableZap = false;
    bool enableCompose = false;
    int32_t repeatDelay = 400;
    int32_t repeatRate = 80;
    int32_t grab = 0;
};

// Elements are taken in order, later ones overriding earlier ones; the flags
// can only be set. Values that are not decimal integers read as 0.
KeyboardOptions parseOptions(const VString &specification, const VString &defaultKeymapFile)
{
    static const VString keymapPrefix("keymap=");
    static const VString repeatDelayPrefix("repeat-delay=");
    static const VString repeatRatePrefix("repeat-rate=");
    static const VString grabPrefix("grab=");

    KeyboardOptions options;
    options.keymapFile = defaultKeymapFile;
    for (const VString &element : specification.split(u':')) {
        if (element.startsWith(keymapPrefix))
            options.keymapFile = element.mid(keymapPrefix.size());
        else if (element == "disable-zap")
            options.disableZap = true;
        else if (element == "enable-compose")
            options.enableCompose = true;
        else if (element.startsWith(repeatDelayPrefix))
            options.repeatDelay = element.mid(repeatDelayPrefix.size()).toInt();
        else if (element.startsWith(repeatRatePrefix))
            options.repeatRate = element.mid(repeatRatePrefix.size()).toInt();
        else if (element.startsWith(grabPrefix))
            options.grab = element.mid(grabPrefix.size()).toInt();
    }
    return options;
}

// A regular file, directory or FIFO opened as a keyboard would report end of
// file or nothing at all; only character devices are taken.
bool isCharacterDevice(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode);
}

} // namespace

std::unique_ptr<VEvdevKeyboardHandler> VEvdevKeyboardHandler::openKeyboard(const VString &devicePath,
                                                                           const VString &specification,
                                                                           const VString &defaultKeymapFile)
{
    vCDebug(inputCategory()) << "Try to create keyboard handler for" << devicePath << specification;

    const KeyboardOptions options = parseOptions(specification, defaultKeymapFile);

    vCDebug(inputCategory()) << "Opening keyboard at" << devicePath;

    const std::string localPath = devicePath.toLocal8Bit();
    VFd device = VFd::open(localPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    int openError = errno;
    if (device.isValid() && !isCharacterDevice(device.get())) {
        device.reset();
        openError = ENOTTY;
    }
    if (!device.isValid()) {
        vWarning("Cannot open keyboard input device '%s': %s", localPath.c_str(), std::strerror(openError));
        return nullptr;
    }

    // Results ignored: a device held by another client, or one without
    // auto-repeat, still works as a keyboard.
    (void)::ioctl(device.get(), EVIOCGRAB, static_cast<long>(options.grab));
    if (options.repeatDelay > 0 && options.repeatRate > 0) {
        int repeat[2] = {options.repeatDelay, options.repeatRate};  // REP_DELAY, REP_PERIOD in ms
        (void)::ioctl(device.get(), EVIOCSREP, repeat);
    }

    int fd = device.release();
    auto handler = std::make_unique<VEvdevKeyboardHandler>(devicePath, fd, options.disableZap,
                                                           options.enableCompose, options.keymapFile);
    // The handler has taken the descriptor over and set fd to -1.
    vCloseOnce(fd);
    return handler;
}
