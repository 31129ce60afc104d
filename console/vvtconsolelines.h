#pragma once
// VVtConsoleLines: the lines a VT console writes as its VT is switched away
// from and back to. keyview reads them back to show the switches, so it
// includes this header (and links nothing of the plugin).

#include <string_view>

namespace VVtConsoleLines {

// Debug lines of vesk.nyx.input, each followed by the VT's number as an integer item.
inline constexpr std::string_view Released = "Released VT";
inline constexpr std::string_view Acquired = "Acquired VT";

} // namespace VVtConsoleLines
