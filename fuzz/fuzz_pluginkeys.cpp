// libFuzzer target: arbitrary bytes as a plugin module's JSON metadata.
//
// Keys that are read must read the same again from a plain document that
// lists them with every code unit escaped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "vpluginkeys_p.h"

namespace {

std::string keysDocument(const VStringList &keys)
{
    std::string json = "{\"Keys\": [";
    for (size_t i = 0; i < keys.size(); ++i) {
        json += i ? ", \"" : "\"";
        for (const char16_t unit : keys[i].utf16()) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(unit));
            json += escape;
        }
        json += '"';
    }
    return json + "]}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto keys = readPluginKeys(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!keys)
        return 0;
    const auto again = readPluginKeys(keysDocument(*keys));
    if (!again || *again != *keys)
        __builtin_trap();
    return 0;
}
