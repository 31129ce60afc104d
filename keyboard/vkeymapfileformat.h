#pragma once
// The layout of a ".vmap" keymap file, shared by its reader and writer and by
// the tools that look at a file's header themselves (all through
// readFileHeader(), the one reading of the header): a 16-byte big-endian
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

#include <linux/input-event-codes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vfile.h"
#include "vkeymap.h"

namespace VKeymapFileFormat {
constexpr uint32_t Magic = 0x564d4150;  // "VMAP"
constexpr uint32_t Version = 1;
constexpr uint32_t GroupsVersion = 2;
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

constexpr int64_t GroupsFixedBytes = 8;
constexpr int64_t GroupFixedBytes = 5;  // the record count and the name's length
constexpr uint32_t NoGroupLed = 0xffffffff;
constexpr size_t MaxGroupNameBytes = 32;

constexpr bool isGroupNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '+';
}

constexpr bool isGroupName(std::string_view name)
{
    if (name.empty() || name.size() > MaxGroupNameBytes)
        return false;
    for (const char c : name)
        if (!isGroupNameCharacter(c))
            return false;
    return true;
}

// An LED a group can light, or -1 for none.
constexpr bool isGroupLed(int64_t led)
{
    return led == -1 || led == LED_NUML || led == LED_CAPSL || led == LED_SCROLLL;
}

// A groups' header as it lies in a file, read in place: nothing is allocated
// for a file until it is known to hold every record it announces.
struct GroupsHeader {
    struct Group {
        uint32_t count = 0;
        uint8_t nameLength = 0;
        std::array<char, MaxGroupNameBytes> name{};
        constexpr std::string_view nameView() const { return {name.data(), nameLength}; }
    };
    uint32_t groupCount = 0;
    uint32_t led = NoGroupLed;
    std::array<Group, VKeymap::MaxGroups> groups{};
    int64_t bytes = 0;  // how long it is in the file

    // The LED as a number, -1 for none (and a value no LED has for any other).
    constexpr int64_t ledNumber() const { return led == NoGroupLed ? -1 : int64_t(led); }
};

// Whether a groups' header holds groups for keymapCount records.
constexpr bool holdsGroups(const GroupsHeader &header, uint32_t keymapCount)
{
    if (!isGroupLed(header.ledNumber()))
        return false;
    uint64_t records = 0;
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        const GroupsHeader::Group &group = header.groups[g];
        if (group.count == 0 || !isGroupName(group.nameView()))
            return false;
        records += group.count;
    }
    return records == keymapCount;
}

constexpr uint32_t bigEndian32(const unsigned char *bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// The header of a keymap file as it lies in the file: its first 16 bytes and,
// in version 2, the groups' header.
struct FileHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t keymapCount = 0;
    uint32_t composeCount = 0;
    GroupsHeader groups;  // none (0 bytes) in version 1

    constexpr int64_t bytes() const { return HeaderBytes + groups.bytes; }
    // How long a file is that holds every record the header announces (both
    // counts at their largest still fit).
    constexpr int64_t announcedBytes() const
    {
        return bytes() + KeymapRecordBytes * keymapCount + ComposeRecordBytes * composeCount;
    }
    constexpr bool withinBound() const { return keymapCount <= MaxKeymapRecords && composeCount <= MaxComposeRecords; }
};

// Reads a keymap file's header from the start of file and judges it: false
// when the file ends in it (or a read fails: file.error() says why), or it
// has another magic or version, no keymap records, or (version 2) groups that
// a keymap of its records cannot have. It reads no byte past the header: one
// read for the first 16 bytes, and in version 2 one for the groups' fixed part
// with the first group's count and name length, then one for each name with
// the next group's count and name length.
inline bool readFileHeader(VFile &file, FileHeader &header)
{
    const auto read = [&file](unsigned char *data, size_t size) {
        return file.readFully(reinterpret_cast<char *>(data), int64_t(size)) == int64_t(size);
    };
    unsigned char first[HeaderBytes];
    if (!read(first, sizeof first))
        return false;
    header.magic = bigEndian32(first);
    header.version = bigEndian32(first + 4);
    header.keymapCount = bigEndian32(first + 8);
    header.composeCount = bigEndian32(first + 12);
    if (header.magic != Magic || (header.version != Version && header.version != GroupsVersion)
        || header.keymapCount == 0)
        return false;
    if (header.version == Version)
        return true;

    GroupsHeader &groups = header.groups;
    unsigned char fixed[GroupsFixedBytes + GroupFixedBytes];
    if (!read(fixed, sizeof fixed))
        return false;
    groups.groupCount = bigEndian32(fixed);
    groups.led = bigEndian32(fixed + 4);
    if (groups.groupCount == 0 || groups.groupCount > uint32_t(VKeymap::MaxGroups))
        return false;
    groups.bytes = GroupsFixedBytes;
    unsigned char piece[MaxGroupNameBytes + GroupFixedBytes];
    const unsigned char *groupFixed = fixed + GroupsFixedBytes;
    for (uint32_t g = 0; g < groups.groupCount; ++g) {
        GroupsHeader::Group &group = groups.groups[g];
        group.count = bigEndian32(groupFixed);
        group.nameLength = groupFixed[4];
        if (group.nameLength > MaxGroupNameBytes)
            return false;
        const bool last = g + 1 == groups.groupCount;
        if (!read(piece, group.nameLength + (last ? 0 : size_t(GroupFixedBytes))))
            return false;
        for (uint8_t i = 0; i < group.nameLength; ++i)
            group.name[i] = char(piece[i]);
        groupFixed = piece + group.nameLength;  // the next group's, read with this name
        groups.bytes += GroupFixedBytes + group.nameLength;
    }
    return holdsGroups(groups, header.keymapCount);
}
} // namespace VKeymapFileFormat
