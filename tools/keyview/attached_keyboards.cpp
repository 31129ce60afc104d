#include "attached_keyboards.h"

#include <fcntl.h>

#include <string_view>
#include <utility>

#include "device_name.h"
#include "log_text.h"
#include "vfd.h"
#include "vkeyboardmanagerlines.h"

namespace {

// The manager's lines; the debug lines quote the path, as the log stream
// writes a text item after a space, the warning does not.
const std::string AddingBefore = std::string(VKeyboardManagerLines::Adding) + " \"";
const std::string RemovingBefore = std::string(VKeyboardManagerLines::Removing) + " \"";
constexpr std::string_view QuotedAfter = "\"";

// Asked while the manager attaches the node, so that the name is there
// however soon the keyboard goes again.
std::string deviceName(const std::string &node)
{
    const VFd device = VFd::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return device.isValid() ? eventDeviceName(device.get()).value_or(std::string()) : std::string();
}

} // namespace

std::vector<AttachedKeyboards::Change> AttachedKeyboards::nextCountReport()
{
    // A count is handed over after the call that reported it has returned.
    m_attaching.reset();
    if (m_reports.empty())
        return {};
    std::vector<Change> changes = std::move(m_reports.front());
    m_reports.pop_front();
    return changes;
}

void AttachedKeyboards::read(VMsgType type, bool inputDebug, const std::string &message)
{
    if (inputDebug) {
        if (const auto node = textBetween(message, AddingBefore, QuotedAfter))
            attaching(unquoted(*node));
        else if (const auto gone = textBetween(message, RemovingBefore, QuotedAfter))
            detaching(unquoted(*gone));
    } else if (type == VMsgType::Warning) {
        if (const auto node = textBetween(message, VKeyboardManagerLines::AttachFailed, {}))
            attachFailed(std::string(*node));
    }
}

void AttachedKeyboards::attaching(const std::string &node)
{
    // A path attached again loses its earlier keyboard first.
    std::vector<Change> changes;
    if (const auto earlier = m_attached.find(node); earlier != m_attached.end()) {
        changes.push_back({false, node, earlier->second});
        m_attached.erase(earlier);
    }
    const std::string name = deviceName(node);
    changes.push_back({true, node, name});
    m_attached.emplace(node, name);
    m_reports.push_back(std::move(changes));
    m_attaching = node;
}

void AttachedKeyboards::attachFailed(const std::string &node)
{
    if (m_attaching != node)
        return;
    m_attaching.reset();
    m_attached.erase(node);
    // Only the detach of an earlier keyboard, if there was one, is counted.
    m_reports.back().pop_back();
    if (m_reports.back().empty())
        m_reports.pop_back();
}

void AttachedKeyboards::detaching(const std::string &node)
{
    m_attaching.reset();
    std::string name;
    if (const auto held = m_attached.find(node); held != m_attached.end()) {
        name = std::move(held->second);
        m_attached.erase(held);
    }
    m_reports.push_back({{false, node, std::move(name)}});
}
