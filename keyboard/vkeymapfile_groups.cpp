// The groups' header of a version 2 keymap file: read, checked and written.

#include <linux/input-event-codes.h>

#include <algorithm>

#include "vdatastream.h"
#include "vkeymapfile_p.h"
#include "vkeymapfileformat.h"

using namespace VKeymapFileFormat;

namespace {

bool isGroupLed(int64_t led)
{
    return led == -1 || led == LED_NUML || led == LED_CAPSL || led == LED_SCROLLL;
}

bool isGroupName(const std::string &name)
{
    return !name.empty() && name.size() <= MaxGroupNameBytes
        && std::all_of(name.begin(), name.end(), [](char c) { return isGroupNameCharacter(c); });
}

} // namespace

std::optional<std::string> groupsProblem(const std::vector<VKeymapFileGroup> &groups, uint32_t keymapCount,
                                         int32_t groupLed)
{
    if (groups.empty() || groups.size() > size_t(VKeymap::MaxGroups))
        return std::to_string(groups.size()) + " groups, where a keymap holds 1 to "
             + std::to_string(VKeymap::MaxGroups);
    if (!isGroupLed(groupLed))
        return std::to_string(groupLed) + " is no LED a group can light (Num Lock 0, Caps Lock 1, Scroll Lock 2)";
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

bool read(VDataStream &stream, Header &header)
{
    stream >> header.groupCount >> header.led;
    if (stream.status() != VDataStream::Ok || header.groupCount == 0
        || header.groupCount > uint32_t(VKeymap::MaxGroups))
        return false;
    header.bytes = GroupsFixedBytes;
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        Header::Group &group = header.groups[g];
        stream >> group.count >> group.nameLength;
        if (group.nameLength > MaxGroupNameBytes)
            return false;
        for (uint8_t i = 0; i < group.nameLength; ++i) {
            uint8_t c = 0;
            stream >> c;
            group.name[i] = char(c);
        }
        header.bytes += GroupFixedBytes + group.nameLength;
    }
    return stream.status() == VDataStream::Ok;
}

std::optional<std::string> take(const Header &header, uint32_t keymapCount, VKeymapFileContents &contents)
{
    std::vector<VKeymapFileGroup> groups;
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        const Header::Group &group = header.groups[g];
        groups.push_back({std::string(group.name.data(), group.nameLength), group.count});
    }
    const int32_t led = header.led == NoGroupLed ? -1 : int32_t(std::min<uint32_t>(header.led, 0x7fffffff));
    if (std::optional<std::string> problem = groupsProblem(groups, keymapCount, led))
        return problem;
    contents.groups = std::move(groups);
    contents.groupLed = led;
    return std::nullopt;
}

void write(VDataStream &stream, const std::vector<VKeymapFileGroup> &groups, int32_t groupLed)
{
    stream << uint32_t(groups.size()) << (groupLed < 0 ? NoGroupLed : uint32_t(groupLed));
    for (const VKeymapFileGroup &group : groups) {
        stream << group.count << uint8_t(group.name.size());
        for (const char c : group.name)
            stream << uint8_t(c);
    }
}

} // namespace VKeymapFileGroups
