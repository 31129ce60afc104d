#pragma once
// FuzzInputFile: the fuzzer's bytes as a file that readers taking a path can
// open. An anonymous in-memory file, reached again through /proc/self/fd, is
// rewritten for every input. Warnings are the expected outcome for most inputs
// and are dropped.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vlogging.h"
#include "vstring.h"

struct FuzzInputFile {
    FuzzInputFile()
    {
        fd = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd < 0)
            std::abort();
        path = VString::fromUtf8("/proc/self/fd/" + std::to_string(fd));
        vInstallMessageHandler([](VMsgType, const char *, const std::string &) {});
    }
    bool fill(const uint8_t *data, size_t size) const
    {
        if (ftruncate(fd, 0) != 0)
            return false;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    int fd = -1;
    VString path;
};
