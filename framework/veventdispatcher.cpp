#include "veventdispatcher.h"

#include <cerrno>
#include <sys/epoll.h>

#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

uint32_t epollEventsFor(VSocketNotifier::Type type)
{
    switch (type) {
    case VSocketNotifier::Read:
        return EPOLLIN;
    case VSocketNotifier::Write:
        return EPOLLOUT;
    case VSocketNotifier::Exception:
        return EPOLLPRI;
    }
    return EPOLLIN;
}

} // namespace

namespace {
// Made on first use, never destroyed; single-threaded, so no guard is needed.
constinit VEventDispatcher *g_dispatcher = nullptr;
} // namespace

VEventDispatcher *VEventDispatcher::instance()
{
    if (!g_dispatcher) [[unlikely]]
        g_dispatcher = create();
    return g_dispatcher;
}

[[gnu::noinline, gnu::cold]] VEventDispatcher *VEventDispatcher::create()
{
    return new VEventDispatcher;
}

VEventDispatcher::VEventDispatcher() : m_epoll(epoll_create1(EPOLL_CLOEXEC))
{
    if (!m_epoll.isValid())
        vErrnoWarning(errno, "Event dispatcher: cannot create an epoll set");
    // Room on both sides of the swap from the start: otherwise the second
    // dispatch with a posted call would still allocate.
    m_posted.reserve(16);
    m_running.reserve(16);
}

bool VEventDispatcher::processEvents(int timeoutMs)
{
    aboutToWait.emit();
    if (!m_posted.empty() || (m_handOverWaiting && m_handOverWaiting()))
        timeoutMs = 0;

    epoll_event events[64];
    const int ready = epoll_wait(m_epoll.get(), events, 64, timeoutMs);
    if (ready < 0) [[unlikely]] {
        // A signal interrupted the wait; its handler has written to a
        // descriptor that the next wait reports.
        if (errno != EINTR)
            vErrnoWarning(errno, "Event dispatcher: waiting failed");
    }

    bool dispatched = false;
    for (int i = 0; i < ready; ++i) {
        // Looked up afresh: an earlier activation may have destroyed it.
        const Registration *registration = find(events[i].data.u64);
        if (!registration || !registration->notifier->isEnabled()) [[unlikely]]
            continue;
        dispatched = true;
        VSocketNotifier *notifier = registration->notifier;
        notifier->activated.emit(notifier->socket());  // may destroy notifier
    }

    return runPosted() || dispatched;
}

void VEventDispatcher::runPostedCalls()
{
    if (m_runningPosted) {
        // A dispatch from inside a posted call: m_running is still being walked.
        std::vector<std::function<void()>> nested;
        nested.swap(m_posted);
        for (std::function<void()> &call : nested)
            call();
        return;
    }
    m_runningPosted = true;
    m_running.swap(m_posted);
    for (std::function<void()> &call : m_running)
        call();
    m_running.clear();
    m_runningPosted = false;
}

void VEventDispatcher::post(std::function<void()> call)
{
    m_posted.push_back(std::move(call));
}

void VEventDispatcher::setHandOver(bool (*waiting)(), bool (*run)())
{
    m_handOverWaiting = waiting;
    m_handOver = run;
}

uint64_t VEventDispatcher::registerNotifier(VSocketNotifier *notifier)
{
    uint32_t index;
    if (m_freeEntries.empty()) {
        index = uint32_t(m_notifiers.size());
        m_notifiers.emplace_back();
        m_states.emplace_back();
    } else {
        index = m_freeEntries.back();
        m_freeEntries.pop_back();
    }
    Registration &registration = m_notifiers[index];
    EntryState &state = m_states[index];
    registration.id = (uint64_t(++state.uses) << 32) | index;
    registration.notifier = notifier;
    state.watched = false;
    if (notifier->isEnabled())
        watch(registration);
    return registration.id;
}

void VEventDispatcher::unregisterNotifier(uint64_t id)
{
    Registration *registration = find(id);
    if (!registration)
        return;
    unwatch(*registration);
    registration->id = 0;
    registration->notifier = nullptr;
    m_freeEntries.push_back(uint32_t(id));
}

void VEventDispatcher::updateNotifier(uint64_t id)
{
    Registration *registration = find(id);
    if (!registration)
        return;
    const bool watched = stateOf(*registration).watched;
    if (registration->notifier->isEnabled() && !watched)
        watch(*registration);
    else if (!registration->notifier->isEnabled() && watched)
        unwatch(*registration);
}

bool VEventDispatcher::watch(Registration &registration)
{
    epoll_event event{};
    event.events = epollEventsFor(registration.notifier->type());
    event.data.u64 = registration.id;
    if (epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, registration.notifier->socket(), &event) != 0) {
        vErrnoWarning(errno, "VSocketNotifier: cannot watch descriptor %d", registration.notifier->socket());
        return false;
    }
    stateOf(registration).watched = true;
    return true;
}

void VEventDispatcher::unwatch(Registration &registration)
{
    EntryState &state = stateOf(registration);
    if (!state.watched)
        return;
    // Fails harmlessly when the descriptor was closed first: closing already
    // took it out of the set.
    epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, registration.notifier->socket(), nullptr);
    state.watched = false;
}
