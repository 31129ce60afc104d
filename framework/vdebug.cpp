// VDebug: one log line built from items separated by one space.
#include "vlogging.h"

#include <cinttypes>
#include <cstdio>

// The line goes out when the object dies, so a temporary logs at the end of its statement, after
// its last <<.
VDebug::~VDebug()
{
    vLogMessage(m_type, m_category, m_line);
}

// Each operator calls this exactly once before appending, so the first item gets no leading space
// and nothing trails the last.
void VDebug::separate()
{
    if (!m_first)
        m_line += ' ';
    m_first = false;
}

// Escapes quotes and backslashes, so the closing quote stays recognisable: a"b becomes "a\"b".
void VDebug::appendQuoted(std::string_view text)
{
    m_line += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            m_line += '\\';
        m_line += c;
    }
    m_line += '"';
}

VDebug &VDebug::operator<<(const char *text)
{
    separate();
    // Appending a null pointer to a std::string is undefined, hence the substitute text.
    m_line += text ? text : "(null)";
    return *this;
}

// Appended bare, like a literal; the std::string and VString overloads add quotes.
VDebug &VDebug::operator<<(std::string_view text)
{
    separate();
    m_line += text;
    return *this;
}

VDebug &VDebug::operator<<(const VString &text)
{
    separate();
    appendQuoted(text.toLocal8Bit());
    return *this;
}

VDebug &VDebug::operator<<(const std::string &text)
{
    separate();
    appendQuoted(text);
    return *this;
}

// The whole list counts as one item, with its own comma separators: ("a", "b"), or () when empty.
VDebug &VDebug::operator<<(const VStringList &list)
{
    separate();
    m_line += '(';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            m_line += ", ";
        appendQuoted(list[i].toLocal8Bit());
    }
    m_line += ')';
    return *this;
}

VDebug &VDebug::operator<<(bool value)
{
    separate();
    m_line += value ? "true" : "false";
    return *this;
}

VDebug &VDebug::operator<<(char c)
{
    separate();
    m_line += c;
    return *this;
}

VDebug &VDebug::operator<<(int value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(unsigned value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(long value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(unsigned long value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(long long value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(unsigned long long value)
{
    separate();
    m_line += std::to_string(value);
    return *this;
}

VDebug &VDebug::operator<<(double value)
{
    separate();
    char buffer[32];
    // %g keeps six significant digits, so 1234567.0 reads 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    m_line += buffer;
    return *this;
}

VDebug &VDebug::operator<<(const void *pointer)
{
    separate();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    m_line += buffer;
    return *this;
}

// Prints names for the bits that have one and the remainder in hex. With A=1 and B=2, the value
// 0x13 of type T gives T(A|B|0x10), and 0 gives T().
VDebug &VDebug::operator<<(const VFlagsValue &flags)
{
    separate();
    m_line += flags.typeName;
    m_line += '(';
    uint32_t rest = flags.value;
    bool first = true;
    for (const VFlagName &flag : flags.names) {
        // A zero flag would match every value, so it is skipped; a flag of several bits needs all
        // of them set. The test uses the full value, not rest, so a combined flag is named as well
        // as its parts.
        if (flag.value == 0 || (flags.value & flag.value) != flag.value)
            continue;
        if (!first)
            m_line += '|';
        m_line += flag.name;
        rest &= ~flag.value;
        first = false;
    }
    if (rest != 0) {
        char buffer[16];
        // The longest text, "|0x" and eight digits, fits the buffer with its terminator.
        std::snprintf(buffer, sizeof buffer, "%s0x%" PRIx32, first ? "" : "|", rest);
        m_line += buffer;
    }
    m_line += ')';
    return *this;
}
