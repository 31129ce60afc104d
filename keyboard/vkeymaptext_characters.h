#pragma once
// The character fields of the keymap text: 'x', U+XXXX or none, both ways;
// shared by the writer and the reader of the text.

#include <cstdint>
#include <string>
#include <string_view>

namespace VKeymapText {

// Whether the writer quotes the character: it shows as itself between quotes.
// Controls, spaces other than U+0020, invisible formatting characters,
// combining marks, surrogates, private-use characters and the specials
// (U+FFF0..U+FFFF, the replacement character and none included) do not.
bool writtenQuoted(uint16_t unit);

// The field for a character: quoted where writtenQuoted() says so (a quote and
// a backslash escaped with a backslash), else U+XXXX, or none.
std::string characterField(uint16_t unit);

// Reads a character field into unit. Gives the reason for refusing the word,
// or nothing when unit is filled in.
std::string parseCharacterField(std::string_view word, uint16_t &unit);

} // namespace VKeymapText
