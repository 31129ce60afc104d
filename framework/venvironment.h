#pragma once
// Access to the process environment.

#include <optional>
#include <string>

// The variable's bytes, or nothing when it is unset.
std::optional<std::string> vgetenv(const char *name);
