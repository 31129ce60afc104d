#include "human_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json_text.h"
#include "key_names.h"
#include "vinputdevicemanager.h"
#include "vlinuxkeynames.h"
#include "vnamespace.h"

namespace {

// Text that already fills the column comes back uncut, so a long name pushes the later columns to
// the right. At width 8, an "é" of two bytes counts as one point and gets 7 spaces.
std::string padded(std::string text, size_t width)
{
    // Pads by code points, so that accented letters keep the columns.
    size_t points = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts the code
    // points.
    for (const char c : text)
        points += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    if (points < width)
        text.append(width - points, ' ');
    return text;
}

const char *eventName(const VKeyEventRecord &record)
{
    // Tested first, so a release is called that whatever its autorepeat flag says.
    if (record.type == VEventType::KeyRelease)
        return "release";
    return record.autorepeat ? "repeat" : "press";
}

// The Linux key beside the scan code, so that whoever remaps the key sees
// the code a keymap needs.
std::string linuxKeyOf(uint32_t nativeScanCode)
{
    const std::optional<uint16_t> linuxCode = linuxKeyCodeOfScanCode(nativeScanCode);
    if (!linuxCode)
        return {};
    const uint16_t code = *linuxCode;
    const std::string_view name = linuxKeyName(code);
    if (name.empty())
        return "code " + std::to_string(code);
    return std::string(name) + " (" + std::to_string(code) + ")";
}

const char *deviceTypeName(int type)
{
    switch (type) {
    case VInputDeviceManager::DeviceTypePointer: return "pointers";
    case VInputDeviceManager::DeviceTypeKeyboard: return "keyboards";
    case VInputDeviceManager::DeviceTypeTouch: return "touch devices";
    case VInputDeviceManager::DeviceTypeTablet: return "tablets";
    default: return "devices";
    }
}

} // namespace

void HumanView::keyEvent(const VKeyEventRecord &record)
{
    std::string line = padded(eventName(record), 8);
    line += padded(keyName(static_cast<uint32_t>(record.key)), 16);
    line += padded(record.text.isEmpty() ? std::string() : jsonString(record.text), 8);
    line += padded("scan " + std::to_string(record.nativeScanCode), 10);
    line += padded(linuxKeyOf(record.nativeScanCode), 20);
    line += padded(modifierNames(record.modifiers), 20);
    switch (m_typed.apply(record)) {
    case TypedText::Change::Edited:
        line += "| " + m_typed.line().toUtf8();
        break;
    case TypedText::Change::LineEnded:
        line += "| line: " + jsonString(m_typed.endedLine());
        break;
    case TypedText::Change::None:
        break;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    writeLine(line);
    recordShown();
}

void HumanView::keyboardModifiersChanged(uint32_t modifiers)
{
    if (modifiers != m_shownModifiers) {
        m_shownModifiers = modifiers;
        writeLine("modifiers now " + modifierNames(modifiers));
    }
    recordShown();
}

void HumanView::deviceCountChanged(int type, int count)
{
    if (m_attached && type == VInputDeviceManager::DeviceTypeKeyboard)
        for (const AttachedKeyboards::Change &change : m_attached->nextCountReport())
            writeLine(std::string(change.attached ? "attached " : "detached ") + change.node +
                      (change.name.empty() ? std::string() : " " + jsonString(VString::fromUtf8(change.name))));
    writeLine(std::string(deviceTypeName(type)) + " attached: " + std::to_string(count));
    recordShown();
}

void HumanView::quitRequested()
{
    writeLine("quit requested");
    recordShown();
}

void HumanView::layoutGroupChanged(const LayoutGroups::Switch &made)
{
    writeLine("layout now " + made.name);
}

void HumanView::vtChanged(bool active, int number)
{
    writeLine("VT " + std::to_string(number) + (active ? " acquired" : " released"));
}

void HumanView::finish()
{
    if (!m_typed.line().isEmpty())
        writeLine("typed: " + jsonString(m_typed.line()));
}
