#include "file_access_checks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace {

// The capability sets of the calling thread (capget/capset have no glibc wrapper).
struct Capabilities {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

__user_cap_header_struct header()
{
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

Capabilities current()
{
    __user_cap_header_struct h = header();
    Capabilities caps;
    if (::syscall(SYS_capget, &h, caps.data) != 0)
        throw std::runtime_error("capget failed");
    return caps;
}

void apply(Capabilities &caps)
{
    __user_cap_header_struct h = header();
    if (::syscall(SYS_capset, &h, caps.data) != 0)
        throw std::runtime_error("capset failed");
}

constexpr uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

ScopedFileAccessChecks::ScopedFileAccessChecks()
{
    Capabilities caps = current();
    if ((caps.data[0].effective & overrides) == 0)
        return;
    caps.data[0].effective &= ~overrides;
    apply(caps);
    m_dropped = true;
}

ScopedFileAccessChecks::~ScopedFileAccessChecks()
{
    if (!m_dropped)
        return;
    Capabilities caps = current();
    caps.data[0].effective |= caps.data[0].permitted & overrides;
    try {
        apply(caps);
    } catch (const std::exception &) {
        // Nothing to be done in a destructor; the rest of the test runs checked.
    }
}
