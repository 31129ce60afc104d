#include "keymap_check.h"

#include <algorithm>
#include <cstdint>

#include "vfile.h"
#include "vkeymapfileformat.h"

namespace {

using namespace VKeymapFileFormat;
constexpr uint64_t KeymapRecordSize = KeymapRecordBytes;
constexpr uint64_t ComposeRecordSize = ComposeRecordBytes;

} // namespace

std::string keymapFileProblem(const std::string &path)
{
    // Read the way the plugin's own reader reads a keymap file.
    VFile file(VString::fromLocal8Bit(path));
    if (!file.open(VFile::ReadOnly, VFile::RegularFileOnly))
        return file.errorString();
    FileHeader header;
    const bool valid = readFileHeader(file, header);
    if (file.error() != 0)
        return file.errorString();
    if (!valid)
        return "not a keymap file (make one with vmaptool)";
    const uint32_t keymapCount = header.keymapCount;
    const uint32_t composeCount = header.composeCount;

    // Whole records after the header: keymap records first, then compose records.
    const uint64_t rest = uint64_t(std::max<int64_t>(file.size() - header.bytes(), 0));
    const uint64_t keymapHeld = std::min<uint64_t>(keymapCount, rest / KeymapRecordSize);
    const uint64_t composeHeld = keymapHeld < keymapCount
        ? 0
        : std::min<uint64_t>(composeCount, (rest - keymapHeld * KeymapRecordSize) / ComposeRecordSize);
    if (keymapHeld + composeHeld < uint64_t(keymapCount) + composeCount)
        return "truncated: header says " + std::to_string(uint64_t(keymapCount) + composeCount) +
               " records, file holds " + std::to_string(keymapHeld + composeHeld);
    if (!header.withinBound())
        return "too large: " + std::to_string(keymapCount) + " keymap and " + std::to_string(composeCount) +
               " compose records, where a keymap file holds at most " + std::to_string(MaxKeymapRecords) + " and " +
               std::to_string(MaxComposeRecords);
    return {};
}
