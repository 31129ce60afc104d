#pragma once
// DeviceProblems: remembers, from the warnings in the plugin's log, what went
// wrong with the devices and keymap files, so that keyview can say why and
// what usually helps.

#include <string>
#include <vector>

#include "plugin_log.h"

class DeviceProblems : private PluginLogReader {
public:
    explicit DeviceProblems(PluginLog &log);
    ~DeviceProblems() override;
    DeviceProblems(const DeviceProblems &) = delete;
    DeviceProblems &operator=(const DeviceProblems &) = delete;

    bool deviceOpenFailed() const { return m_openFailed; }
    bool permissionDenied() const { return m_permissionDenied; }
    bool missingNode() const { return m_missingNode; }
    // A named node opened but answered no evdev query (a tty, /dev/null, a file).
    bool notEventDevice() const { return m_notEventDevice; }
    // Nodes the device discovery could not open (its warning gives no reason), in order, once each.
    const std::vector<std::string> &undiscoveredNodes() const { return m_undiscoveredNodes; }
    // Keymap files the plugin could not load, in order, once each.
    const std::vector<std::string> &failedKeymaps() const { return m_failedKeymaps; }
    // Nodes the plugin reads without setting their LEDs (it may not write them), in order, once each.
    const std::vector<std::string> &readOnlyNodes() const { return m_readOnlyNodes; }

private:
    void read(VMsgType type, const char *category, const std::string &message) override;

    PluginLog &m_log;
    bool m_openFailed = false;
    bool m_permissionDenied = false;
    bool m_missingNode = false;
    bool m_notEventDevice = false;
    std::vector<std::string> m_undiscoveredNodes;
    std::vector<std::string> m_failedKeymaps;
    std::vector<std::string> m_readOnlyNodes;
};
