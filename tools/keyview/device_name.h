#pragma once
// The name an event device gives itself (EVIOCGNAME), asked the same way
// wherever keyview shows one.

#include <optional>
#include <string>

// None when the device does not answer.
std::optional<std::string> eventDeviceName(int fd);
