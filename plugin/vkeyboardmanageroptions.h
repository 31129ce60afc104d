#pragma once
// VKeyboardManagerOptions: the keyboard manager's own elements of a parameter
// string, the rows of VKeyboardParameters::Elements that the manager reads;
// handlers pass them over. Device paths are taken out before (VDevicePaths).

#include <optional>

#include "vstring.h"

struct VKeyboardManagerOptions {
    bool hotplug = false;  // watch for keyboards plugged in and out, when no device path is named
    // The VT to take (VVtConsole): empty for the controlling terminal ("vt"),
    // else its path ("vt=/dev/tty2"); none without either element.
    std::optional<VString> vt;

    bool operator==(const VKeyboardManagerOptions &) const = default;
};

// Elements are taken in order, later ones overriding earlier ones; the flags can only be set.
VKeyboardManagerOptions parseKeyboardManagerOptions(const VString &specification);
