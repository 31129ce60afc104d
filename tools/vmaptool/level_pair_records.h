#pragma once
// The records of one pair of levels (plain and Shift, or AltGr and
// Shift+AltGr) that make the lookup give what a layout types with and
// without Shift, with and without Caps Lock. Every list tried is judged by
// the keymap index's lookup itself (VKeymapIndex::find), whose rule is under
// LOOKUP in doc/vmap.5.in.
//
// What the rule makes of a pair: a swap is two Letter records, and Caps Lock
// typing the Shift+AltGr capital on both AltGr levels (ie æ Æ) takes an
// order in which an earlier record shadows a later one: Shift+AltGr Æ,
// Letter AltGr æ, AltGr Æ. On the plain levels no records make both Caps
// Lock and Caps Lock+Shift type other than the plain level (fr é: É and 2):
// the key's plain record itself answers one of the two (Caps Lock, or as a
// Letter Caps Lock+Shift).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vkeymap.h"

// What the pair must type, by Caps Lock (0 off, 1 on), then by Shift (0 the
// lower level, 1 the upper): records whose key code, modifiers and Letter
// flag are not looked at.
using LevelPairTargets = std::array<std::array<VKeymap::KeymapEntry, 2>, 2>;

// The shortest list of records (at most four) that, appended to the key's
// records so far (before, all of one key code), makes the lookup of
// lowerModifiers and lowerModifiers+Shift give the targets, with and without
// Caps Lock; in table order. Among lists of one length, the first of: plain
// records before Letter ones, the lower level first. None if no list does.
std::optional<std::vector<VKeymap::KeymapEntry>> levelPairRecords(std::span<const VKeymap::KeymapEntry> before,
                                                                  uint16_t keycode, uint8_t lowerModifiers,
                                                                  const LevelPairTargets &targets);
