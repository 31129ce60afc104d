/*
 * Finds event nodes by walking /sys/class/input and pairing each eventN entry with its device's
 * name; the lookup by name searches a fresh listing on each call.
 */
#include "sysfs_nodes.h"

#include <dirent.h>

#include <cstring>
#include <fstream>

std::vector<EventNodeInfo> listEventNodes()
{
    std::vector<EventNodeInfo> nodes;
    DIR *listing = opendir("/sys/class/input");
    if (!listing)
        return nodes;
    while (dirent *entry = readdir(listing)) {
        // The directory also holds entries such as inputN and mice.
        if (std::strncmp(entry->d_name, "event", 5) != 0)
            continue;
        std::ifstream nameFile(std::string("/sys/class/input/") + entry->d_name + "/device/name");
        EventNodeInfo info{std::string("/dev/input/") + entry->d_name, {}};
        // If the name cannot be read, the node is still listed, with an empty name.
        std::getline(nameFile, info.name);
        nodes.push_back(info);
    }
    closedir(listing);
    return nodes;
}

std::string eventNodeNamed(std::string_view name)
{
    for (const auto &info : listEventNodes())
        if (info.name == name)
            return info.node;
    return {};
}
