#pragma once
// keyview --json's key events as the tests compare them: the time of a key
// event, which no expected line can hold, taken out of a line so that the
// rest compares exactly, and the clock it is read on. The lines themselves
// are read with json_object.h.

#include <cstdint>
#include <optional>
#include <string>

// Takes the last member, "time":N, out of line and gives N; none, with the line
// left as it is, when it does not end so.
std::optional<int64_t> takeTime(std::string &line);

// CLOCK_MONOTONIC in microseconds, the clock of keyview's "time".
int64_t monotonicMicroseconds();
