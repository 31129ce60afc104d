#pragma once
// Reading the plugin's log lines back: what lies between a fixed beginning
// and end of a line, and text as the log stream quoted it.

#include <optional>
#include <string>
#include <string_view>

// The part of message between before and after, when it begins and ends so.
std::optional<std::string_view> textBetween(std::string_view message, std::string_view before, std::string_view after);

// Undoes the log stream's quoting: a backslash escapes the character after it.
std::string unquoted(std::string_view quoted);
