#pragma once
// Text as a JSON string literal: quoted, escaped, UTF-8.

#include <string>

#include "vstring.h"

// Quotes and escapes text: '"', '\\' and control characters are escaped,
// surrogate pairs become their UTF-8 sequence, and a lone surrogate (which
// UTF-8 cannot carry) is written as its \u escape, so the result is always
// valid JSON in valid UTF-8.
std::string jsonString(const VString &text);
