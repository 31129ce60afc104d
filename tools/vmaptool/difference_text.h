#pragma once
// The words a difference of compare is written in: characters, framework key
// codes, a key with its modifiers, and what our translation posted.

#include <cstdint>
#include <string>

#include "our_translation.h"

// 'a', U+1F600 beyond the BMP, "no character" for 0.
std::string characterText(uint32_t character);
// 0x00000041
std::string keyText(uint32_t key);
// KEY_A Shift+AltGr+Caps Lock
std::string combination(uint16_t keycode, uint8_t bits, bool capsLock);
// 'a', key 0x00000041; a dead key; nothing posted
std::string ourText(const OurResult &ours);
