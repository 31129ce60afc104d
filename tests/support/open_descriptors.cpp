/*
 * Asks the kernel about this process's own descriptors: how many refer to a file, what one points
 * to and whether one is open.
 */
#include "open_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int descriptorsOpenOn(const std::string &path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return 0;
    int count = 0;
    // Throws when /proc cannot be listed: a count of 0 must not come from that.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat open {};
        const int fd = std::atoi(entry.path().filename().c_str());
        // Device and inode identify the file, so descriptors opened through another name or hard
        // link count too. Entries whose fstat fails are skipped.
        count += ::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino;
    }
    return count;
}

std::string descriptorTarget(int fd)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}
