// libFuzzer target: arbitrary bytes as a keymap file, of either version. What
// the reader gives holds the file's records, field for field, as they lie in
// the file.
//
// The reader takes a path, so the bytes go into an anonymous in-memory file
// that is opened again through /proc/self/fd. Warnings are the expected
// outcome for most inputs and are dropped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_keymap_prefix.h"
#include "vkeymapfile.h"
#include "vkeymapfileformat.h"
#include "vlogging.h"

namespace {

// Where the sums of the tables go, so that reading them is not optimised away.
volatile uint32_t tableSum;

uint16_t bigEndian16(const uint8_t *bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// Whether each record holds the big-endian fields at its place in the file:
// the records end where the file's announced length does.
bool recordsAreTheFileBytes(const VKeymapFileContents &contents, const uint8_t *data, size_t size)
{
    const uint8_t *at = data + keymapFileSize(data, size) - 12 * size_t(contents.keymapCount)
                      - 6 * size_t(contents.composeCount);
    for (uint32_t i = 0; i < contents.keymapCount; ++i, at += 12) {
        const VKeymap::KeymapEntry &e = contents.keymap[i];
        if (e.keycode != bigEndian16(at) || e.unicode != bigEndian16(at + 2)
            || e.key != VKeymapFileFormat::bigEndian32(at + 4) || e.modifiers != at[8] || e.flags != at[9]
            || e.special != bigEndian16(at + 10))
            return false;
    }
    for (uint32_t i = 0; i < contents.composeCount; ++i, at += 6) {
        const VKeymap::ComposeEntry &e = contents.composeTable[i];
        if (e.first != bigEndian16(at) || e.second != bigEndian16(at + 2) || e.result != bigEndian16(at + 4))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzInputFile input;
    if (!input.fill(data, size))
        std::abort();
    if (const auto contents = readKeymapFile(input.path)) {
        // Touch both tables end to end so that a wrong count shows as a bad access.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < contents->keymapCount; ++i)
            sum += contents->keymap[i].key;
        for (uint32_t i = 0; i < contents->composeCount; ++i)
            sum += contents->composeTable[i].result;
        if (contents->keymapCount == 0 || (contents->composeCount == 0) != (contents->composeTable == nullptr)
            || size < 16 + 12 * uint64_t(contents->keymapCount) + 6 * uint64_t(contents->composeCount)
            || contents->keymapCount > VKeymapFileFormat::MaxKeymapRecords
            || contents->composeCount > VKeymapFileFormat::MaxComposeRecords)
            std::abort();
        // Groups, where there are any, are ones a file can hold, for every record.
        if (!contents->groups.empty() && groupsProblem(contents->groups, contents->keymapCount, contents->groupLed))
            std::abort();
        if (contents->groups.empty() && contents->groupLed != -1)
            std::abort();
        if (!recordsAreTheFileBytes(*contents, data, size))
            std::abort();
        tableSum = sum;
    }
    return 0;
}
