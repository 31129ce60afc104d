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
// The most records of each table a file may hold, far above any real keymap
// (a full layout has hundreds of keymap records, and its dead keys some
// thousand compose records): a file that announces more is refused, so that
// no file, however large or sparse, makes a reader allocate, read and index
// more than a few megabytes.
constexpr uint32_t MaxKeymapRecords = 65536;
constexpr uint32_t MaxComposeRecords = 65536;
} // namespace VKeymapFileFormat
