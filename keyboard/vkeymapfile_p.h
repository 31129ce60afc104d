#pragma once
// The groups' header of a version 2 keymap file, between its first 16 bytes
// and its records (vkeymapfileformat.h), for the reader and the writer.

#include <array>
#include <cstdint>
#include <vector>

#include "vkeymapfile.h"
#include "vkeymapfileformat.h"

class VDataStream;

namespace VKeymapFileGroups {

// A groups' header as read, in place: nothing is allocated for a file until
// it is known to hold every record it announces.
struct Header {
    struct Group {
        uint32_t count = 0;
        uint8_t nameLength = 0;
        std::array<char, VKeymapFileFormat::MaxGroupNameBytes> name{};
    };
    uint32_t groupCount = 0;
    uint32_t led = VKeymapFileFormat::NoGroupLed;
    std::array<Group, VKeymap::MaxGroups> groups{};
    int64_t bytes = 0;  // how long it is in the file
};

// Reads the groups' header; false when it is short or names more groups, or
// longer names, than a keymap holds.
bool read(VDataStream &stream, Header &header);
// The groups of a header that read() took, or why a keymap of keymapCount
// records cannot have them.
std::optional<std::string> take(const Header &header, uint32_t keymapCount, VKeymapFileContents &contents);
// Writes the groups' header of groups that groupsProblem() finds nothing wrong with.
void write(VDataStream &stream, const std::vector<VKeymapFileGroup> &groups, int32_t groupLed);
} // namespace VKeymapFileGroups
