// libFuzzer target: arbitrary bytes as the text that "vmaptool compile" reads.
//
// A text that parses must survive the tool's round trip: the dump of the
// parsed tables parses again to the very same records in the same order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vkeymaptext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    KeymapTables tables;
    std::string error;
    if (!parseKeymapText(text, &tables, &error)) {
        // A refusal always says why, so that the tool can tell the user.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::string dumped = formatKeymapText(tables.keymap.data(), uint32_t(tables.keymap.size()),
                                                tables.composeTable.data(), uint32_t(tables.composeTable.size()));
    KeymapTables again;
    std::string againError;
    if (!parseKeymapText(dumped, &again, &againError) || again.keymap != tables.keymap
        || again.composeTable != tables.composeTable)
        __builtin_trap();
    return 0;
}
