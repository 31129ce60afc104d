// libFuzzer target: arbitrary bytes as the text that "vmaptool compile" reads.
//
// A refusal says why, at a line of the text. A text that parses must survive
// the tool's round trip: the dump of the parsed tables (key names, quoted
// characters) parses again to the very same records in the same order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vkeymaptext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    VKeymapTextError error;
    const std::optional<VKeymapTables> tables = parseKeymapText(text, error);
    if (!tables) {
        // A refusal always says why, so that the tool can tell the user.
        const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
        if (error.reason.empty() || error.line > lines)
            __builtin_trap();
        return 0;
    }
    const std::string dumped = formatKeymapText(tables->keymap, tables->composeTable);
    VKeymapTextError againError;
    const std::optional<VKeymapTables> again = parseKeymapText(dumped, againError);
    if (!again || again->keymap != tables->keymap || again->composeTable != tables->composeTable)
        __builtin_trap();
    return 0;
}
