/*
 * Turns the parts of a difference into short texts, with ourText building on characterText and
 * keyText so that both sides of a comparison read alike.
 */
#include "difference_text.h"

#include <cstdio>

#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"

std::string characterText(uint32_t character)
{
    if (character == 0)
        return "no character";
    // Must come before the cast below, which would cut 0x1F600 down to 0xF600 and show another
    // character.
    if (character > 0xffff) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "U+%05X", unsigned(character));
        return buffer;
    }
    return VKeymapText::characterField(uint16_t(character));
}

std::string keyText(uint32_t key)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", unsigned(key));
    return buffer;
}

std::string combination(uint16_t keycode, uint8_t bits, bool capsLock)
{
    std::string text = linuxKeyNameOrCode(keycode);
    std::string modifiers = bits ? VKeymapText::bitNames(bits, VKeymapText::ModifierNames) : std::string();
    // Caps Lock comes as a flag apart from bits, so it is joined on here, with "+" only after
    // other modifiers.
    if (capsLock)
        modifiers += (modifiers.empty() ? "" : "+") + std::string("Caps Lock");
    return modifiers.empty() ? text : text + " " + modifiers;
}

std::string ourText(const OurResult &ours)
{
    if (ours.deadKey)
        return "a dead key";
    return ours.posted ? characterText(ours.character) + ", key " + keyText(ours.key) : "nothing posted";
}
