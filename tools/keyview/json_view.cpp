#include "json_view.h"

#include <time.h>

#include <optional>
#include <string>
#include <string_view>

#include "json_text.h"
#include "key_names.h"
#include "vlinuxkeynames.h"

namespace {

// CLOCK_MONOTONIC in microseconds: the clock of Python's time.monotonic() and
// of clock_gettime() in the script that feeds a device.
int64_t monotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

void JsonView::keyEvent(const VKeyEventRecord &record)
{
    std::string line = "{\"event\":\"key\",\"type\":" + std::to_string(record.type);
    line += ",\"key\":" + std::to_string(record.key);
    line += ",\"modifiers\":" + std::to_string(record.modifiers);
    line += ",\"nativeScanCode\":" + std::to_string(record.nativeScanCode);
    line += ",\"nativeVirtualKey\":" + std::to_string(record.nativeVirtualKey);
    line += ",\"nativeModifiers\":" + std::to_string(record.nativeModifiers);
    line += ",\"text\":" + jsonString(record.text);
    line += ",\"autorepeat\":";
    line += record.autorepeat ? "true" : "false";
    line += ",\"count\":" + std::to_string(record.count);
    // Beside the framework's fields: the key the device reported, and when
    // keyview was told, for a script to line events up with what it wrote.
    const std::optional<uint16_t> code = linuxKeyCodeOfScanCode(record.nativeScanCode);
    const std::string_view name = code ? linuxKeyName(*code) : std::string_view();
    line += ",\"code\":";
    line += code ? std::to_string(*code) : "null";
    // The kernel's names are C identifiers: nothing in them needs escaping.
    line += ",\"name\":";
    if (name.empty()) {
        line += "null";
    } else {
        line += '"';
        line += name;
        line += '"';
    }
    line += ",\"time\":";
    line += std::to_string(monotonicMicroseconds());
    line += '}';
    writeLine(line);
    recordShown();
}

void JsonView::keyboardModifiersChanged(uint32_t modifiers)
{
    writeLine("{\"event\":\"modifiers\",\"modifiers\":" + std::to_string(modifiers) + "}");
    recordShown();
}

void JsonView::deviceCountChanged(int type, int count)
{
    writeLine("{\"event\":\"deviceCount\",\"type\":" + std::to_string(type) + ",\"count\":" + std::to_string(count)
              + "}");
    recordShown();
}

void JsonView::quitRequested()
{
    writeLine("{\"event\":\"quit\"}");
    recordShown();
}

void JsonView::layoutGroupChanged(const LayoutGroups::Switch &made)
{
    writeLine("{\"event\":\"group\",\"index\":" + std::to_string(made.group)
              + ",\"name\":" + jsonString(VString::fromUtf8(made.name)) + "}");
}

void JsonView::vtChanged(bool active, int number)
{
    writeLine(std::string("{\"event\":\"vt\",\"active\":") + (active ? "true" : "false") +
              ",\"vt\":" + std::to_string(number) + "}");
}
