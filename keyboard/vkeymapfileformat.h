#pragma once
// The layout of a ".vmap" keymap file, shared by its reader and writer and by
// the tools that look at a file's header themselves: a 16-byte big-endian
// header ("VMAP", version, keymap count, compose count), then 12-byte keymap
// records, then 6-byte compose records, packed.

#include <cstdint>

namespace VKeymapFileFormat {
constexpr uint32_t Magic = 0x564d4150;  // "VMAP"
constexpr uint32_t Version = 1;
constexpr int64_t HeaderBytes = 16;
constexpr int64_t KeymapRecordBytes = 12;
constexpr int64_t ComposeRecordBytes = 6;
} // namespace VKeymapFileFormat
