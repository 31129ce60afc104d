#include "vdevicediscoverystatic.h"

#include <fcntl.h>

#include "vdevicecapabilities.h"
#include "vdeviceclassification.h"
#include "vdir.h"
#include "vdiscoverylogging.h"
#include "vfd.h"

VDeviceDiscoveryStatic::VDeviceDiscoveryStatic(VDeviceTypes types, VObject *parent)
    : VDeviceDiscovery(parent), m_types(types)
{
    vCDebug(discoveryCategory()) << "static device discovery for type" << deviceTypeFlags(m_types);
}

VStringList VDeviceDiscoveryStatic::scanDevices() const
{
    VStringList matches;
    VDir lister;
    lister.setFilter(VDir::System);
    if (m_types & Device_InputMask)
        scanDirectory(lister, "/dev/input/", matches);
    if (m_types & Device_VideoMask)
        scanDirectory(lister, "/dev/dri/", matches);
    vCDebug(discoveryCategory()) << "Found matching devices" << matches;
    return matches;
}

void VDeviceDiscoveryStatic::scanDirectory(VDir &lister, const VString &path, VStringList &matches) const
{
    lister.setPath(path);
    const VString directory = lister.absolutePath();
    for (const VString &name : lister.entryList()) {
        VString node = directory + "/" + name;
        if (probeDevice(node))
            matches.push_back(std::move(node));
    }
}

bool VDeviceDiscoveryStatic::probeDevice(const VString &path) const
{
    // Open for the length of the probe only.
    VFd node = VFd::open(path.toLocal8Bit().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!node.isValid()) {
        vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path;
        return false;
    }
    vCDebug(discoveryCategory()) << "doing static device discovery for " << path;

    // Graphics cards are known by name alone.
    if ((m_types & Device_DRM) && path.contains("card"))
        return true;

    const VDeviceCapabilities caps = VDeviceCapabilities::query(node.get());
    node.reset();

    const char *found = classifyDevice(caps, m_types);
    if (!found)
        return false;
    vCDebug(discoveryCategory()) << found << path;
    return true;
}
