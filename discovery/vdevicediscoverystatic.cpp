#include "vdevicediscoverystatic.h"

#include <cstring>
#include <string>

#include "vdeviceprobe.h"
#include "vdiscoverylogging.h"

VDeviceDiscoveryStatic::VDeviceDiscoveryStatic(VDeviceTypes types, VObject *parent)
    : VDeviceDiscovery(parent), m_types(types)
{
    vCDebug(discoveryCategory()) << "static device discovery for type" << deviceTypeFlags(m_types);
}

VStringList VDeviceDiscoveryStatic::scanDevices() const
{
    VStringList matches;
    forEachDeviceNode(m_types, [&](const VString &node) {
        if (probeDevice(node))
            matches.push_back(node);
    });
    vCDebug(discoveryCategory()) << "Found matching devices" << matches;
    return matches;
}

bool VDeviceDiscoveryStatic::probeDevice(const VString &path) const
{
    const VDeviceProbe probe = probeDeviceNode(path, m_types);
    if (probe.result == VDeviceProbe::CannotOpen) {
        // Asked later, the node would open: only now is the reason known.
        if (isDescriptorShortage(probe.openError))
            vCWarning(VLoggingCategory::defaultCategory())
                << "Device discovery cannot open device" << path
                << (std::string("(") + std::strerror(probe.openError) + ")").c_str();
        else
            vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path;
        return false;
    }
    vCDebug(discoveryCategory()) << "doing static device discovery for " << path;
    if (probe.found)
        vCDebug(discoveryCategory()) << probe.found << path;
    return probe.result == VDeviceProbe::Matches;
}
