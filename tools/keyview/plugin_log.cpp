#include "plugin_log.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The rule that makes the plugin write its debug lines.
constexpr const char *PluginDebugRule = "vesk.nyx.input.debug=true";

} // namespace

PluginLog::PluginLog(const std::string &rules) : m_rules(rules)
{
    {
        // The category as the rules alone set it.
        VLoggingCategory::setFilterRules(rules);
        const VLoggingCategory plugin(Category);
        m_passPluginDebugLines = plugin.isDebugEnabled();
    }
    VLoggingCategory::setFilterRules(rules + ";" + PluginDebugRule);
    m_previous = vInstallMessageHandler(
        [this](VMsgType type, const char *category, const std::string &message) { receive(type, category, message); });
}

PluginLog::~PluginLog()
{
    vInstallMessageHandler(std::move(m_previous));
    VLoggingCategory::setFilterRules(m_rules);
}

void PluginLog::addReader(PluginLogReader *reader)
{
    m_readers.push_back(reader);
}

void PluginLog::removeReader(PluginLogReader *reader)
{
    std::erase(m_readers, reader);
}

bool PluginLog::isPluginDebugLine(VMsgType type, const char *category)
{
    return type == VMsgType::Debug && std::strcmp(category, Category) == 0;
}

void PluginLog::receive(VMsgType type, const char *category, const std::string &message)
{
    for (PluginLogReader *reader : m_readers)
        reader->read(type, category, message);
    if (isPluginDebugLine(type, category) && !m_passPluginDebugLines)
        return;
    if (m_previous)
        m_previous(type, category, message);
    else
        vWriteMessageToStandardError(type, category, message);
}
