/*
 * Splits a parameter string at its colons and judges each element against one table of options,
 * the device path prefix and the word hotplug. The table also feeds the text of the unknown-option
 * warning, so an option added there is recognised and listed together. checkPluginParameters turns
 * elements into warnings, while asksForHotplug only looks at which kinds of element occur. Both
 * judge the string they are given, so a caller that wants the environment's replacement to count
 * passes it through effectivePluginParameters first.
 */
#include "parameter_check.h"

#include <cstdlib>

#include "vstring.h"

namespace {

using Value = PluginOption::Value;

constexpr PluginOption PluginOptions[] = {
    {"keymap=", Value::Text, "keymap=FILE"},
    {"disable-zap", Value::None, "disable-zap"},
    {"enable-compose", Value::None, "enable-compose"},
    {"repeat-delay=", Value::Integer, "repeat-delay=MS"},
    {"repeat-rate=", Value::Integer, "repeat-rate=MS"},
    {"grab=", Value::Integer, "grab=N"},
};

// The plugin takes elements that begin with this as device paths.
constexpr std::string_view DevicePrefix = "/dev/";
// The manager's own element (it watches for keyboards plugged in and out when no device path is given).
constexpr std::string_view HotplugElement = "hotplug";

const PluginOption *optionOf(std::string_view element)
{
    for (const PluginOption &option : PluginOptions) {
        // A flag must be the whole element, so "disable-zapper" is unknown, while "grab=" is
        // matched by its beginning whatever value follows.
        const bool matches = option.value == Value::None ? element == option.name : element.starts_with(option.name);
        if (matches)
            return &option;
    }
    return nullptr;
}

std::string knownOptionsText()
{
    std::string text;
    for (const PluginOption &option : PluginOptions)
        text += std::string(option.shown) + ", ";
    return text + std::string(HotplugElement) + ", and device paths (" + std::string(DevicePrefix) + "...)";
}

std::string checkElement(std::string_view element)
{
    const std::string quoted = "'" + std::string(element) + "'";
    if (const PluginOption *option = optionOf(element)) {
        const std::string_view value = element.substr(option->name.size());
        bool whole = false;
        // The plugin's own reading of a number, so that both agree on what parses.
        if (option->value == Value::Integer)
            (void)VString::fromLocal8Bit(value).toInt(&whole);
        // Only an Integer value can be wrong here; for the other kinds whole stays false and is
        // not consulted.
        if (option->value != Value::Integer || whole)
            return {};
        return "option " + quoted + ": '" + std::string(value) + "' is not a whole number, so the plugin reads 0";
    }
    if (element.empty() || element == HotplugElement || element.starts_with(DevicePrefix))
        return {};
    // This test comes after the options and the device prefix, so the slashes in "keymap=/a/b" or
    // "/dev/input/event3" do not lead here.
    if (element.find('/') != std::string_view::npos)
        return quoted + " is not opened as a device: the plugin takes only paths that begin with "
            + std::string(DevicePrefix);
    return "unknown option " + quoted + "; options are " + knownOptionsText();
}

} // namespace

std::span<const PluginOption> pluginOptions()
{
    return PluginOptions;
}

std::string effectivePluginParameters(const std::string &fromPluginRequest)
{
    const char *replacement = std::getenv("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS");
    // A variable that is set but empty leaves the request's own parameters in force.
    if (replacement && *replacement)
        return replacement;
    return fromPluginRequest;
}

namespace {

// Calls visit with each element of parameters, in order, empty ones included.
template <class Visit>
void forEachElement(std::string_view parameters, Visit visit)
{
    for (;;) {
        const size_t colon = parameters.find(':');
        // Without a further colon the length is npos and substr gives all that is left. "a::b" is
        // visited as "a", "" and "b", and an empty string as one empty element.
        visit(parameters.substr(0, colon));
        if (colon == std::string_view::npos)
            return;
        parameters.remove_prefix(colon + 1);
    }
}

struct Elements {
    bool hotplug = false;
    bool devicePath = false;
};

Elements elementsOf(std::string_view parameters)
{
    Elements found;
    forEachElement(parameters, [&](std::string_view element) {
        found.hotplug = found.hotplug || element == HotplugElement;
        found.devicePath = found.devicePath || element.starts_with(DevicePrefix);
    });
    return found;
}

} // namespace

std::vector<std::string> checkPluginParameters(std::string_view parameters)
{
    std::vector<std::string> warnings;
    forEachElement(parameters, [&](std::string_view element) {
        if (std::string warning = checkElement(element); !warning.empty())
            warnings.push_back(std::move(warning));
    });
    // The clash concerns the string as a whole, so it is looked for in a second pass and its
    // warning follows those of the elements.
    const Elements found = elementsOf(parameters);
    if (found.hotplug && found.devicePath)
        warnings.push_back("'" + std::string(HotplugElement) +
                           "' has no effect beside device paths: the plugin attaches the devices named");
    return warnings;
}

bool asksForHotplug(std::string_view parameters)
{
    const Elements found = elementsOf(parameters);
    return found.hotplug && !found.devicePath;
}

bool isEvdevKeyboardKey(std::string_view key)
{
    return VString::fromLocal8Bit(key).equalsIgnoreCase(VString("EvdevKeyboard"));
}
