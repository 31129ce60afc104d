#include "device_problems.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Warnings that say a device node could not be opened.
constexpr std::string_view OpenFailures[] = {
    "Failed to open keyboard device",
    "Cannot open keyboard input device",
    "Device discovery cannot open device",
};

} // namespace

DeviceProblems::DeviceProblems()
{
    m_previous = vInstallMessageHandler(
        [this](VMsgType type, const char *category, const std::string &message) { receive(type, category, message); });
}

DeviceProblems::~DeviceProblems()
{
    vInstallMessageHandler(std::move(m_previous));
}

void DeviceProblems::receive(VMsgType type, const char *category, const std::string &message)
{
    if (type == VMsgType::Warning) {
        for (const std::string_view failure : OpenFailures)
            if (message.find(failure) != std::string::npos)
                m_openFailed = true;
        if (message.find(std::strerror(EACCES)) != std::string::npos
            || message.find(std::strerror(EPERM)) != std::string::npos)
            m_permissionDenied = true;
        if (message.find(std::strerror(ENOENT)) != std::string::npos)
            m_missingNode = true;
    }
    if (m_previous) {
        m_previous(type, category, message);
        return;
    }
    vWriteMessageToStandardError(type, category, message);
}
