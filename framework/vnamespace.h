#pragma once
// The framework's key vocabulary: key codes and keyboard modifier flags (in
// namespace Vt) and the numbers of the key event types (VEventType).
//
// What a key event carries is spelled with these: the plugin's translator
// writes them, the framework queue carries them, keyview names them. The file
// is called after the namespace Vt it declares rather than after its subject;
// every folder includes it under this name, so the name stays.

#include <cstdint>

namespace Vt {

// Keyboard modifier flags of a framework key value; they all lie in KeyboardModifierMask.
enum KeyboardModifier : uint32_t {
    NoModifier = 0x00000000,
    ShiftModifier = 0x02000000,
    ControlModifier = 0x04000000,
    AltModifier = 0x08000000,
    MetaModifier = 0x10000000,
    KeypadModifier = 0x20000000,
    KeyboardModifierMask = 0x3e000000,
};
using KeyboardModifiers = uint32_t;

// The bits of a framework key value that hold the key code itself.
inline constexpr uint32_t KeyCodeMask = 0xc1ffffff;

// Key codes. Keys that produce a character use that character's code (letters
// in upper case); the others start at 0x01000000.
enum Key : uint32_t {
    Key_Space = 0x20,
    Key_Escape = 0x01000000,
    Key_Tab = 0x01000001,
    Key_Backtab = 0x01000002,
    Key_Backspace = 0x01000003,
    Key_Return = 0x01000004,
    Key_Enter = 0x01000005,
    Key_Insert = 0x01000006,
    Key_Delete = 0x01000007,
    Key_Pause = 0x01000008,
    Key_Clear = 0x0100000b,
    Key_Home = 0x01000010,
    Key_End = 0x01000011,
    Key_Left = 0x01000012,
    Key_Up = 0x01000013,
    Key_Right = 0x01000014,
    Key_Down = 0x01000015,
    Key_PageUp = 0x01000016,
    Key_PageDown = 0x01000017,
    Key_Shift = 0x01000020,
    Key_Control = 0x01000021,
    Key_Alt = 0x01000023,
    Key_CapsLock = 0x01000024,
    Key_NumLock = 0x01000025,
    Key_ScrollLock = 0x01000026,
    Key_F1 = 0x01000030,  // Fn is Key_F1 + n - 1, up to F35
    Key_F35 = 0x01000052,
    Key_Stop = 0x01000063,
    Key_VolumeDown = 0x01000070,
    Key_VolumeMute = 0x01000071,
    Key_VolumeUp = 0x01000072,
    Key_MediaPlay = 0x01000080,
    Key_MediaRecord = 0x01000084,
    Key_MediaTogglePlayPause = 0x01000086,
    Key_PowerOff = 0x010000b7,
    Key_AudioRewind = 0x010000c5,
    Key_Calendar = 0x010000e4,
    Key_AudioForward = 0x01000102,
    Key_MicMute = 0x01000113,
    Key_Red = 0x01000114,
    Key_Green = 0x01000115,
    Key_Yellow = 0x01000116,
    Key_Blue = 0x01000117,
    Key_ChannelUp = 0x01000118,
    Key_ChannelDown = 0x01000119,
    Key_Guide = 0x0100011a,
    Key_Info = 0x0100011b,
    Key_Settings = 0x0100011c,
    Key_AltGr = 0x01001103,
    Key_Multi_key = 0x01001120,
    Key_Dead_Grave = 0x01001250,
    Key_Dead_Acute = 0x01001251,
    Key_Dead_Circumflex = 0x01001252,
    Key_Dead_Tilde = 0x01001253,
    Key_Dead_Diaeresis = 0x01001257,
    Key_Dead_Cedilla = 0x0100125b,
    Key_Select = 0x01010000,
    Key_Cancel = 0x01020001,
    Key_Exit = 0x0102000a,
    Key_unknown = 0x01ffffff,
};

} // namespace Vt

// Event types as the framework numbers them.
namespace VEventType {
inline constexpr int KeyPress = 6;
inline constexpr int KeyRelease = 7;
} // namespace VEventType
