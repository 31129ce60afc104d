#pragma once
// Where a printable ASCII character sits on a US keyboard.

#include <optional>

struct KeyForCharacter {
    int code = 0;        // Linux key code
    bool shift = false;  // typed with Shift held
    bool letter = false; // a letter key: Caps Lock inverts its Shift
};

std::optional<KeyForCharacter> usKeyFor(char character);
// The character of `code` without and with Shift; 0 for none.
char usCharacterOf(int code, bool shift);
