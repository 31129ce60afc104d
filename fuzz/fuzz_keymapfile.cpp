// libFuzzer target: arbitrary bytes as a keymap file, of either version.
//
// The reader takes a path, so the bytes go into an anonymous in-memory file
// that is opened again through /proc/self/fd. Warnings are the expected
// outcome for most inputs and are dropped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "vkeymapfile.h"
#include "vkeymapfileformat.h"
#include "vlogging.h"

namespace {

// Where the sums of the tables go, so that reading them is not optimised away.
volatile uint32_t tableSum;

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
        tableSum = sum;
    }
    return 0;
}
