#pragma once
// The lines keyview prints, built from what a case expects.
//
// Values are the framework's: key codes for keys without a character from
// 0x01000000 up, modifier flags in the bits of 0x3e000000. The native scan
// code of a key event is the Linux key code plus 8.

#include <cstdint>
#include <string_view>

#include "json_line.h"

namespace FrameworkKey {
constexpr uint32_t Escape = 0x01000000;
constexpr uint32_t Shift = 0x01000020;
constexpr uint32_t Control = 0x01000021;
constexpr uint32_t Alt = 0x01000023;
constexpr uint32_t CapsLock = 0x01000024;
constexpr uint32_t NumLock = 0x01000025;
} // namespace FrameworkKey

namespace FrameworkModifier {
constexpr uint32_t None = 0;
constexpr uint32_t Shift = 0x02000000;
constexpr uint32_t Control = 0x04000000;
constexpr uint32_t Alt = 0x08000000;
constexpr uint32_t Keypad = 0x20000000;
} // namespace FrameworkModifier

namespace ExpectedLine {
constexpr int KeyPress = 6;
constexpr int KeyRelease = 7;

// {"event":"modifiers","modifiers":M}: the framework's keyboard modifiers,
// set before every key event that is not an auto-repeat.
JsonLine modifiers(uint32_t modifiers);
// {"event":"key",...} for Linux key `code`.
JsonLine key(int type, int code, uint32_t key, uint32_t modifiers, std::string_view text, bool autorepeat = false);
JsonLine deviceCount(int count);
JsonLine quit();
} // namespace ExpectedLine
