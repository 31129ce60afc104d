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

VEventDispatcher *VEventDispatcher::instance()
{
    static VEventDispatcher *dispatcher = new VEventDispatcher;
    return dispatcher;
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
    if (!m_posted.empty())
        timeoutMs = 0;

    epoll_event events[64];
    int ready = epoll_wait(m_epoll.get(), events, 64, timeoutMs);
    if (ready < 0) {
        // A signal interrupted the wait; its handler has written to a
        // descriptor that the next wait reports.
        if (errno != EINTR)
            vErrnoWarning(errno, "Event dispatcher: waiting failed");
        ready = 0;
    }

    bool dispatched = false;
    for (int i = 0; i < ready; ++i) {
        // Looked up afresh: an earlier activation may have destroyed it.
        auto it = m_notifiers.find(events[i].data.u64);
        if (it == m_notifiers.end() || !it->second.notifier->isEnabled())
            continue;
        dispatched = true;
        VSocketNotifier *notifier = it->second.notifier;
        notifier->activated.emit(notifier->socket());  // may destroy notifier
    }

    dispatched |= runPosted();
    return dispatched;
}

bool VEventDispatcher::runPosted()
{
    if (m_posted.empty())
        return false;
    if (m_runningPosted) {
        // A dispatch from inside a posted call: m_running is still being walked.
        std::vector<std::function<void()>> nested;
        nested.swap(m_posted);
        for (std::function<void()> &call : nested)
            call();
        return true;
    }
    m_runningPosted = true;
    m_running.swap(m_posted);
    for (std::function<void()> &call : m_running)
        call();
    m_running.clear();
    m_runningPosted = false;
    return true;
}

void VEventDispatcher::post(std::function<void()> call)
{
    m_posted.push_back(std::move(call));
}

uint64_t VEventDispatcher::registerNotifier(VSocketNotifier *notifier)
{
    const uint64_t id = m_nextId++;
    Registration &registration = m_notifiers[id];
    registration = {notifier, false};
    if (notifier->isEnabled())
        watch(id, registration);
    return id;
}

void VEventDispatcher::unregisterNotifier(uint64_t id)
{
    auto it = m_notifiers.find(id);
    if (it == m_notifiers.end())
        return;
    unwatch(it->second);
    m_notifiers.erase(it);
}

void VEventDispatcher::updateNotifier(uint64_t id)
{
    auto it = m_notifiers.find(id);
    if (it == m_notifiers.end())
        return;
    Registration &registration = it->second;
    if (registration.notifier->isEnabled() && !registration.watched)
        watch(id, registration);
    else if (!registration.notifier->isEnabled() && registration.watched)
        unwatch(registration);
}

bool VEventDispatcher::watch(uint64_t id, Registration &registration)
{
    epoll_event event{};
    event.events = epollEventsFor(registration.notifier->type());
    event.data.u64 = id;
    if (epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, registration.notifier->socket(), &event) != 0) {
        vErrnoWarning(errno, "VSocketNotifier: cannot watch descriptor %d", registration.notifier->socket());
        return false;
    }
    registration.watched = true;
    return true;
}

void VEventDispatcher::unwatch(Registration &registration)
{
    if (!registration.watched)
        return;
    // Fails harmlessly when the descriptor was closed first: closing already
    // took it out of the set.
    epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, registration.notifier->socket(), nullptr);
    registration.watched = false;
}
