#pragma once
// The command line of keyview.

#include <optional>
#include <string>
#include <vector>

struct KeyviewOptions {
    // One "key[:parameters]" per -plugin; the EvdevKeyboard plugin without
    // parameters (so it discovers the keyboards) when none is given.
    std::vector<std::string> plugins;
    bool json = false;
    bool debug = false;
    bool listDevices = false;              // list the event device nodes instead of watching
    std::optional<std::string> restoreVt;  // give this VT back instead of watching
    std::optional<int> exitAfterMs;        // end after this much silence
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    KeyviewOptions options;
    std::string error;  // not empty: the command line is wrong
};

ParsedOptions parseKeyviewOptions(int argc, char **argv);

// The text of --help, its list of the plugin's parameters from the plugin's grammar.
std::string keyviewUsage();
// The line of --version, which --help starts with too.
extern const char *const KeyviewVersion;

// A -plugin value split at its first ':'.
struct PluginRequest {
    std::string key;
    std::string parameters;
};
PluginRequest splitPluginRequest(const std::string &value);
