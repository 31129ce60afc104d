#include "expected_lines.h"

#include "vlinuxkeynames.h"

namespace ExpectedLine {

JsonLine modifiers(uint32_t modifiers)
{
    // The cast picks the number overload of set: a bare uint32_t converts equally well to int64_t
    // and bool, which is ambiguous.
    return JsonLine().set("event", "modifiers").set("modifiers", int64_t(modifiers));
}

JsonLine key(int type, int code, uint32_t key, uint32_t modifiers, std::string_view text, bool autorepeat)
{
    return JsonLine()
        .set("event", "key")
        .set("type", int64_t(type))
        .set("key", int64_t(key))
        .set("modifiers", int64_t(modifiers))
        .set("nativeScanCode", int64_t(code + 8))
        .set("nativeVirtualKey", int64_t(0))
        .set("nativeModifiers", int64_t(modifiers))
        .setText("text", text)
        .set("autorepeat", autorepeat)
        .set("count", int64_t(1))
        .set("code", int64_t(code))
        .setText("name", linuxKeyName(uint16_t(code)));
}

JsonLine deviceCount(int count)
{
    return JsonLine().set("event", "deviceCount").set("type", int64_t(2)).set("count", int64_t(count));
}

JsonLine quit()
{
    return JsonLine().set("event", "quit");
}

} // namespace ExpectedLine
