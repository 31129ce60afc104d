#pragma once
// The letter keys of the built-in US keymap and the rule that makes their records.
//
// Every letter key has 16 records, one for each combination of Shift, AltGr,
// Control and Alt (modifiers 0x00 to 0x0f, ascending). Only Shift alone and
// Shift with AltGr type the upper-case letter; Control and Alt add their
// framework flags to the key, which is always the upper-case letter.
// Included by the built-in tables only.

#include <array>
#include <cstdint>
#include <linux/input-event-codes.h>

#include "vkeymap.h"
#include "vnamespace.h"

namespace VKeymap::Letters {

struct LetterKey {
    uint16_t keycode;
    char upper;  // 'A' to 'Z'
};

// In ascending order of key code, as they stand in the keymap.
inline constexpr LetterKey letterKeys[] = {
    {KEY_Q, 'Q'}, {KEY_W, 'W'}, {KEY_E, 'E'}, {KEY_R, 'R'}, {KEY_T, 'T'}, {KEY_Y, 'Y'}, {KEY_U, 'U'},
    {KEY_I, 'I'}, {KEY_O, 'O'}, {KEY_P, 'P'},
    {KEY_A, 'A'}, {KEY_S, 'S'}, {KEY_D, 'D'}, {KEY_F, 'F'}, {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_J, 'J'},
    {KEY_K, 'K'}, {KEY_L, 'L'},
    {KEY_Z, 'Z'}, {KEY_X, 'X'}, {KEY_C, 'C'}, {KEY_V, 'V'}, {KEY_B, 'B'}, {KEY_N, 'N'}, {KEY_M, 'M'},
};
inline constexpr int letterKeyCount = int(std::size(letterKeys));
inline constexpr int recordsPerLetter = 16;

constexpr KeymapEntry letterRecord(LetterKey letter, uint8_t modifiers)
{
    const bool upperCase = modifiers == ModShiftBit || modifiers == (ModShiftBit | ModAltGrBit);
    uint32_t key = uint32_t(letter.upper);
    if (modifiers & ModControlBit)
        key |= Vt::ControlModifier;
    if (modifiers & ModAltBit)
        key |= Vt::AltModifier;
    return KeymapEntry{letter.keycode, uint16_t(upperCase ? letter.upper : letter.upper + 0x20), key, modifiers,
                       Letter, 0};
}

} // namespace VKeymap::Letters
