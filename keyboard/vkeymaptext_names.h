#pragma once
// The names that the keymap text gives to modifier bits and record flags, in
// the order they are written; shared by the writer and the reader of the text.

#include <cstdint>
#include <span>
#include <string>

#include "vkeymap.h"

namespace VKeymapText {

struct BitName {
    uint8_t bit;
    const char *name;
};

inline constexpr BitName ModifierNames[] = {
    {VKeymap::ModShiftBit, "Shift"},
    {VKeymap::ModAltGrBit, "AltGr"},
    {VKeymap::ModControlBit, "Control"},
    {VKeymap::ModAltBit, "Alt"},
    {VKeymap::ModShiftExtraBitA, "ShiftExtraA"},
    {VKeymap::ModShiftExtraBitB, "ShiftExtraB"},
    {VKeymap::ModControlExtraBitA, "ControlExtraA"},
    {VKeymap::ModControlExtraBitB, "ControlExtraB"},
};

inline constexpr BitName FlagNames[] = {
    {VKeymap::DeadKey, "DeadKey"},
    {VKeymap::Letter, "Letter"},
    {VKeymap::Modifier, "Modifier"},
    {VKeymap::SystemKey, "SystemKey"},
};
// In a text with groups the flag of switch keys has a name too (elsewhere it
// means nothing and is written as a number); the reader takes it in either.
inline constexpr BitName GroupFlagNames[] = {
    {VKeymap::DeadKey, "DeadKey"},     {VKeymap::Letter, "Letter"},           {VKeymap::Modifier, "Modifier"},
    {VKeymap::SystemKey, "SystemKey"}, {VKeymap::GroupSwitch, "GroupSwitch"},
};

// The words of a group-led line, by LED number (LED_NUML 0, LED_CAPSL 1, LED_SCROLLL 2).
inline constexpr const char *GroupLedNames[] = {"num", "caps", "scroll"};

// The word for no bits and for no character.
inline constexpr const char *None = "none";

// The names of the set bits joined by '+' ("Shift+AltGr"), bits without a
// name as one hex number after them; None for no bits.
std::string bitNames(uint8_t value, std::span<const BitName> names);

} // namespace VKeymapText
