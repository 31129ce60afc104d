#pragma once
// LogCapture: collects every log line written during its lifetime.
//
// It installs a message handler (the previous one comes back afterwards) and,
// when given rules, applies them ("vesk.nyx.input.debug=true"); on destruction
// the rules are reset so that no category writes debug lines.

#include <string>
#include <vector>

#include "vlogging.h"

class LogCapture {
public:
    struct Line {
        VMsgType type;
        std::string category;
        std::string message;
    };

    explicit LogCapture(std::string_view rules = {});
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<Line> &lines() const { return m_lines; }
    std::vector<Line> warnings() const;
    std::vector<Line> debugLines() const;
    // Every message text, in order.
    std::vector<std::string> messages() const;
    // Whether any message contains text.
    bool contains(std::string_view text) const;
    // How many messages contain text.
    int count(std::string_view text) const;
    void clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    VMessageHandler m_previous;
    bool m_rulesApplied = false;
};
