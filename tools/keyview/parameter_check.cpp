/*
 * Checks an evdevkeyboard parameter string against the plugin's own table of elements and tells
 * what the string asks for. forEachElement splits it at the colons; checkElement words the warning
 * for a single element, while elementsOf gathers what the string holds as a whole. The environment
 * may replace what -plugin gave, so callers pass the request through effectivePluginParameters
 * first and check the result.
 */
#include "parameter_check.h"

#include "vkeyboardparameters.h"
#include "vstring.h"

namespace {

using VKeyboardParameters::Element;
using VKeyboardParameters::Value;

constexpr std::string_view HotplugName = VKeyboardParameters::element(VKeyboardParameters::Id::Hotplug).name;

std::string knownElementsText()
{
    std::string text;
    for (const Element &row : VKeyboardParameters::Elements)
        text += std::string(row.shown) + ", ";
    return text + "and device paths (" + std::string(VKeyboardParameters::DevicePathPrefix) + "...)";
}

// Returns an empty string when there is nothing to warn about.
std::string checkElement(std::string_view element)
{
    const std::string quoted = "'" + std::string(element) + "'";
    if (const Element *row = VKeyboardParameters::elementOf(element)) {
        const std::string_view value = element.substr(row->name.size());
        // Set only for rows that take an integer; the test further down ignores it for the others.
        bool whole = false;
        // The plugin's own reading of a number, so that both agree on what parses.
        if (row->value == Value::Integer)
            (void)VString::fromLocal8Bit(value).toInt(&whole);
        // What follows the name in the shown text is the list of choices, so the message quotes it
        // from the table.
        if (row->value == Value::Choice && !VKeyboardParameters::isChoiceOf(*row, value))
            return "option " + quoted + ": '" + std::string(value) + "' is none of " +
                   std::string(row->shown.substr(row->name.size())) + ", so the plugin passes it over";
        if (row->value != Value::Integer || whole)
            return {};
        return "option " + quoted + ": '" + std::string(value) + "' is not a whole number, so the plugin reads 0";
    }
    // Empty elements, as in "hotplug::vt", pass without a warning.
    if (element.empty() || VKeyboardParameters::isDevicePath(element))
        return {};
    // Paths with the right prefix have returned above, so a slash here means a path elsewhere or a
    // relative one.
    if (element.find('/') != std::string_view::npos)
        return quoted + " is not opened as a device: the plugin takes only paths that begin with "
            + std::string(VKeyboardParameters::DevicePathPrefix);
    return "unknown option " + quoted + "; options are " + knownElementsText();
}

// Calls visit with each element of parameters, in order, empty ones included.
template <class Visit>
void forEachElement(std::string_view parameters, Visit visit)
{
    // Runs at least once: an empty string gives one empty element, and "vt:" gives "vt" and an
    // empty one.
    for (;;) {
        const size_t colon = parameters.find(':');
        visit(parameters.substr(0, colon));
        if (colon == std::string_view::npos)
            return;
        parameters.remove_prefix(colon + 1);
    }
}

struct Elements {
    bool hotplug = false;
    bool devicePath = false;
    bool vt = false;
};

Elements elementsOf(std::string_view parameters)
{
    using VKeyboardParameters::Id;
    Elements found;
    // Each finding is kept once made, so neither order nor repetition matters. row is null for an
    // element outside the table, such as a device path.
    forEachElement(parameters, [&](std::string_view element) {
        const Element *row = VKeyboardParameters::elementOf(element);
        found.hotplug = found.hotplug || (row && row->id == Id::Hotplug);
        found.devicePath = found.devicePath || VKeyboardParameters::isDevicePath(element);
        found.vt = found.vt || (row && (row->id == Id::Vt || row->id == Id::VtPath));
    });
    return found;
}

} // namespace

std::string effectivePluginParameters(const std::string &fromPluginRequest)
{
    return VKeyboardParameters::replacingParameters().value_or(fromPluginRequest);
}

std::string replacedParametersNote(const std::string &fromPluginRequest)
{
    const std::optional<std::string> replacing = VKeyboardParameters::replacingParameters();
    // Nothing is replaced in effect when both strings are the same, so no note is due.
    if (!replacing || *replacing == fromPluginRequest)
        return {};
    const std::string variable = VKeyboardParameters::ParametersVariable;
    if (fromPluginRequest.empty())
        return variable + " gives the plugin its parameters: '" + *replacing + "'";
    return variable + " replaces the parameters of -plugin: the plugin reads '" + *replacing + "', not '" +
           fromPluginRequest + "'";
}

std::vector<std::string> checkPluginParameters(std::string_view parameters)
{
    std::vector<std::string> warnings;
    forEachElement(parameters, [&](std::string_view element) {
        if (std::string warning = checkElement(element); !warning.empty())
            warnings.push_back(std::move(warning));
    });
    // This conflict lies between elements, so it shows only when the whole string is looked at.
    const Elements found = elementsOf(parameters);
    if (found.hotplug && found.devicePath)
        warnings.push_back("'" + std::string(HotplugName) +
                           "' has no effect beside device paths: the plugin attaches the devices named");
    return warnings;
}

bool asksForHotplug(std::string_view parameters)
{
    const Elements found = elementsOf(parameters);
    // A device path cancels hotplug, so main then ends when no keyboard is attached instead of
    // waiting for one.
    return found.hotplug && !found.devicePath;
}

bool asksForVt(std::string_view parameters)
{
    return elementsOf(parameters).vt;
}

bool isEvdevKeyboardKey(std::string_view key)
{
    // Case does not count, so the parser's default "evdevkeyboard" matches as well.
    return VString::fromLocal8Bit(key).equalsIgnoreCase(VString("EvdevKeyboard"));
}
