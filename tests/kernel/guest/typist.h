#pragma once
// Typist: turns text into key strokes on a US keyboard, with the lines that
// keyview must print for each stroke.
//
// The expectation follows the US layout: a character's key code is the
// character (letters upper case), Shift held adds the Shift flag, Caps Lock
// inverts Shift for letter keys only, and the framework's keyboard modifiers
// (the "modifiers" line before each key event) are those of the keys held.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "json_line.h"

struct Stroke {
    std::vector<std::pair<int, int>> keyRecords;  // {code, value}, each sent with SYN_REPORT
    std::vector<JsonLine> expected;
};

class Typist {
public:
    // One stroke per character of printable ASCII text.
    std::vector<Stroke> type(std::string_view text);
    // Caps Lock pressed and released; the typist's lock state flips.
    Stroke capsLock();
    // A key without a character or lock role, pressed and released alone.
    static Stroke plainKey(int code, uint32_t key, uint32_t modifiers, std::string_view text);

private:
    bool m_capsLock = false;
};
