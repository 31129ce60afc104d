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

} // namespace VKeyboardHandlerLines
