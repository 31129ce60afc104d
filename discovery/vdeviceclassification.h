#pragma once
// Classification of an input device by its capabilities, under the wanted types.

#include "vdevicecapabilities.h"
#include "vdevicediscovery.h"

// The debug text of the first rule that the device passes ("Found keyboard at"),
// or null when it passes none.
const char *classifyDevice(const VDeviceCapabilities &caps, VDeviceDiscovery::VDeviceTypes types);
