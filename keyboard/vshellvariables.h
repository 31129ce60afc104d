#pragma once
// The variables of a file written as shell assignments, the way
// /etc/vconsole.conf and /etc/default/keyboard are: NAME=VALUE, one or more a
// line (an "export " in front is allowed), with the shell's quoting ('...'
// literal; "..." with \\ \" \$ \` and a backslash-newline; a backslash outside
// quotes takes the next character), comments from a '#' that begins a word,
// and blank lines. A value may span lines inside quotes.
//
// The files are read, never run: anything that would make the shell do more
// than assign (a command, a $ expansion, `...`, an unterminated quote) makes
// the whole text unreadable, so that no half-understood file decides a layout.

#include <map>
#include <optional>
#include <string>
#include <string_view>

using VShellVariables = std::map<std::string, std::string, std::less<>>;

// The variables that text assigns, a later assignment replacing an earlier
// one; none when text is not plain assignments, with the reason and the line
// number (from 1) in *problem when given.
std::optional<VShellVariables> parseShellVariables(std::string_view text, std::string *problem = nullptr);
