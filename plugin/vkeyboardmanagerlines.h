#pragma once
// VKeyboardManagerLines: the lines the keyboard manager writes as keyboards
// come and go. keyview reads them back to tell which keyboards changed, so
// it includes this header (and links nothing of the plugin).

#include <string_view>

namespace VKeyboardManagerLines {

// Debug lines of vesk.nyx.input, each followed by the path as a text item.
inline constexpr std::string_view Adding = "Adding keyboard at";
inline constexpr std::string_view Removing = "Removing keyboard at";

// The warning of an attach that failed: a printf format, the path for its %s.
inline constexpr char AttachFailedFormat[] = "Failed to open keyboard device %s";
static_assert(std::string_view(AttachFailedFormat).ends_with("%s"), "the path ends the warning");
// The warning's text before the path.
inline constexpr std::string_view AttachFailed(AttachFailedFormat, sizeof AttachFailedFormat - sizeof "%s");

} // namespace VKeyboardManagerLines
