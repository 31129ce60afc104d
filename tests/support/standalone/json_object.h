#pragma once
// One line of keyview --json read as a script's JSON reader reads it: exactly
// one flat JSON object, its members in the order written. The keyview tests
// hold the lines against keyview(1) with it, and the kernel guest reads
// keyview's lines through it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember {
    std::string name;
    enum class Kind { String, Number, Boolean, Null, Strings } kind;
    // A string's text with its escapes resolved (UTF-8), a list's strings
    // each followed by a new line, else the value as written.
    std::string value;
};

// The members of text when it is exactly one JSON object whose values are
// strings, numbers (integers, as keyview writes), true, false, null or lists
// of strings; none for anything else, trailing bytes included.
std::optional<std::vector<JsonMember>> parseFlatJsonObject(std::string_view text);

// The members' names, in order.
std::vector<std::string> memberNames(const std::vector<JsonMember> &members);
