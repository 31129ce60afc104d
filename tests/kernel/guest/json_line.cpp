#include "json_line.h"

#include <cstdlib>
#include <vector>

#include "json_object.h"

std::optional<JsonLine> JsonLine::parse(std::string_view text)
{
    const std::optional<std::vector<JsonMember>> members = parseFlatJsonObject(text);
    if (!members)
        return std::nullopt;
    JsonLine line;
    for (const JsonMember &member : *members) {
        if (member.kind == JsonMember::Kind::Strings)
            return std::nullopt;  // no event line holds a list
        line.m_members[member.name] = member.kind == JsonMember::Kind::String ? '"' + member.value + '"' : member.value;
    }
    return line;
}

JsonLine &JsonLine::set(const std::string &name, int64_t number)
{
    m_members[name] = std::to_string(number);
    return *this;
}

JsonLine &JsonLine::set(const std::string &name, bool flag)
{
    m_members[name] = flag ? "true" : "false";
    return *this;
}

JsonLine &JsonLine::setText(const std::string &name, std::string_view text)
{
    // The text goes in unescaped, as the reader stores it after resolving escapes.
    m_members[name] = '"' + std::string(text) + '"';
    return *this;
}

std::string JsonLine::value(const std::string &name) const
{
    auto it = m_members.find(name);
    // Empty can only mean absent, since a stored text has at least its two quotes and the reader
    // refuses an empty bare value.
    return it == m_members.end() ? std::string() : it->second;
}

std::string JsonLine::take(const std::string &name)
{
    std::string taken = value(name);
    m_members.erase(name);
    return taken;
}

std::optional<int64_t> JsonLine::number(const std::string &name) const
{
    std::string text = value(name);
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);
    // Anything left over means no whole number: 1.5 stops at the point, true and quoted texts at
    // their first character.
    if (*end != '\0')
        return std::nullopt;
    return n;
}

bool JsonLine::isEvent(std::string_view event) const
{
    return value("event") == '"' + std::string(event) + '"';
}

std::string JsonLine::toString() const
{
    std::string out = "{";
    for (const auto &[name, value] : m_members) {
        // A size above 1 means a member already follows the opening brace.
        if (out.size() > 1)
            out += ',';
        out += name + ':' + value;
    }
    return out + '}';
}
