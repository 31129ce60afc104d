#pragma once
// PluginLog: the plugin's log lines, handed to keyview's readers as they are
// written.
//
// The framework hears from the plugin only what it posts (key events,
// modifiers, counts, quit requests); what it does besides (keyboards attached
// and detached, its VT switched away from and back to) keyview learns from
// the plugin's debug lines of vesk.nyx.input and from its warnings. While it
// lives it is the message handler, in front of the one it found: it turns the
// debug lines of vesk.nyx.input on, hands every line to its readers, and
// passes every line on, those debug lines only if the rules it was given
// show them. Make it before the plugin is loaded, and let it go after the
// plugin and after its readers.

#include <string>
#include <vector>

#include "vlogging.h"

class PluginLogReader {
public:
    virtual ~PluginLogReader() = default;
    virtual void read(VMsgType type, const char *category, const std::string &message) = 0;
};

class PluginLog {
public:
    // The category of the plugin's debug lines that readers look for.
    static constexpr const char *Category = "vesk.nyx.input";

    // rules: the logging rules to run with (as VESK_LOGGING_RULES holds
    // them); they are in force while this lives, and alone once it goes.
    explicit PluginLog(const std::string &rules);
    ~PluginLog();
    PluginLog(const PluginLog &) = delete;
    PluginLog &operator=(const PluginLog &) = delete;

    // Readers are told every line, in the order they were added.
    void addReader(PluginLogReader *reader);
    void removeReader(PluginLogReader *reader);

    // Whether a line is a debug line of Category.
    static bool isPluginDebugLine(VMsgType type, const char *category);

private:
    void receive(VMsgType type, const char *category, const std::string &message);

    const std::string m_rules;
    VMessageHandler m_previous;
    bool m_passPluginDebugLines = false;
    std::vector<PluginLogReader *> m_readers;
};
