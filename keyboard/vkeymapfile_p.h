#pragma once
// The groups' header of a version 2 keymap file, between its first 16 bytes
// and its records (vkeymapfileformat.h), for the reader and the writer.

#include <cstdint>
#include <vector>

#include "vkeymapfile.h"
#include "vkeymapfileformat.h"

class VDataStream;

namespace VKeymapFileGroups {
// The groups of a header that readFileHeader() took and found right, into contents.
void take(const VKeymapFileFormat::GroupsHeader &header, VKeymapFileContents &contents);
// Writes the groups' header of groups that groupsProblem() finds nothing wrong with.
void write(VDataStream &stream, const std::vector<VKeymapFileGroup> &groups, int32_t groupLed);
} // namespace VKeymapFileGroups
