#pragma once
// keyview's look at a parameter string of the EvdevKeyboard plugin before the
// plugin is loaded, by the plugin's own grammar (VKeyboardParameters). The
// plugin passes over every element it does not know, as it must; a person who
// misspelt one would never learn why it had no effect, so keyview says so,
// and goes on.

#include <string>
#include <string_view>
#include <vector>

// The parameters the plugin will read: VESK_NYX_EVDEV_KEYBOARD_PARAMETERS
// when it is set and not empty (it replaces the string as a whole), else
// fromPluginRequest.
std::string effectivePluginParameters(const std::string &fromPluginRequest);

// When VESK_NYX_EVDEV_KEYBOARD_PARAMETERS replaces fromPluginRequest, the
// line (without the "keyview: " prefix) that says so and what the plugin
// reads instead; empty when the variable is not in force or holds the same.
std::string replacedParametersNote(const std::string &fromPluginRequest);

// A warning (without the "keyview: " prefix) for each element of parameters
// that the plugin would pass over or read otherwise than it looks: an unknown
// element, a value that is not a whole number, a path outside /dev/; then one
// for "hotplug" beside device paths, which makes it of no effect. Empty
// elements, device paths and the elements of the plugin's table are fine.
std::vector<std::string> checkPluginParameters(std::string_view parameters);

// Whether the plugin will watch for keyboards plugged in and out: parameters
// hold the element "hotplug" and no device path.
bool asksForHotplug(std::string_view parameters);

// Whether the plugin will take a VT: parameters hold "vt" or "vt=...".
bool asksForVt(std::string_view parameters);

// Whether a -plugin key names the EvdevKeyboard plugin (as the plugin compares it: ignoring case).
bool isEvdevKeyboardKey(std::string_view key);
