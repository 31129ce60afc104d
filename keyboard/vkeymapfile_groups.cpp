// The groups' header of a version 2 keymap file: taken, checked and written.

#include "vdatastream.h"
#include "vkeymapfile_p.h"
#include "vkeymapfileformat.h"

using namespace VKeymapFileFormat;

// Checks layout groups against the record total and LED, giving the first problem as text or
// nothing, and carries accepted groups from the fixed-size file header into the contents, or out
// to a stream. The carrying functions check nothing themselves, so this check when writing, or
// readFileHeader() when reading, has to come first.
std::optional<std::string> groupsProblem(const std::vector<VKeymapFileGroup> &groups, uint32_t keymapCount,
                                         int32_t groupLed)
{
    if (groups.empty() || groups.size() > size_t(VKeymap::MaxGroups))
        return std::to_string(groups.size()) + " groups, where a keymap holds 1 to "
             + std::to_string(VKeymap::MaxGroups);
    if (!isGroupLed(groupLed))
        return std::to_string(groupLed) + " is no LED a group can light (Num Lock 0, Caps Lock 1, Scroll Lock 2)";
    // Summed in 64 bits so that large counts cannot wrap into a match: 4294967295 and 2 would make
    // 1 in 32 bits.
    uint64_t records = 0;
    for (const VKeymapFileGroup &group : groups) {
        if (!isGroupName(group.name))
            return "the group name '" + group.name + "' is not 1 to " + std::to_string(MaxGroupNameBytes)
                 + " letters, digits and -_.+";
        if (group.count == 0)
            return "group " + group.name + " has no records";
        records += group.count;
    }
    if (records != keymapCount)
        return "the groups hold " + std::to_string(records) + " records, the keymap " + std::to_string(keymapCount);
    return std::nullopt;
}

namespace VKeymapFileGroups {

void take(const GroupsHeader &header, VKeymapFileContents &contents)
{
    contents.groups.clear();
    contents.groups.reserve(header.groupCount);
    for (uint32_t g = 0; g < header.groupCount; ++g)
        contents.groups.push_back({std::string(header.groups[g].nameView()), header.groups[g].count});
    // A checked header gives -1 to 2 here, so the narrowing loses nothing.
    contents.groupLed = int32_t(header.ledNumber());
}

void write(VDataStream &stream, const std::vector<VKeymapFileGroup> &groups, int32_t groupLed)
{
    stream << uint32_t(groups.size()) << (groupLed < 0 ? NoGroupLed : uint32_t(groupLed));
    for (const VKeymapFileGroup &group : groups) {
        // An accepted name has at most 32 characters, so its length fits one byte; the reader
        // finds the next group by it.
        stream << group.count << uint8_t(group.name.size());
        for (const char c : group.name)
            stream << uint8_t(c);
    }
}

} // namespace VKeymapFileGroups
