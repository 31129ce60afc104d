/*
 * Translates between characters and key codes by searching one table from the front, in either
 * direction. Both lookups read the same rows, so the key and Shift state that usKeyFor gives lead
 * usCharacterOf back to the same character.
 */
#include "us_layout.h"

#include <linux/input-event-codes.h>

#include <array>

namespace {

// One key with its two characters. A letter key must have its lower-case letter in plain, since
// the letter test looks there.
struct UsKey {
    int code;
    char plain;
    char shifted;
};

// The printable keys of the main block, US layout.
constexpr std::array usKeys{
    UsKey{KEY_1, '1', '!'}, UsKey{KEY_2, '2', '@'}, UsKey{KEY_3, '3', '#'}, UsKey{KEY_4, '4', '$'},
    UsKey{KEY_5, '5', '%'}, UsKey{KEY_6, '6', '^'}, UsKey{KEY_7, '7', '&'}, UsKey{KEY_8, '8', '*'},
    UsKey{KEY_9, '9', '('}, UsKey{KEY_0, '0', ')'}, UsKey{KEY_MINUS, '-', '_'}, UsKey{KEY_EQUAL, '=', '+'},
    UsKey{KEY_Q, 'q', 'Q'}, UsKey{KEY_W, 'w', 'W'}, UsKey{KEY_E, 'e', 'E'}, UsKey{KEY_R, 'r', 'R'},
    UsKey{KEY_T, 't', 'T'}, UsKey{KEY_Y, 'y', 'Y'}, UsKey{KEY_U, 'u', 'U'}, UsKey{KEY_I, 'i', 'I'},
    UsKey{KEY_O, 'o', 'O'}, UsKey{KEY_P, 'p', 'P'}, UsKey{KEY_LEFTBRACE, '[', '{'}, UsKey{KEY_RIGHTBRACE, ']', '}'},
    UsKey{KEY_A, 'a', 'A'}, UsKey{KEY_S, 's', 'S'}, UsKey{KEY_D, 'd', 'D'}, UsKey{KEY_F, 'f', 'F'},
    UsKey{KEY_G, 'g', 'G'}, UsKey{KEY_H, 'h', 'H'}, UsKey{KEY_J, 'j', 'J'}, UsKey{KEY_K, 'k', 'K'},
    UsKey{KEY_L, 'l', 'L'}, UsKey{KEY_SEMICOLON, ';', ':'}, UsKey{KEY_APOSTROPHE, '\'', '"'},
    UsKey{KEY_GRAVE, '`', '~'}, UsKey{KEY_BACKSLASH, '\\', '|'}, UsKey{KEY_Z, 'z', 'Z'}, UsKey{KEY_X, 'x', 'X'},
    UsKey{KEY_C, 'c', 'C'}, UsKey{KEY_V, 'v', 'V'}, UsKey{KEY_B, 'b', 'B'}, UsKey{KEY_N, 'n', 'N'},
    UsKey{KEY_M, 'm', 'M'}, UsKey{KEY_COMMA, ',', '<'}, UsKey{KEY_DOT, '.', '>'}, UsKey{KEY_SLASH, '/', '?'},
    UsKey{KEY_SPACE, ' ', ' '},
};

bool isLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

} // namespace

std::optional<KeyForCharacter> usKeyFor(char character)
{
    for (const UsKey &key : usKeys) {
        // Tested before shifted, so the space, which is the same on both levels, comes back
        // without Shift.
        if (key.plain == character)
            return KeyForCharacter{key.code, false, isLetter(key.plain)};
        // The letter flag comes from the plain character here too: 'Q' matches as shifted and 'q'
        // marks the key as a letter, while '!' gives KEY_1 with Shift and no letter.
        if (key.shifted == character)
            return KeyForCharacter{key.code, true, isLetter(key.plain)};
    }
    return std::nullopt;
}

char usCharacterOf(int code, bool shift)
{
    for (const UsKey &key : usKeys)
        if (key.code == code)
            return shift ? key.shifted : key.plain;
    // No row holds 0 as a character, so it cannot be mistaken for one.
    return 0;
}
