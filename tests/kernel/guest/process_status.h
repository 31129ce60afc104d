#pragma once
// What the kernel tells of a process's resources: its open descriptors and
// the sizes of /proc/<pid>/status, for cases that look for leaks.

#include <sys/types.h>

#include <optional>
#include <string_view>

// Entries of /proc/<pid>/fd; nothing when they cannot be listed.
std::optional<int> openDescriptorCount(pid_t pid);
// A size of /proc/<pid>/status in kB ("VmRSS", "VmData"); nothing when absent.
std::optional<long> statusKilobytes(pid_t pid, std::string_view field);
// The state letter of /proc/<pid>/stat ('R', 'S', 'T' for stopped ...); nothing when it cannot be read.
std::optional<char> processState(pid_t pid);
