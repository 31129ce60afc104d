#pragma once
// VtSwitches: the plugin's VT switched away from and back to (the parameter
// element "vt"), learned from the VT console's own lines as it writes them
// (VVtConsoleLines), and told in the order of the framework's events.
//
// The console writes "Released VT N" once the keyboards have posted the
// releases of the keys they held, and "Acquired VT N" before they post
// anything again; both are debug lines of vesk.nyx.input. The framework
// hands what was posted over after the dispatch, so what is queued at such a
// line is handed over first: the releases come before the switch away.

#include <functional>
#include <string>

#include "plugin_log.h"

class VtSwitches : private PluginLogReader {
public:
    // shown(active, number) for each switch: false when VT number was left, true when it is back.
    VtSwitches(PluginLog &log, std::function<void(bool active, int number)> shown);
    ~VtSwitches() override;
    VtSwitches(const VtSwitches &) = delete;
    VtSwitches &operator=(const VtSwitches &) = delete;

private:
    void read(VMsgType type, const char *category, const std::string &message) override;

    PluginLog &m_log;
    std::function<void(bool, int)> m_shown;
};
