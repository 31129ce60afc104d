#include "json_view.h"

#include <string>

#include "json_text.h"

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
