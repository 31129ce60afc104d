#pragma once
// VKeyboardHandlerLines: the lines a keyboard handler writes that keyview
// reads back, so that it can show what the framework is not told (keyview
// includes this header and links nothing of the plugin).

#include <string_view>

namespace VKeyboardHandlerLines {

// A debug line of vesk.nyx.input, written when a keyboard's active layout
// group changes: this text, the group (counted from 0, the first layout) as
// a number and its name as a text item, e.g. `Layout group now 1 "ru"`.
inline constexpr std::string_view LayoutGroupNow = "Layout group now";

// The warning of a keyboard opened for reading alone: a printf format, the
// path and then the reason for its two %s.
inline constexpr char ReadOnlyFormat[] =
    "Cannot write to keyboard input device '%s': %s; reading it without setting its LEDs";
// The warning's text before the path, and after the reason.
inline constexpr std::string_view ReadOnlyStart = "Cannot write to keyboard input device '";
inline constexpr std::string_view ReadOnlyEnd = "; reading it without setting its LEDs";
static_assert(std::string_view(ReadOnlyFormat).starts_with(ReadOnlyStart), "the path follows the start");
static_assert(std::string_view(ReadOnlyFormat).ends_with(ReadOnlyEnd), "the end follows the reason");

} // namespace VKeyboardHandlerLines
