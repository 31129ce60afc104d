#pragma once
// The characters a converted layout types, each with the keysyms that type
// it: the compose records are made for these characters.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <map>
#include <vector>

// The character of a code point, when one UTF-16 code unit holds it and it is
// no control character; VKeymap::NoCharacter otherwise.
uint16_t bmpCharacter(uint32_t codePoint);

// By character, the keysyms that type it, first met first: a compose sequence
// may know only one of them (af ps: dead tilde + less, not U+003C).
using TypedCharacters = std::map<uint16_t, std::vector<xkb_keysym_t>>;

void addTyped(TypedCharacters &characters, uint16_t character, xkb_keysym_t keysym);
// Every keysym of from added to into, after those into has.
void addTyped(TypedCharacters &into, const TypedCharacters &from);
