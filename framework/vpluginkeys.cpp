#include "vpluginkeys_p.h"

#include <cstring>
#include <string>

namespace {

// Reads the one member of the metadata object the loader needs, the "Keys"
// list of texts. A small strict JSON reader: objects, arrays, texts, numbers
// and literals are accepted anywhere, only "Keys" at the top level is kept.
class KeysReader {
public:
    explicit KeysReader(std::string_view json) : m_text(json) {}

    // The "Keys" list, or nothing when the text is not a JSON object with a
    // list of texts under "Keys".
    std::optional<VStringList> read()
    {
        // Stays unset when there is no "Keys" member, so the final return gives nothing; a
        // repeated member overwrites it and the last list wins.
        std::optional<VStringList> keys;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                std::optional<VString> name = readString();
                skipSpace();
                if (!name || !take(':'))
                    return std::nullopt;
                skipSpace();
                if (*name == "Keys") {
                    keys = readStringList();
                    if (!keys)
                        return std::nullopt;
                } else if (!skipValue(0)) {
                    return std::nullopt;
                }
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return keys;
    }

private:
    // Bounds the recursion of skipValue() so that deeply nested input cannot exhaust the stack. A
    // top-level member's value has depth 0, so values at depth 32 pass and one at 33 fails.
    static constexpr int MaxDepth = 32;

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // Builds the value four bits per digit: "00e9" goes 0, 0, 0xe, 0xe9. The length test comes
    // first, so the loop can index without checking for the end.
    std::optional<uint32_t> readHex4()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    std::optional<VString> readString()
    {
        if (!take('"'))
            return std::nullopt;
        std::u16string units;
        size_t runStart = m_pos;
        auto flushRun = [&](size_t end) {
            units += VString::fromUtf8(m_text.substr(runStart, end - runStart)).utf16();
        };
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                flushRun(m_pos);
                ++m_pos;
                return VString(std::move(units));
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            flushRun(m_pos);
            ++m_pos;
            if (atEnd())
                return std::nullopt;
            const char escape = m_text[m_pos++];
            switch (escape) {
            case '"': units += u'"'; break;
            case '\\': units += u'\\'; break;
            case '/': units += u'/'; break;
            case 'b': units += u'\b'; break;
            case 'f': units += u'\f'; break;
            case 'n': units += u'\n'; break;
            case 'r': units += u'\r'; break;
            case 't': units += u'\t'; break;
            case 'u': {
                const std::optional<uint32_t> unit = readHex4();
                if (!unit)
                    return std::nullopt;
                units += char16_t(*unit);
                break;
            }
            default:
                return std::nullopt;
            }
            runStart = m_pos;
        }
        return std::nullopt;
    }

    std::optional<VStringList> readStringList()
    {
        if (!take('['))
            return std::nullopt;
        VStringList list;
        skipSpace();
        // An empty list is a valid result, distinct from nothing. It needs its own exit because
        // the loop demands a text after '[' and after each comma, which also refuses a trailing
        // comma.
        if (take(']'))
            return list;
        do {
            skipSpace();
            std::optional<VString> item = readString();
            if (!item)
                return std::nullopt;
            list.push_back(std::move(*item));
            skipSpace();
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return list;
    }

    bool skipValue(int depth)
    {
        if (depth > MaxDepth)
            return false;
        skipSpace();
        const char c = peek();
        if (c == '"')
            return readString().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_pos;
            skipSpace();
            if (take(close))
                return true;
            do {
                skipSpace();
                if (c == '{') {
                    if (!readString())
                        return false;
                    skipSpace();
                    if (!take(':'))
                        return false;
                }
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
            } while (take(','));
            return take(close);
        }
        // A number or a literal: a run of the characters they are made of.
        const size_t start = m_pos;
        // strchr() also finds the terminating NUL of its set, so a NUL in the text must be
        // excluded first or the run would swallow it.
        while (!atEnd() && peek() != '\0' && std::strchr("+-.0123456789eEtruefalsn", peek()))
            ++m_pos;
        const std::string_view word = m_text.substr(start, m_pos - start);
        return word == "true" || word == "false" || word == "null" || isJsonNumber(word);
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    static bool isJsonNumber(std::string_view word)
    {
        size_t i = 0;
        const auto digits = [&] {
            const size_t first = i;
            while (i < word.size() && word[i] >= '0' && word[i] <= '9')
                ++i;
            return i > first;
        };
        if (i < word.size() && word[i] == '-')
            ++i;
        // A leading zero stands alone: for "01" the scan stops at index 1 and the final length
        // test fails.
        if (i < word.size() && word[i] == '0')
            ++i;
        else if (!digits())
            return false;
        if (i < word.size() && word[i] == '.') {
            ++i;
            if (!digits())
                return false;
        }
        if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
            ++i;
            if (i < word.size() && (word[i] == '+' || word[i] == '-'))
                ++i;
            if (!digits())
                return false;
        }
        return i == word.size();
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

std::optional<VStringList> readPluginKeys(std::string_view json)
{
    return KeysReader(json).read();
}
