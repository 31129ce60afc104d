/*
 * Reads a process's resources and state from its /proc directory. Each call opens the files anew,
 * so an answer is a snapshot, and a process that has already gone gives nullopt.
 */
#include "process_status.h"

#include <dirent.h>

#include <fstream>
#include <string>

std::optional<int> openDescriptorCount(pid_t pid)
{
    DIR *listing = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!listing)
        return std::nullopt;
    int count = 0;
    // Leaves out "." and ".."; the real entries are named by descriptor number.
    while (dirent *entry = readdir(listing))
        count += entry->d_name[0] != '.';
    closedir(listing);
    return count;
}

std::optional<long> statusKilobytes(pid_t pid, std::string_view field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The colon makes the whole field name match, not just a prefix. stol skips the blanks and
        // stops before the unit, so "VmRSS:  1234 kB" gives 1234.
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

std::optional<char> processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The name in parentheses may hold spaces; the state follows its last ')'.
    const size_t close = line.rfind(')');
    // In "7 (a b) S 1" the last ')' is at 6 and the state at 8.
    if (close == std::string::npos || close + 2 >= line.size())
        return std::nullopt;
    return line[close + 2];
}
