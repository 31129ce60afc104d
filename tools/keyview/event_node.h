#pragma once
// What keyview learns of one event device node by asking it as the plugin
// would: whether the plugin would take it as a keyboard (it opens, for reading
// and writing or else for reading alone, without LEDs; is a character device
// that answers evdev queries; has a Q key)
// and, if not, why; its name and its LED and auto-repeat capabilities.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct EventNodeReport {
    std::string node;                      // "/dev/input/event0"
    std::optional<std::string> name;       // EVIOCGNAME; none when it could not be asked
    bool keyboard = false;
    std::string notKeyboardBecause;  // "no Q key", "cannot be opened: Permission denied" ...; empty for a keyboard
    // For a keyboard that opens for reading alone, why its LEDs are not set
    // ("cannot be opened for writing: Permission denied"); else empty.
    std::string ledsNotSetBecause;
    int openError = 0;                     // errno of the read-write open, 0 when it opened
    std::optional<std::vector<std::string>> leds;  // names of its LEDs ("num", "caps" ...)
    std::optional<bool> autoRepeat;        // EV_REP
    std::optional<std::array<int, 2>> repeat;      // EVIOCGREP: delay and period in ms
};

EventNodeReport probeEventNode(const std::string &node);

// Whether a failed open is one that membership of the device's group would cure.
bool isPermissionError(int error);
