/*
 * Reduces code points to single UTF-16 units and gathers, for each such character, the keysyms
 * that type it.
 */
#include "typed_characters.h"

#include <algorithm>

#include "vkeymap.h"

uint16_t bmpCharacter(uint32_t codePoint)
{
    if (codePoint < 0x20 || codePoint == 0x7f || codePoint > 0xffff || (codePoint >= 0xd800 && codePoint < 0xe000))
        return VKeymap::NoCharacter;
    return uint16_t(codePoint);
}

void addTyped(TypedCharacters &characters, uint16_t character, xkb_keysym_t keysym)
{
    std::vector<xkb_keysym_t> &keysyms = characters[character];
    // Searched linearly in a vector because a sorted set would lose the order in which the keysyms
    // were met.
    if (std::find(keysyms.begin(), keysyms.end(), keysym) == keysyms.end())
        keysyms.push_back(keysym);
}

void addTyped(TypedCharacters &into, const TypedCharacters &from)
{
    for (const auto &[character, keysyms] : from) {
        for (const xkb_keysym_t keysym : keysyms)
            addTyped(into, character, keysym);
    }
}
