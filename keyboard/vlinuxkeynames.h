#pragma once
// The Linux names of key codes (KEY_A is 30, BTN_LEFT is 272), for the tools:
// a keymap text may name a key instead of numbering it, and keyview shows the
// name beside the code it reports. The table is generated at build time from
// the kernel's input-event-codes.h, so it holds every name the headers know.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code of a KEY_ or BTN_ name, aliases included; none for an unknown name.
std::optional<uint16_t> linuxKeyCode(std::string_view name);

// The name shown for a code (the header's first plain name for it); empty when
// the code has none.
std::string_view linuxKeyName(uint16_t code);

// The name where the code has one, else the code's number ("KEY_A", "767").
std::string linuxKeyNameOrCode(uint16_t code);
