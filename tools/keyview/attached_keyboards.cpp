#include "attached_keyboards.h"

#include <dirent.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

constexpr const char *InputDirectory = "/dev/input";
constexpr std::string_view EventNodePrefix = "event";

// A file as stat() tells it apart.
using FileId = std::pair<dev_t, ino_t>;

// The event device nodes there are now, by file.
std::map<FileId, std::string> eventNodesByFile()
{
    std::map<FileId, std::string> nodes;
    DIR *listing = opendir(InputDirectory);
    if (!listing)
        return nodes;
    while (dirent *entry = readdir(listing)) {
        if (!std::string_view(entry->d_name).starts_with(EventNodePrefix))
            continue;
        const std::string node = std::string(InputDirectory) + "/" + entry->d_name;
        struct stat status;
        if (stat(node.c_str(), &status) == 0 && S_ISCHR(status.st_mode))
            nodes.emplace(FileId{status.st_dev, status.st_ino}, node);
    }
    closedir(listing);
    return nodes;
}

// The descriptors open on those nodes, by node. A descriptor is matched by the
// file it is open on, not by the path it was opened with: that path may name
// another file by now, or a link to the node.
std::map<std::string, int> eventNodeDescriptors()
{
    const std::map<FileId, std::string> nodes = eventNodesByFile();
    std::map<std::string, int> held;
    DIR *listing = opendir("/proc/self/fd");
    if (!listing)
        return held;
    while (dirent *entry = readdir(listing)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat status;
        if (end == entry->d_name || *end != '\0' || fd == dirfd(listing) || fstat(int(fd), &status) != 0
            || !S_ISCHR(status.st_mode))
            continue;
        if (const auto node = nodes.find(FileId{status.st_dev, status.st_ino}); node != nodes.end())
            held.emplace(node->second, int(fd));
    }
    closedir(listing);
    return held;
}

std::string deviceName(int fd)
{
    char name[256] = {};
    if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
        return {};
    return name;
}

} // namespace

std::vector<AttachedKeyboards::Change> AttachedKeyboards::update()
{
    const std::map<std::string, int> now = eventNodeDescriptors();
    std::vector<Change> changes;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (now.count(held->first)) {
            ++held;
            continue;
        }
        changes.push_back({false, held->first, held->second});
        held = m_held.erase(held);
    }
    for (const auto &[node, fd] : now) {
        if (m_held.count(node))
            continue;
        const std::string name = deviceName(fd);
        m_held.emplace(node, name);
        changes.push_back({true, node, name});
    }
    return changes;
}
