#pragma once
// Emulated input devices of every kind the discovery tells apart, as data,
// and small helpers for reading what a scan did (with the count of
// descriptors open on a node, from open_descriptors.h).

#include <linux/input.h>

#include <string>
#include <vector>

#include "emulated_devices.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "vstring.h"

namespace discovery_test {

inline EmulatedDeviceDescription device(std::vector<uint16_t> keys, std::vector<uint16_t> relAxes = {},
                                        std::vector<uint16_t> absAxes = {})
{
    EmulatedDeviceDescription description;
    description.keys = std::move(keys);
    description.relAxes = std::move(relAxes);
    description.absAxes = std::move(absAxes);
    return description;
}

inline EmulatedDeviceDescription keyboard() { return device({KEY_Q}); }
inline EmulatedDeviceDescription mouse() { return device({BTN_MOUSE, BTN_RIGHT}, {REL_X, REL_Y, REL_WHEEL}); }
inline EmulatedDeviceDescription keyboardWithMouse() { return device({KEY_Q, BTN_MOUSE}, {REL_X, REL_Y}); }
inline EmulatedDeviceDescription touchpad() { return device({BTN_TOOL_FINGER, BTN_LEFT}, {}, {ABS_X, ABS_Y}); }
inline EmulatedDeviceDescription touchscreen() { return device({BTN_TOUCH}, {}, {ABS_X, ABS_Y}); }
inline EmulatedDeviceDescription penTablet() { return device({BTN_TOOL_PEN}, {}, {ABS_X, ABS_Y}); }
inline EmulatedDeviceDescription stylusTablet() { return device({BTN_STYLUS}, {}, {ABS_X, ABS_Y}); }
inline EmulatedDeviceDescription penTabletWithTouch() { return device({BTN_TOOL_PEN, BTN_TOUCH}, {}, {ABS_X, ABS_Y}); }
inline EmulatedDeviceDescription multitouch() { return device({}, {}, {ABS_MT_POSITION_X, ABS_MT_POSITION_Y}); }
inline EmulatedDeviceDescription gamepad() { return device({}, {}, {ABS_RX}); }
inline EmulatedDeviceDescription joystick() { return device({BTN_TRIGGER}); }
inline EmulatedDeviceDescription notEvdev() { return EmulatedDeviceDescription::notEvdev(); }

// Turns on the debug lines of the discovery.
inline constexpr const char *inputDebugRules = "vesk.nyx.input.debug=true";

// The messages of the debug lines of "vesk.nyx.input".
inline std::vector<std::string> inputDebugMessages(const LogCapture &log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Line &line : log.debugLines())
        if (line.category == "vesk.nyx.input")
            messages.push_back(line.message);
    return messages;
}

// The scan result as UTF-8, for readable comparisons.
inline std::vector<std::string> utf8(const VStringList &list)
{
    std::vector<std::string> result;
    for (const VString &text : list)
        result.push_back(text.toUtf8());
    return result;
}

} // namespace discovery_test
