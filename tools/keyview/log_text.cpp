/*
 * Picks text out of a log line by its fixed ends and strips the backslashes from quoted text.
 */
#include "log_text.h"

std::optional<std::string_view> textBetween(std::string_view message, std::string_view before, std::string_view after)
{
    // Counting both ends first keeps them from sharing characters: "abc" is refused for "ab" and
    // "bc".
    if (message.size() < before.size() + after.size() || !message.starts_with(before) || !message.ends_with(after))
        return std::nullopt;
    message.remove_prefix(before.size());
    message.remove_suffix(after.size());
    return message;
}

std::string unquoted(std::string_view quoted)
{
    std::string text;
    for (size_t i = 0; i < quoted.size(); ++i)
        text += quoted[i] == '\\' && i + 1 < quoted.size() ? quoted[++i] : quoted[i];
    return text;
}
