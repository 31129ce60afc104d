#pragma once
// VDeviceDiscoveryStatic: lists /dev/input/ and /dev/dri/ once per scan.
//
// Graphics cards are told by name, input devices by the capability bits their
// evdev interface reports. Nothing is kept between scans, and since it never
// watches for changes it never emits deviceDetected or deviceRemoved.

#include "vdevicediscovery.h"

class VDeviceDiscoveryStatic : public VDeviceDiscovery {
    V_OBJECT(VDeviceDiscoveryStatic, VDeviceDiscovery)

public:
    VDeviceDiscoveryStatic(VDeviceTypes types, VObject *parent);
    ~VDeviceDiscoveryStatic() override = default;

    // Matches of /dev/input/ in listing order, then those of /dev/dri/.
    VStringList scanDevices() const override;

    VDeviceTypes types() const { return m_types; }

private:
    // Whether the node at path is of a wanted type; a node that cannot be opened is not.
    bool probeDevice(const VString &path) const;

    const VDeviceTypes m_types;
};
