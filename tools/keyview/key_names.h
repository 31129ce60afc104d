#pragma once
// Names of framework key codes and modifier flags, for people.

#include <cstdint>
#include <optional>
#include <string>

// "A", "Space", "Backspace", "F5", "Dead_Circumflex"; a key code without a
// name shows as its hexadecimal value ("0x01000099").
std::string keyName(uint32_t key);
// "Shift+Control", or "-" for none.
std::string modifierNames(uint32_t modifiers);

// The Linux key code of an evdev native scan code, which is that code plus 8;
// none for a scan code that no Linux key code gives.
std::optional<uint16_t> linuxKeyCodeOfScanCode(uint32_t nativeScanCode);
