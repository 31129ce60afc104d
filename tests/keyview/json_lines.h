#pragma once
// keyview --json's lines as the tests read them: each line parsed strictly as
// one flat JSON object (as a script's JSON reader takes it), its members in
// the order written; and the time of a key event, which no expected line can
// hold, taken out of a line so that the rest compares exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember {
    std::string name;
    enum class Kind { String, Number, Boolean, Null, Strings } kind;
    // A string's text with its escapes resolved (\u escapes kept as written),
    // a list's strings each followed by a new line, else the value as written.
    std::string value;
};

// The members of text when it is exactly one JSON object whose values are
// strings, numbers (integers, as keyview writes), true, false, null or lists
// of strings; none for anything else, trailing bytes included.
std::optional<std::vector<JsonMember>> parseFlatJsonObject(std::string_view text);

// The members' names, in order.
std::vector<std::string> memberNames(const std::vector<JsonMember> &members);

// Takes the last member, "time":N, out of line and gives N; none, with the line
// left as it is, when it does not end so.
std::optional<int64_t> takeTime(std::string &line);

// CLOCK_MONOTONIC in microseconds, the clock of keyview's "time".
int64_t monotonicMicroseconds();
