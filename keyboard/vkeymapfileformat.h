#pragma once
// The layout of a ".vmap" keymap file, shared by its reader and writer and by
// the tools that look at a file's header themselves: a 16-byte big-endian
// header ("VMAP", version, keymap count, compose count), then 12-byte keymap
// records, then 6-byte compose records, packed.
//
// Version 2 holds layout groups: between the 16-byte header and the records
// come the groups' header, GroupsFixedBytes (the group count, 1 to
// VKeymap::MaxGroups, and the group LED: an LED number, or NoGroupLed) and
// for each group its record count (32 bits, at least 1; the counts add up to
// the keymap count), its name's length (8 bits, 1 to MaxGroupNameBytes) and
// the name (letters, digits and "-_.+"). The keymap records are those of
// the first group, then those of the second and so on.

#include <cstddef>
#include <cstdint>

namespace VKeymapFileFormat {
constexpr uint32_t Magic = 0x564d4150;  // "VMAP"
constexpr uint32_t Version = 1;
constexpr uint32_t GroupsVersion = 2;
constexpr int64_t HeaderBytes = 16;
constexpr int64_t KeymapRecordBytes = 12;
constexpr int64_t ComposeRecordBytes = 6;

constexpr int64_t GroupsFixedBytes = 8;
constexpr int64_t GroupFixedBytes = 5;  // the record count and the name's length
constexpr uint32_t NoGroupLed = 0xffffffff;
constexpr size_t MaxGroupNameBytes = 32;

constexpr bool isGroupNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '+';
}
} // namespace VKeymapFileFormat
