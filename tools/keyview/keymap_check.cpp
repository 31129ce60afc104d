#include "keymap_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "vfd.h"
#include "vkeymapfileformat.h"

namespace {

using namespace VKeymapFileFormat;
constexpr size_t HeaderSize = HeaderBytes;
constexpr uint64_t KeymapRecordSize = KeymapRecordBytes;
constexpr uint64_t ComposeRecordSize = ComposeRecordBytes;

uint32_t bigEndian32(const unsigned char *bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Reads up to size bytes; the count read, or -1 with errno set.
ssize_t readUpTo(int fd, unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

std::string keymapFileProblem(const std::string &path)
{
    const VFd file = VFd::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!file.isValid())
        return std::strerror(errno);
    unsigned char header[HeaderSize];
    const ssize_t got = readUpTo(file.get(), header, sizeof header);
    if (got < 0)
        return std::strerror(errno);
    const std::string notAKeymap = "not a keymap file (make one with vmaptool)";
    if (size_t(got) < HeaderSize || bigEndian32(header) != Magic || bigEndian32(header + 4) != Version)
        return notAKeymap;
    const uint64_t keymapCount = bigEndian32(header + 8);
    const uint64_t composeCount = bigEndian32(header + 12);
    if (keymapCount == 0)
        return notAKeymap;

    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        return std::strerror(errno);
    // Whole records after the header: keymap records first, then compose records.
    const uint64_t rest = uint64_t(std::max<off_t>(status.st_size - off_t(HeaderSize), 0));
    const uint64_t keymapHeld = std::min(keymapCount, rest / KeymapRecordSize);
    const uint64_t composeHeld = keymapHeld < keymapCount
        ? 0
        : std::min(composeCount, (rest - keymapHeld * KeymapRecordSize) / ComposeRecordSize);
    if (keymapHeld + composeHeld < keymapCount + composeCount)
        return "truncated: header says " + std::to_string(keymapCount + composeCount) + " records, file holds "
            + std::to_string(keymapHeld + composeHeld);
    return {};
}
