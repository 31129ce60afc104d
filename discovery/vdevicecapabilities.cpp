#include "vdevicecapabilities.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <span>

// The requests on the wire, as the evdev interface defines them for these sizes.
static_assert(EVIOCGBIT(EV_ABS, sizeof(VDeviceCapabilities::absolute)) == 0x80104523);
static_assert(EVIOCGBIT(EV_KEY, sizeof(VDeviceCapabilities::key)) == 0x80684521);
static_assert(EVIOCGBIT(EV_REL, sizeof(VDeviceCapabilities::relative)) == 0x80084522);

namespace {

bool testBit(std::span<const uint64_t> words, unsigned code)
{
    const size_t word = code / 64;
    return word < words.size() && ((words[word] >> (code % 64)) & 1u) != 0;
}

} // namespace

bool VDeviceCapabilities::has(Bitmap bitmap, unsigned code) const
{
    switch (bitmap) {
    case Absolute:
        return testBit(absolute, code);
    case Key:
        return testBit(key, code);
    case Relative:
        return testBit(relative, code);
    }
    return false;
}

VDeviceCapabilities VDeviceCapabilities::query(int fd)
{
    VDeviceCapabilities caps;
    // The results are not looked at: a failed query leaves its zeroed buffer alone.
    (void)::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(caps.absolute)), caps.absolute.data());
    (void)::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(caps.key)), caps.key.data());
    (void)::ioctl(fd, EVIOCGBIT(EV_REL, sizeof(caps.relative)), caps.relative.data());
    return caps;
}
