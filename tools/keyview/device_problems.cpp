#include "device_problems.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "log_text.h"
#include "vkeyboardhandlerlines.h"

namespace {

// Warnings that say a device node could not be opened.
constexpr std::string_view OpenFailures[] = {
    "Failed to open keyboard device",
    "Cannot open keyboard input device",
    "Device discovery cannot open device",
};

// A warning that names a path between a fixed beginning and end.
struct PathWarning {
    std::string_view before;
    std::string_view after;
};

// The discovery's warning quotes the path as the log stream quotes text.
constexpr PathWarning DiscoveryFailure = {"Device discovery cannot open device \"", "\""};

// The path of a keyboard opened for reading alone, from the handler's warning.
std::optional<std::string> readOnlyNode(std::string_view message)
{
    using VKeyboardHandlerLines::ReadOnlyEnd, VKeyboardHandlerLines::ReadOnlyStart;
    if (!message.starts_with(ReadOnlyStart) || !message.ends_with(ReadOnlyEnd))
        return std::nullopt;
    message.remove_prefix(ReadOnlyStart.size());
    const size_t end = message.rfind("': ");
    return end == std::string_view::npos ? std::nullopt : std::optional<std::string>(message.substr(0, end));
}

constexpr PathWarning KeymapFailures[] = {
    {"Could not open keymap file '", "'"},
    {"Could not open keymap file '", "' (Is a directory)"},
    {"Could not open keymap file '", "' (Not a regular file)"},
    {"'", "' is not a valid .vmap keymap file"},
    {"Keymap file '", "' can not be loaded."},
    {"Keymap file '", "' can not be loaded: it announces more than 65536 keymap or 65536 compose records."},
};

std::optional<std::string> pathIn(std::string_view message, const PathWarning &warning)
{
    // textBetween gives a view, so the path is copied to outlive the message.
    const std::optional<std::string_view> path = textBetween(message, warning.before, warning.after);
    return path ? std::optional<std::string>(*path) : std::nullopt;
}

// Repeated warnings about one path leave a single entry, and the paths keep the order in which
// they first appeared.
void addOnce(std::vector<std::string> &paths, std::string path)
{
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(std::move(path));
}

} // namespace

DeviceProblems::DeviceProblems(PluginLog &log) : m_log(log)
{
    m_log.addReader(this);
}

DeviceProblems::~DeviceProblems()
{
    m_log.removeReader(this);
}

void DeviceProblems::read(VMsgType type, const char *, const std::string &message)
{
    if (type == VMsgType::Warning) {
        // Read without its LEDs: no open failed, and the cause is its mode, not a group to join.
        if (std::optional<std::string> node = readOnlyNode(message)) {
            addOnce(m_readOnlyNodes, std::move(*node));
            return;
        }
        for (const std::string_view failure : OpenFailures)
            if (message.find(failure) != std::string::npos) {
                m_openFailed = true;
                if (message.find(std::strerror(ENOTTY)) != std::string::npos)
                    m_notEventDevice = true;
            }
        if (message.find(std::strerror(EACCES)) != std::string::npos
            || message.find(std::strerror(EPERM)) != std::string::npos)
            m_permissionDenied = true;
        if (message.find(std::strerror(ENOENT)) != std::string::npos)
            m_missingNode = true;
        if (std::optional<std::string> node = pathIn(message, DiscoveryFailure))
            addOnce(m_undiscoveredNodes, unquoted(*node));
        for (const PathWarning &warning : KeymapFailures)
            if (std::optional<std::string> file = pathIn(message, warning)) {
                addOnce(m_failedKeymaps, std::move(*file));
                break;
            }
    }
}
