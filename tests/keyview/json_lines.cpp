/*
 * Cuts a trailing time member off a JSON line and reads the monotonic clock, so that a test can
 * check that time against readings of its own.
 */
#include "json_lines.h"

#include <time.h>

#include <charconv>
#include <string_view>

std::optional<int64_t> takeTime(std::string &line)
{
    constexpr std::string_view Member = ",\"time\":";
    const size_t at = line.rfind(Member);
    if (at == std::string::npos || !line.ends_with('}'))
        return std::nullopt;
    const char *start = line.data() + at + Member.size();
    const char *end = line.data() + line.size() - 1;
    int64_t time = 0;
    if (start == end || std::from_chars(start, end, time).ptr != end)
        return std::nullopt;
    // The closing brace stays: {"a":1,"time":5} becomes {"a":1}.
    line.erase(at, line.size() - 1 - at);
    return time;
}

int64_t monotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
