/*
 * Stores log lines by taking the place of the current message handler, and answers queries by
 * scanning them in order. The destructor puts the replaced handler back, so nested captures have
 * to end in reverse order.
 */
#include "log_capture.h"

LogCapture::LogCapture(std::string_view rules)
{
    m_previous = vInstallMessageHandler([this](VMsgType type, const char *category, const std::string &message) {
        // A null category is stored as an empty string, since std::string cannot be built from
        // null.
        m_lines.push_back({type, category ? category : "", message});
    });
    if (!rules.empty()) {
        VLoggingCategory::setFilterRules(rules);
        m_rulesApplied = true;
    }
}

LogCapture::~LogCapture()
{
    if (m_rulesApplied)
        VLoggingCategory::setFilterRules({});
    vInstallMessageHandler(std::move(m_previous));
}

std::vector<LogCapture::Line> LogCapture::warnings() const
{
    std::vector<Line> result;
    for (const Line &line : m_lines)
        if (line.type == VMsgType::Warning)
            result.push_back(line);
    return result;
}

std::vector<LogCapture::Line> LogCapture::debugLines() const
{
    std::vector<Line> result;
    for (const Line &line : m_lines)
        if (line.type == VMsgType::Debug)
            result.push_back(line);
    return result;
}

std::vector<std::string> LogCapture::messages() const
{
    std::vector<std::string> result;
    for (const Line &line : m_lines)
        result.push_back(line.message);
    return result;
}

bool LogCapture::contains(std::string_view text) const
{
    return count(text) > 0;
}

int LogCapture::count(std::string_view text) const
{
    int n = 0;
    // Adds 1 per matching message, however often the text occurs in it; an empty text matches
    // every message.
    for (const Line &line : m_lines)
        n += line.message.find(text) != std::string::npos;
    return n;
}
