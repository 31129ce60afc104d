#include "vt_switches.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "log_text.h"
#include "vframeworkqueue.h"
#include "vvtconsolelines.h"

namespace {

// The VT's number in a console line: the line's text, a space, the number.
std::optional<int> numberAfter(std::string_view message, std::string_view line)
{
    const std::optional<std::string_view> rest = textBetween(message, line, {});
    if (!rest || !rest->starts_with(' '))
        return std::nullopt;
    int number = 0;
    const char *begin = rest->data() + 1, *end = rest->data() + rest->size();
    const auto [last, error] = std::from_chars(begin, end, number);
    return error == std::errc() && last == end ? std::optional<int>(number) : std::nullopt;
}

} // namespace

VtSwitches::VtSwitches(PluginLog &log, std::function<void(bool active, int number)> shown)
    : m_log(log), m_shown(std::move(shown))
{
    m_log.addReader(this);
}

VtSwitches::~VtSwitches()
{
    m_log.removeReader(this);
}

void VtSwitches::read(VMsgType type, const char *category, const std::string &message)
{
    if (!PluginLog::isPluginDebugLine(type, category))
        return;
    const std::optional<int> released = numberAfter(message, VVtConsoleLines::Released);
    const std::optional<int> acquired = released ? std::nullopt : numberAfter(message, VVtConsoleLines::Acquired);
    if (!released && !acquired)
        return;
    // keyview's receivers destroy no plugin, so they may be told here, inside the plugin's call.
    VFrameworkQueue::flush();
    m_shown(bool(acquired), released ? *released : *acquired);
}
