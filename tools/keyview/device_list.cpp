#include "device_list.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "device_hints.h"
#include "event_node.h"
#include "json_text.h"
#include "vdir.h"

namespace {

constexpr std::string_view InputDirectory = "/dev/input";
constexpr std::string_view NodePrefix = "event";

// event2 before event10.
unsigned nodeNumber(std::string_view name)
{
    // from_chars leaves the number alone when it finds no digits, so a bare "event" counts as 0,
    // while "event12" gives 12.
    unsigned number = 0;
    const std::string_view digits = name.substr(NodePrefix.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

std::vector<std::string> eventNodes()
{
    VDir directory{VString(InputDirectory)};
    directory.setFilter(VDir::System);
    std::vector<std::string> names;
    for (const VString &entry : directory.entryList())
        if (std::string name = entry.toLocal8Bit(); name.starts_with(NodePrefix))
            names.push_back(std::move(name));
    // Sorting comes before the directory is put in front, because nodeNumber cuts the prefix off
    // the start of a bare name.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string &a, const std::string &b) { return nodeNumber(a) < nodeNumber(b); });
    for (std::string &name : names)
        name = std::string(InputDirectory) + "/" + name;
    return names;
}

std::string joined(const std::vector<std::string> &words, const std::string &none)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text.empty() ? none : text;
}

std::string plainBlock(const EventNodeReport &report)
{
    const std::string unknown = "(unknown)";
    std::string repeat = unknown;
    if (report.autoRepeat)
        repeat = *report.autoRepeat ? "yes" : "no";
    if (report.repeat)
        repeat += ", delay " + std::to_string((*report.repeat)[0]) + " ms, period "
            + std::to_string((*report.repeat)[1]) + " ms";
    return "Device:    " + report.name.value_or(unknown) + "\n"
        + "Node:      " + report.node + "\n"
        + "Keyboard:  " + (report.keyboard ? "yes" : "no: " + report.notKeyboardBecause)
        + (report.ledsNotSetBecause.empty() ? "" : ", without setting its LEDs: " + report.ledsNotSetBecause) + "\n"
        + "LEDs:      " + (report.leds ? joined(*report.leds, "none") : unknown) + "\n"
        + "Repeat:    " + repeat + "\n";
}

std::string jsonText(const std::string &text)
{
    return jsonString(VString::fromLocal8Bit(text));
}

std::string jsonLine(const EventNodeReport &report)
{
    const std::string null = "null";
    std::string leds = null;
    if (report.leds) {
        leds = "[";
        for (const std::string &led : *report.leds)
            leds += (leds.size() > 1 ? "," : "") + jsonText(led);
        leds += "]";
    }
    const auto repeatValue = [&](size_t i) { return report.repeat ? std::to_string((*report.repeat)[i]) : null; };
    return "{\"node\":" + jsonText(report.node)
        + ",\"name\":" + (report.name ? jsonText(*report.name) : null)
        + ",\"keyboard\":" + (report.keyboard ? "true" : "false")
        + ",\"reason\":" + (!report.keyboard ? jsonText(report.notKeyboardBecause)
                            : report.ledsNotSetBecause.empty() ? null : jsonText(report.ledsNotSetBecause))
        + ",\"leds\":" + leds
        + ",\"repeat\":" + (report.autoRepeat ? (*report.autoRepeat ? "true" : "false") : null)
        + ",\"repeatDelay\":" + repeatValue(0)
        + ",\"repeatPeriod\":" + repeatValue(1) + "}\n";
}

} // namespace

bool listEventNodes(bool json, std::FILE *out)
{
    const std::vector<std::string> nodes = eventNodes();
    if (nodes.empty()) {
        std::cerr << "keyview: there is no event device node (" << InputDirectory << "/event*)\n";
        return false;
    }
    bool permissionDenied = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const EventNodeReport report = probeEventNode(nodes[i]);
        permissionDenied = permissionDenied || isPermissionError(report.openError);
        // A blank line parts the text blocks and none comes before the first; JSON lines carry
        // their own line end.
        const std::string text = json ? jsonLine(report) : (i > 0 ? "\n" : "") + plainBlock(report);
        std::fputs(text.c_str(), out);
    }
    // The list is flushed before the hint goes to standard error, so the two keep their order on a
    // shared terminal.
    std::fflush(out);
    if (permissionDenied)
        explainDeviceAccess();
    // The result is true even if no node could be opened, as the list was still written.
    return true;
}
