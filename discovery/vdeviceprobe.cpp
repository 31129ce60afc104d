/*
 * Opens a node and decides by name or capability bits whether it is wanted, and separately lists
 * the directories to look in. The caller's visitor joins the two by handing each listed path to
 * the probe.
 */
#include "vdeviceprobe.h"

#include <fcntl.h>

#include <cerrno>

#include "vdevicecapabilities.h"
#include "vdeviceclassification.h"
#include "vdir.h"
#include "vfd.h"

VDeviceProbe probeDeviceNode(const VString &path, VDeviceDiscovery::VDeviceTypes types)
{
    // Open for the length of the probe only.
    VFd node = VFd::open(path.toLocal8Bit().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!node.isValid())
        return {VDeviceProbe::CannotOpen, errno, nullptr};

    // Comes after the open, so a card that cannot be opened gives CannotOpen, and before the
    // queries, which a card does not need.
    if ((types & VDeviceDiscovery::Device_DRM) && path.contains("card"))
        return {VDeviceProbe::Matches, 0, nullptr};

    const VDeviceCapabilities caps = VDeviceCapabilities::query(node.get());
    node.reset();
    const char *found = classifyDevice(caps, types);
    return {found ? VDeviceProbe::Matches : VDeviceProbe::DoesNotMatch, 0, found};
}

void forEachDeviceNode(VDeviceDiscovery::VDeviceTypes types, const std::function<void(const VString &)> &visit)
{
    VDir lister;
    lister.setFilter(VDir::System);
    const auto visitDirectory = [&](const char *path) {
        lister.setPath(path);
        const VString directory = lister.absolutePath();
        for (const VString &name : lister.entryList())
            visit(directory + "/" + name);
    };
    // Types 0x18, keyboard and DRM, meet both masks and list both directories.
    if (types & VDeviceDiscovery::Device_InputMask)
        visitDirectory("/dev/input/");
    if (types & VDeviceDiscovery::Device_VideoMask)
        visitDirectory("/dev/dri/");
}
