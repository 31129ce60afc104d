/*
 * Turns shell-style assignment text into a map in one forward pass. Reader::read() skips blanks,
 * separators and comments and hands each word to readWord(), which takes the name and lets
 * readValue() and the two quote readers build the value. They share the position m_at and the line
 * count m_line, so a Reader serves for one text. The first failure ends the pass, and the
 * variables gathered until then are dropped.
 */
#include "vshellvariables.h"

namespace {

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameCharacter(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// A carriage return counts as blank, so lines ending in CR LF read like lines ending in LF and the
// CR stays out of an unquoted value.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads the text word by word, each word with its quotes taken away, and
// keeps the assignments.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<VShellVariables> read(std::string *problem)
    {
        VShellVariables variables;
        bool commandStart = true;  // no word yet since the last newline or ';'
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (isBlank(c)) {
                ++m_at;
            } else if (c == '\n' || c == ';') {
                commandStart = true;
                m_line += c == '\n';
                ++m_at;
            } else if (c == '#') {
                // The newline is left for the next round, which counts the line and starts a new
                // command. A '#' inside a value does not get here: readValue() keeps it, so A=b#c
                // gives "b#c".
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            } else if (!readWord(variables, commandStart)) {
                if (problem)
                    *problem = "line " + std::to_string(m_problemLine) + ": " + m_problem;
                return std::nullopt;
            }
        }
        return variables;
    }

private:
    bool fail(const char *what) { return fail(what, m_line); }
    bool fail(const char *what, int line)
    {
        if (m_problem.empty()) {
            m_problem = what;
            m_problemLine = line;
        }
        return false;
    }

    // One word: NAME=VALUE, or "export" before the assignments of a command.
    bool readWord(VShellVariables &variables, bool &commandStart)
    {
        const size_t start = m_at;
        while (m_at < m_text.size() && isNameCharacter(m_text[m_at]))
            ++m_at;
        const std::string_view name = m_text.substr(start, m_at - start);
        // A name may not be empty or begin with a digit: 1A=x falls through to the failure below.
        // This test comes before the one for export, so export=1 assigns a variable of that name.
        if (m_at < m_text.size() && m_text[m_at] == '=' && !name.empty() && isNameStart(name.front())) {
            ++m_at;
            std::string value;
            if (!readValue(value))
                return false;
            variables.insert_or_assign(std::string(name), std::move(value));
            commandStart = false;
            return true;
        }
        const bool wordEnds = m_at == m_text.size() || isBlank(m_text[m_at]) || m_text[m_at] == '\n';
        // Only the first word of a command may be export, so "A=1 export" fails.
        if (commandStart && name == "export" && wordEnds) {
            commandStart = false;
            return true;
        }
        return fail("not an assignment");
    }

    // The rest of an assignment's word, up to an unquoted blank, newline or ';'.
    bool readValue(std::string &value)
    {
        // Quoted and unquoted pieces that touch go into the same value: a'b c'"d" gives "ab cd".
        // The character that ends the word is left for read().
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (isBlank(c) || c == '\n' || c == ';')
                return true;
            ++m_at;
            if (c == '\'') {
                if (!readSingleQuoted(value))
                    return false;
            } else if (c == '"') {
                if (!readDoubleQuoted(value))
                    return false;
            } else if (c == '\\') {
                if (m_at == m_text.size())
                    return true;  // a backslash at the very end stands for nothing
                if (m_text[m_at] == '\n')
                    ++m_line;  // a continued line
                else
                    value += m_text[m_at];
                ++m_at;
            } else if (c == '$' || c == '`' || c == '(' || c == ')' || c == '<' || c == '>' || c == '|' || c == '&') {
                return fail("more than an assignment");
            } else {
                value += c;
            }
        }
        return true;
    }

    bool readSingleQuoted(std::string &value)
    {
        // No backslash is special here, so the next single quote ends the string even after one.
        const size_t end = m_text.find('\'', m_at);
        if (end == std::string_view::npos)
            return fail("unterminated quote", m_line);
        const std::string_view quoted = m_text.substr(m_at, end - m_at);
        for (const char c : quoted)
            m_line += c == '\n';
        value += quoted;
        m_at = end + 1;
        return true;
    }

    bool readDoubleQuoted(std::string &value)
    {
        // Newlines inside the quotes move m_line on, so the opening line is kept for reporting an
        // unterminated quote.
        const int opened = m_line;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c == '$' || c == '`')
                return fail("more than an assignment");
            m_line += c == '\n';
            if (c != '\\' || m_at == m_text.size()) {
                value += c;
                continue;
            }
            // Inside double quotes a backslash escapes only these.
            const char next = m_text[m_at];
            if (next == '\n') {
                ++m_line;
                ++m_at;
            } else if (next == '\\' || next == '"' || next == '$' || next == '`') {
                value += next;
                ++m_at;
            } else {
                // The backslash stays and next is read in the following round: "a\tb" keeps all
                // four characters.
                value += c;
            }
        }
        return fail("unterminated quote", opened);
    }

    std::string_view m_text;
    size_t m_at = 0;
    int m_line = 1;
    std::string m_problem;
    int m_problemLine = 0;
};

}  // namespace

std::optional<VShellVariables> parseShellVariables(std::string_view text, std::string *problem)
{
    return Reader(text).read(problem);
}
