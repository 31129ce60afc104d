/*
 * Parses one flat JSON object in a single pass, with one position that only moves forward.
 * object() drives it: string() for the name, a colon, then value(), which picks the kind from the
 * first characters. A failure anywhere ends the parse with nullopt, so half-filled members never
 * reach the caller. Nested objects and fractions have no branch and are refused.
 */
#include "json_object.h"

#include <charconv>

namespace {

// A code unit of a \u escape in UTF-8 (a lone surrogate as its three bytes,
// which is what keyview escapes them for).
void appendUtf8(std::string &out, unsigned unit)
{
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xc0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3f));
    } else {
        // Three bytes reach up to 0xffff, the most four hex digits can give: 0x20ac becomes e2 82
        // ac.
        out += char(0xe0 | (unit >> 12));
        out += char(0x80 | ((unit >> 6) & 0x3f));
        out += char(0x80 | (unit & 0x3f));
    }
}

// Only views the text, which must outlive the reader. The position is never rewound, so one reader
// parses once.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<std::vector<JsonMember>> object()
    {
        std::vector<JsonMember> members;
        if (!take('{'))
            return std::nullopt;
        if (take('}'))
            return atEnd() ? std::optional(members) : std::nullopt;
        do {
            JsonMember member;
            if (!string(member.name) || !take(':') || !value(member))
                return std::nullopt;
            // Members with equal names are all kept, in the order written. A comma promises
            // another member, so a trailing one fails at the next name.
            members.push_back(std::move(member));
        } while (take(','));
        if (!take('}') || !atEnd())
            return std::nullopt;
        return members;
    }

private:
    void skipSpace()
    {
        // A line break is not skipped, so one outside a string makes the parse fail.
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool takeWord(std::string_view word)
    {
        // No word boundary is checked: "truex" passes as true here and fails afterwards at the
        // missing comma or brace.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_text.size();
    }

    // Appends to out without clearing it, which is what lets value() gather a whole list in one
    // string.
    bool string(std::string &out)
    {
        if (!take('"'))
            return false;
        while (m_at < m_text.size()) {
            // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20.
            const unsigned char c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;  // a control character must be escaped
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char escaped = m_text[m_at++];
            switch (escaped) {
            case '"': case '\\': case '/': out += escaped; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned unit = 0;
                const char *start = m_text.data() + m_at;
                // The length is tested first, so from_chars stays inside the text. Its end pointer
                // shows that all four were hex digits: "12g4" stops after two.
                if (m_at + 4 > m_text.size() || std::from_chars(start, start + 4, unit, 16).ptr != start + 4)
                    return false;
                m_at += 4;
                appendUtf8(out, unit);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool value(JsonMember &member)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            member.kind = JsonMember::Kind::String;
            return string(member.value);
        }
        if (take('[')) {
            member.kind = JsonMember::Kind::Strings;
            if (take(']'))
                return true;
            do {
                if (!string(member.value))
                    return false;
                // ["a","b"] gives "a\nb\n"; the ending tells [""] ("\n") from [] (empty).
                member.value += '\n';
            } while (take(','));
            return take(']');
        }
        for (const auto &[word, kind] : {std::pair{"true", JsonMember::Kind::Boolean},
                                         std::pair{"false", JsonMember::Kind::Boolean},
                                         std::pair{"null", JsonMember::Kind::Null}})
            if (takeWord(word)) {
                member.kind = kind;
                member.value = word;
                return true;
            }
        // An integer: an optional minus, then 0 or digits that do not start with 0.
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        const size_t digits = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        // Refuses "-" and "007" but takes "0" and "-0". The number stays text, so its size cannot
        // overflow.
        if (m_at == digits || (m_text[digits] == '0' && m_at - digits > 1))
            return false;
        member.kind = JsonMember::Kind::Number;
        member.value = std::string(m_text.substr(start, m_at - start));
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::optional<std::vector<JsonMember>> parseFlatJsonObject(std::string_view text)
{
    return Reader(text).object();
}

std::vector<std::string> memberNames(const std::vector<JsonMember> &members)
{
    std::vector<std::string> names;
    for (const JsonMember &member : members)
        names.push_back(member.name);
    return names;
}
