#include "input_log_tap.h"

#include <cstring>
#include <utility>

namespace {

// The plugin's category, and the rule that makes it write its debug lines.
constexpr const char *InputCategory = "vesk.nyx.input";
constexpr const char *InputDebugRule = "vesk.nyx.input.debug=true";

} // namespace

int InputLogTap::s_living = 0;

InputLogTap::InputLogTap(const std::string &rules) : m_rules(rules)
{
    // A tap in front of another passes every line on to it.
    if (s_living++ > 0) {
        m_passInputDebug = true;
        m_previous = vInstallMessageHandler([this](VMsgType type, const char *category, const std::string &message) {
            receive(type, category, message);
        });
        return;
    }
    {
        // The category as the rules alone set it.
        VLoggingCategory::setFilterRules(rules);
        const VLoggingCategory input(InputCategory);
        m_passInputDebug = input.isDebugEnabled();
    }
    VLoggingCategory::setFilterRules(rules + ";" + InputDebugRule);
    m_previous = vInstallMessageHandler(
        [this](VMsgType type, const char *category, const std::string &message) { receive(type, category, message); });
}

InputLogTap::~InputLogTap()
{
    vInstallMessageHandler(std::move(m_previous));
    if (--s_living == 0)
        VLoggingCategory::setFilterRules(m_rules);
}

void InputLogTap::receive(VMsgType type, const char *category, const std::string &message)
{
    const bool inputDebug = type == VMsgType::Debug && std::strcmp(category, InputCategory) == 0;
    read(type, inputDebug, message);
    if (inputDebug && !m_passInputDebug)
        return;
    if (m_previous)
        m_previous(type, category, message);
    else
        vWriteMessageToStandardError(type, category, message);
}
