#pragma once
// Text from outside (a command-line argument, a word of a keymap text, a
// message of libxkbcommon's quoting one), made fit to be shown in a message:
// nothing in it can move the cursor, change colours or end the line, and a
// long text is cut in the middle, so that a 10 MB line costs a line.
//
// Printable characters stay as they are (UTF-8). Tab, new line and carriage
// return become \t, \n and \r, other control bytes and bytes that are no
// UTF-8 \xNN, and the characters that the keymap text writes as numbers
// (controls, spaces other than U+0020, invisible formatting characters,
// combining marks, private use: vkeymaptext_characters.h) \uXXXX, or
// \UXXXXXXXX above the Basic Multilingual Plane. A text whose shown form is
// longer than ShownTextLimit keeps its start and its end, with
// "[... N bytes left out ...]" between them.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t ShownTextLimit = 200;

std::string shownText(std::string_view text);

// shownText(text) between single quotes.
std::string quotedText(std::string_view text);
