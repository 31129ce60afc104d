#pragma once
// The event nodes the kernel has, by device name, read from sysfs.

#include <string>
#include <string_view>
#include <vector>

struct EventNodeInfo {
    std::string node;  // "/dev/input/eventN"
    std::string name;  // the device's name, e.g. "AT Translated Set 2 keyboard"
};

std::vector<EventNodeInfo> listEventNodes();
// The node of the first device with this name; empty if there is none.
std::string eventNodeNamed(std::string_view name);
