#pragma once
// The keymap file at the front of a fuzzer's input: as long as its header
// says (16 bytes, for version 2 the groups' header after them, 12 per keymap
// record, 6 per compose record), or the whole input when that is shorter.

#include <cstddef>
#include <cstdint>

#include "vkeymapfileformat.h"

inline size_t keymapFileSize(const uint8_t *data, size_t size)
{
    using namespace VKeymapFileFormat;
    if (size < size_t(HeaderBytes))
        return size;
    const auto bigEndian32 = [](const uint8_t *p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    uint64_t header = uint64_t(HeaderBytes);
    if (bigEndian32(data + 4) == GroupsVersion) {
        // The groups' header: its fixed part, then each group's count, name length and name.
        if (size < size_t(HeaderBytes + GroupsFixedBytes))
            return size;
        const uint32_t groups = bigEndian32(data + HeaderBytes);
        header += uint64_t(GroupsFixedBytes);
        for (uint32_t g = 0; g < groups && g < uint32_t(VKeymap::MaxGroups); ++g) {
            if (header + uint64_t(GroupFixedBytes) > size)
                return size;
            header += uint64_t(GroupFixedBytes) + data[header + GroupFixedBytes - 1];
        }
    }
    const uint64_t announced = header + uint64_t(KeymapRecordBytes) * bigEndian32(data + 8)
                             + uint64_t(ComposeRecordBytes) * bigEndian32(data + 12);
    return announced < size ? size_t(announced) : size;
}
