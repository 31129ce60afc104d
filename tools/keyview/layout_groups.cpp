/*
 * Turns the handler's log lines about the layout group into switches queued by record count, which
 * afterRecord gives out once the view was handed that many records.
 */
#include "layout_groups.h"

#include <charconv>
#include <string_view>

#include "log_text.h"
#include "vframeworkqueue.h"
#include "vkeyboardhandlerlines.h"

namespace {

// The handler's line: the text, then the group and its name (quoted) as items after a space.
const std::string LinePrefix = std::string(VKeyboardHandlerLines::LayoutGroupNow) + " ";

} // namespace

LayoutGroups::LayoutGroups(PluginLog &log) : m_log(log)
{
    m_log.addReader(this);
}

LayoutGroups::~LayoutGroups()
{
    m_log.removeReader(this);
}

std::vector<LayoutGroups::Switch> LayoutGroups::afterRecord()
{
    ++m_handed;
    std::vector<Switch> made;
    while (!m_switches.empty() && m_switches.front().first <= m_handed) {
        made.push_back(std::move(m_switches.front().second));
        m_switches.pop_front();
    }
    return made;
}

void LayoutGroups::read(VMsgType type, const char *category, const std::string &message)
{
    const std::optional<std::string_view> items =
        PluginLog::isPluginDebugLine(type, category) ? textBetween(message, LinePrefix, "\"") : std::nullopt;
    if (!items)
        return;
    Switch made{};
    const auto [end, error] = std::from_chars(items->data(), items->data() + items->size(), made.group);
    const std::string_view rest(end, size_t(items->data() + items->size() - end));
    // The closing quote is already cut off: for 1 "ru" the number ends before the space, and what
    // follows the opening quote is the name.
    if (error != std::errc() || !rest.starts_with(" \""))
        return;
    made.name = unquoted(rest.substr(2));
    // With 5 records handed over and 2 waiting, the switch gets 7 and comes out of the seventh
    // call of afterRecord.
    m_switches.emplace_back(m_handed + VFrameworkQueue::pending(), std::move(made));
}
