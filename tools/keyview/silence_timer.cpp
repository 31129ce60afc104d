#include "silence_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "vcoreapplication.h"
#include "veventdispatcher.h"
#include "vlogging.h"
#include "vsocketnotifier.h"

SilenceTimer::SilenceTimer(int milliseconds) : VFrameworkReceiver(Delivery::Batches), m_milliseconds(milliseconds)
{
    m_fd.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!m_fd.isValid()) {
        vErrnoWarning(errno, "keyview: cannot create the --exit-after timer");
        return;
    }
    m_notifier = std::make_unique<VSocketNotifier>(m_fd.get(), VSocketNotifier::Read);
    m_notifier->activated.connect(m_notifier.get(), [this](int) { expired(); });
    m_aboutToWait = VEventDispatcher::instance()->aboutToWait.connect(nullptr, [this] {
        if (m_heard)
            restart();
    });
    restart();
}

SilenceTimer::~SilenceTimer()
{
    m_aboutToWait.disconnect();
}

void SilenceTimer::restart()
{
    m_heard = false;
    if (!m_fd.isValid())
        return;
    itimerspec spec{};
    spec.it_value.tv_sec = m_milliseconds / 1000;
    // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below a full second.
    spec.it_value.tv_nsec = static_cast<long>(m_milliseconds % 1000) * 1000000L;
    timerfd_settime(m_fd.get(), 0, &spec, nullptr);
}

void SilenceTimer::expired()
{
    uint64_t expirations = 0;
    // Rearming clears an expiry that was not yet read; the non-blocking read then fails and the
    // loop goes on.
    if (::read(m_fd.get(), &expirations, sizeof expirations) != sizeof expirations)
        return;
    VCoreApplication::exit(0);
}
