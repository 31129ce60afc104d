/*
 * Backs the common interface with the static discovery, whatever types are asked for, and pairs a
 * set of types with the names that logging prints for it.
 */
#include "vdevicediscovery.h"

#include <initializer_list>

#include "vdevicediscoverystatic.h"

namespace {

// The single-bit enumerators, in declaration order; the masks print as the flags they hold.
const std::initializer_list<VFlagName> deviceTypeNames = {
    {"Device_Mouse", VDeviceDiscovery::Device_Mouse},
    {"Device_Touchpad", VDeviceDiscovery::Device_Touchpad},
    {"Device_Touchscreen", VDeviceDiscovery::Device_Touchscreen},
    {"Device_Keyboard", VDeviceDiscovery::Device_Keyboard},
    {"Device_DRM", VDeviceDiscovery::Device_DRM},
    {"Device_DRM_PrimaryGPU", VDeviceDiscovery::Device_DRM_PrimaryGPU},
    {"Device_Tablet", VDeviceDiscovery::Device_Tablet},
    {"Device_Joystick", VDeviceDiscovery::Device_Joystick},
};

} // namespace

VDeviceDiscovery *VDeviceDiscovery::create(VDeviceTypes types, VObject *parent)
{
    return new VDeviceDiscoveryStatic(types, parent);
}

VFlagsValue VDeviceDiscovery::deviceTypeFlags(VDeviceTypes types)
{
    // The table has static storage, so its entries outlive the value returned here. Types 0x06
    // hold the touchpad and touchscreen bits.
    return VFlagsValue{"VDeviceTypes", deviceTypeNames, types};
}
