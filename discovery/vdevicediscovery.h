#pragma once
// VDeviceDiscovery: finds the device nodes of wanted kinds.
//
// The interface of every discovery: a set of wanted device types, a scan that
// returns the matching nodes, and signals for nodes that come and go later.

#include <cstdint>

#include "vlogging.h"
#include "vobject.h"
#include "vsignal.h"
#include "vstring.h"

class VDeviceDiscovery : public VObject {
    V_OBJECT(VDeviceDiscovery, VObject)

public:
    enum VDeviceType : uint32_t {
        Device_Unknown = 0x00,
        Device_Mouse = 0x01,
        Device_Touchpad = 0x02,
        Device_Touchscreen = 0x04,
        Device_Keyboard = 0x08,
        Device_DRM = 0x10,
        Device_DRM_PrimaryGPU = 0x20,
        Device_Tablet = 0x40,
        Device_Joystick = 0x80,
        Device_InputMask = Device_Mouse | Device_Touchpad | Device_Touchscreen | Device_Keyboard | Device_Tablet
            | Device_Joystick,
        Device_VideoMask = Device_DRM,
    };
    // A set of VDeviceType flags.
    using VDeviceTypes = uint32_t;

    // A new static discovery for types, owned by parent. Never null.
    static VDeviceDiscovery *create(VDeviceTypes types, VObject *parent);

    // The enumeration's type information: types printed by the names of its flags.
    static VFlagsValue deviceTypeFlags(VDeviceTypes types);

    // The full paths of the matching device nodes.
    virtual VStringList scanDevices() const = 0;

    // A node of a wanted type appeared or went away (argument: its path).
    VSignal<VString> deviceDetected;
    VSignal<VString> deviceRemoved;

protected:
    explicit VDeviceDiscovery(VObject *parent) : VObject(parent) {}
};
