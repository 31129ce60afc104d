#pragma once
// The capability bitmaps an evdev node reports, and the query that reads them.
//
// Each bitmap holds bit n as bit n % 64 of its 64-bit word n / 64, the layout
// the kernel fills on a 64-bit host (on x86_64: byte n / 8, bit n % 8). The
// sizes cover the codes the classification looks at, not the whole code range.

#include <array>
#include <cstddef>
#include <cstdint>

struct VDeviceCapabilities {
    enum Bitmap { Absolute, Key, Relative };

    std::array<uint64_t, 2> absolute{};  // 16 bytes: ABS_* axes
    std::array<uint64_t, 13> key{};      // 104 bytes: KEY_* and BTN_* codes
    std::array<uint64_t, 1> relative{};  // 8 bytes: REL_* axes

    bool has(Bitmap bitmap, unsigned code) const;

    // Queries the absolute, key and relative bitmaps of the open node fd, in
    // that order. A query that fails leaves its bitmap empty, so a node that is
    // not an event device has no capabilities.
    static VDeviceCapabilities query(int fd);
};
