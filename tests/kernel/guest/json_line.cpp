#include "json_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the members of one flat object; the cursor moves over what it reads.
class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text) : m_text(text) {}

    bool read(std::map<std::string, std::string> &members)
    {
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return atEnd();
        for (;;) {
            std::string name;
            if (!readString(name) || !take(':'))
                return false;
            std::string value;
            if (!readValue(value))
                return false;
            members[name] = value;
            if (take('}'))
                return atEnd();
            if (!take(','))
                return false;
        }
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos == m_text.size();
    }

    static void appendUtf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xc0 | (code >> 6));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += char(0xe0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        }
    }

    bool readString(std::string &out)
    {
        if (!take('"'))
            return false;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            char e = m_text[m_pos++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (m_pos + 4 > m_text.size())
                    return false;
                std::string hex(m_text.substr(m_pos, 4));
                char *end = nullptr;
                unsigned long code = std::strtoul(hex.c_str(), &end, 16);
                if (end != hex.c_str() + 4)
                    return false;
                appendUtf8(out, unsigned(code));
                m_pos += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool readValue(std::string &out)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            std::string text;
            if (!readString(text))
                return false;
            out = '"' + text + '"';
            return true;
        }
        size_t start = m_pos;
        while (m_pos < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) ||
                                         m_text[m_pos] == '-' || m_text[m_pos] == '+' || m_text[m_pos] == '.'))
            ++m_pos;
        out = std::string(m_text.substr(start, m_pos - start));
        return !out.empty();
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

std::optional<JsonLine> JsonLine::parse(std::string_view text)
{
    JsonLine line;
    FlatObjectReader reader(text);
    if (!reader.read(line.m_members))
        return std::nullopt;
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
    m_members[name] = '"' + std::string(text) + '"';
    return *this;
}

std::string JsonLine::value(const std::string &name) const
{
    auto it = m_members.find(name);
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
        if (out.size() > 1)
            out += ',';
        out += name + ':' + value;
    }
    return out + '}';
}
