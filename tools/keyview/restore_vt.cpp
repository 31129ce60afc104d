#include "restore_vt.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "vfd.h"
#include "vvtnumber.h"

namespace {

const char *keyboardModeName(int mode)
{
    switch (mode) {
    case K_RAW: return "K_RAW";
    case K_XLATE: return "K_XLATE";
    case K_MEDIUMRAW: return "K_MEDIUMRAW";
    case K_UNICODE: return "K_UNICODE";
    case K_OFF: return "K_OFF";
    default: return "unknown";
    }
}

int fail(const std::string &path, const std::string &what, int error)
{
    std::cerr << "keyview: " << path << ": " << what << ": " << std::strerror(error) << '\n';
    if (error == EPERM || error == EACCES)
        std::cerr << "keyview: run it as root, or from a shell on that VT\n";
    return 1;
}

} // namespace

int restoreVt(const std::string &path)
{
    const VFd vt = VFd::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!vt.isValid())
        return fail(path, "cannot open it", errno);
    if (vtNumberOf(vt.get()) == 0) {
        std::cerr << "keyview: " << path << " is not a VT\n";
        return 1;
    }
    int mode = 0;
    if (::ioctl(vt.get(), KDGKBMODE, &mode) < 0)
        return fail(path, "cannot read its keyboard mode", errno);
    // A keyboard that translates already is left as it is (K_XLATE on a console that is not UTF-8).
    const bool typing = mode == K_UNICODE || mode == K_XLATE;
    if (!typing && ::ioctl(vt.get(), KDSKBMODE, K_UNICODE) < 0)
        return fail(path, "cannot switch its keyboard on", errno);
    vt_mode switching{};
    if (::ioctl(vt.get(), VT_GETMODE, &switching) < 0)
        return fail(path, "cannot read how it switches", errno);
    const bool controlled = switching.mode != VT_AUTO;
    if (controlled) {
        switching = vt_mode{};
        switching.mode = VT_AUTO;
        if (::ioctl(vt.get(), VT_SETMODE, &switching) < 0)
            return fail(path, "cannot make its switching automatic", errno);
    }
    std::cout << "keyview: " << path << ": keyboard mode " << (typing ? keyboardModeName(mode) : "K_UNICODE")
              << (typing ? "" : std::string(" (was ") + keyboardModeName(mode) + ")") << ", switching automatic"
              << (controlled ? " (was under process control)" : "") << '\n';
    return 0;
}
