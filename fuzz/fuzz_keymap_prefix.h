#pragma once
// The keymap file at the front of a fuzzer's input: as long as its header
// says (16 bytes, 12 per keymap record, 6 per compose record), or the whole
// input when that is shorter.

#include <cstddef>
#include <cstdint>

inline size_t keymapFileSize(const uint8_t *data, size_t size)
{
    constexpr size_t HeaderSize = 16;
    if (size < HeaderSize)
        return size;
    const auto bigEndian32 = [](const uint8_t *p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    const uint64_t announced = HeaderSize + 12 * uint64_t(bigEndian32(data + 8)) + 6 * uint64_t(bigEndian32(data + 12));
    return announced < size ? size_t(announced) : size;
}
