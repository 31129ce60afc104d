#include "key_names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "vnamespace.h"
#include "vstring.h"

namespace {

// One row of the table that keyName() searches from the top; the first row with a matching code
// wins.
struct KeyName {
    uint32_t key;
    std::string_view name;
};

// The framework key codes that produce no character, by name.
constexpr KeyName KeyNames[] = {
    {Vt::Key_Space, "Space"},
    {Vt::Key_Escape, "Escape"},
    {Vt::Key_Tab, "Tab"},
    {Vt::Key_Backtab, "Backtab"},
    {Vt::Key_Backspace, "Backspace"},
    {Vt::Key_Return, "Return"},
    {Vt::Key_Enter, "Enter"},
    {Vt::Key_Insert, "Insert"},
    {Vt::Key_Delete, "Delete"},
    {Vt::Key_Pause, "Pause"},
    {Vt::Key_Clear, "Clear"},
    {Vt::Key_Home, "Home"},
    {Vt::Key_End, "End"},
    {Vt::Key_Left, "Left"},
    {Vt::Key_Up, "Up"},
    {Vt::Key_Right, "Right"},
    {Vt::Key_Down, "Down"},
    {Vt::Key_PageUp, "PageUp"},
    {Vt::Key_PageDown, "PageDown"},
    {Vt::Key_Shift, "Shift"},
    {Vt::Key_Control, "Control"},
    {Vt::Key_Alt, "Alt"},
    {Vt::Key_CapsLock, "CapsLock"},
    {Vt::Key_NumLock, "NumLock"},
    {Vt::Key_ScrollLock, "ScrollLock"},
    {Vt::Key_Stop, "Stop"},
    {Vt::Key_VolumeDown, "VolumeDown"},
    {Vt::Key_VolumeMute, "VolumeMute"},
    {Vt::Key_VolumeUp, "VolumeUp"},
    {Vt::Key_MediaPlay, "MediaPlay"},
    {Vt::Key_MediaRecord, "MediaRecord"},
    {Vt::Key_MediaTogglePlayPause, "MediaTogglePlayPause"},
    {Vt::Key_PowerOff, "PowerOff"},
    {Vt::Key_AudioRewind, "AudioRewind"},
    {Vt::Key_Calendar, "Calendar"},
    {Vt::Key_AudioForward, "AudioForward"},
    {Vt::Key_MicMute, "MicMute"},
    {Vt::Key_Red, "Red"},
    {Vt::Key_Green, "Green"},
    {Vt::Key_Yellow, "Yellow"},
    {Vt::Key_Blue, "Blue"},
    {Vt::Key_ChannelUp, "ChannelUp"},
    {Vt::Key_ChannelDown, "ChannelDown"},
    {Vt::Key_Guide, "Guide"},
    {Vt::Key_Info, "Info"},
    {Vt::Key_Settings, "Settings"},
    {Vt::Key_AltGr, "AltGr"},
    {Vt::Key_Multi_key, "Multi_key"},
    {Vt::Key_Dead_Grave, "Dead_Grave"},
    {Vt::Key_Dead_Acute, "Dead_Acute"},
    {Vt::Key_Dead_Circumflex, "Dead_Circumflex"},
    {Vt::Key_Dead_Tilde, "Dead_Tilde"},
    {Vt::Key_Dead_Diaeresis, "Dead_Diaeresis"},
    {Vt::Key_Dead_Cedilla, "Dead_Cedilla"},
    {Vt::Key_Select, "Select"},
    {Vt::Key_Cancel, "Cancel"},
    {Vt::Key_Exit, "Exit"},
    {Vt::Key_unknown, "unknown"},
};

// A single flag and its name; modifierNames() tests the flag as a bit mask.
struct ModifierName {
    uint32_t flag;
    std::string_view name;
};

// The order here is the order of the names in the output, whatever the numeric values of the
// flags.
constexpr ModifierName ModifierNames[] = {
    {Vt::ShiftModifier, "Shift"},     {Vt::ControlModifier, "Control"}, {Vt::AltModifier, "Alt"},
    {Vt::MetaModifier, "Meta"},       {Vt::KeypadModifier, "Keypad"},
};

// Padded to eight digits, so the result is 10 characters long and fits the buffer with its
// terminating null.
std::string hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return buffer;
}

} // namespace

// The order of the tests matters: the table comes first so that a key with an entry shows its name
// rather than its character. Code 65 has no entry, is no function key and comes out as "A".
std::string keyName(uint32_t key)
{
    const auto named = std::find_if(std::begin(KeyNames), std::end(KeyNames),
                                    [key](const KeyName &entry) { return entry.key == key; });
    if (named != std::end(KeyNames))
        return std::string(named->name);
    // The function keys are numbered consecutively, so the distance from Key_F1 plus 1 is the
    // number on the key: a distance of 4 gives "F5".
    if (key >= Vt::Key_F1 && key <= Vt::Key_F35)
        return "F" + std::to_string(key - Vt::Key_F1 + 1);
    // Keys that produce a character carry its code (letters in upper case).
    if (key > 0x20 && key < 0x110000 && key != 0x7f && !VString::isSurrogate(key))
        return VString::fromCodePoint(key).toUtf8();
    // Reached by control codes, surrogates and values beyond the Unicode range that have no name.
    return hex(key);
}

std::string modifierNames(uint32_t modifiers)
{
    std::string names;
    for (const ModifierName &modifier : ModifierNames) {
        // Bits without a row in the table are passed over silently; a mask holding nothing else
        // shows as "-".
        if (!(modifiers & modifier.flag))
            continue;
        if (!names.empty())
            names += '+';
        names += modifier.name;
    }
    return names.empty() ? "-" : names;
}

std::optional<uint16_t> linuxKeyCodeOfScanCode(uint32_t nativeScanCode)
{
    constexpr uint32_t EvdevScanOffset = 8;
    if (nativeScanCode < EvdevScanOffset || nativeScanCode - EvdevScanOffset > UINT16_MAX)
        return std::nullopt;
    return uint16_t(nativeScanCode - EvdevScanOffset);
}
