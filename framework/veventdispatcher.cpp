#include "veventdispatcher.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "vframeworkqueue.h"
#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {
// The framework library is loaded with the program, on its main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();
thread_local VEventDispatcher *t_current = nullptr;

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

// One dispatcher per thread, kept until the process ends: posted calls and
// notifiers may still refer to them while threads and statics wind down.
struct VEventDispatcherRegistry {
    std::mutex mutex;
    std::unordered_map<std::thread::id, std::unique_ptr<VEventDispatcher>> dispatchers;

    static VEventDispatcherRegistry &instance()
    {
        static auto *registry = new VEventDispatcherRegistry;
        return *registry;
    }

    VEventDispatcher *get(std::thread::id thread)
    {
        std::lock_guard lock(mutex);
        std::unique_ptr<VEventDispatcher> &slot = dispatchers[thread];
        if (!slot)
            slot.reset(new VEventDispatcher(thread));
        return slot.get();
    }
};

VEventDispatcher *VEventDispatcher::current()
{
    if (!t_current)
        t_current = VEventDispatcherRegistry::instance().get(std::this_thread::get_id());
    return t_current;
}

VEventDispatcher *VEventDispatcher::forThread(std::thread::id thread)
{
    if (thread == std::this_thread::get_id())
        return current();
    return VEventDispatcherRegistry::instance().get(thread);
}

std::thread::id VEventDispatcher::mainThread()
{
    return g_mainThread;
}

VEventDispatcher::VEventDispatcher(std::thread::id thread) : m_thread(thread)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        vErrnoWarning(errno, "Event dispatcher: cannot create an epoll set");
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        vErrnoWarning(errno, "Event dispatcher: cannot create its wake-up descriptor");
    } else if (m_epoll >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = 0;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event) != 0)
            vErrnoWarning(errno, "Event dispatcher: cannot watch its wake-up descriptor");
    }
}

VEventDispatcher::~VEventDispatcher()
{
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool VEventDispatcher::hasPosted()
{
    return m_havePosted.load(std::memory_order_acquire);
}

bool VEventDispatcher::processEvents(int timeoutMs)
{
    const bool ownsQueue = m_thread == g_mainThread;
    if (hasPosted() || (ownsQueue && VFrameworkQueue::pending() > 0))
        timeoutMs = 0;

    epoll_event events[64];
    int ready = epoll_wait(m_epoll, events, 64, timeoutMs);
    if (ready < 0) {
        // A signal interrupted the wait; its handler has written to a
        // descriptor that the next wait reports.
        if (errno != EINTR)
            vErrnoWarning(errno, "Event dispatcher: waiting failed");
        ready = 0;
    }

    bool dispatched = false;
    for (int i = 0; i < ready; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == 0) {
            drainWakeUp();
            continue;
        }
        // Looked up afresh: an earlier activation may have destroyed it.
        auto it = m_notifiers.find(id);
        if (it == m_notifiers.end() || !it->second.notifier->isEnabled())
            continue;
        dispatched = true;
        VSocketNotifier *notifier = it->second.notifier;
        notifier->activated.emit(notifier->socket());  // may destroy notifier
    }

    dispatched |= runPostedCalls();
    if (ownsQueue && VFrameworkQueue::pending() > 0) {
        VFrameworkQueue::flush();
        dispatched = true;
    }
    return dispatched;
}

void VEventDispatcher::runPosted()
{
    runPostedCalls();
    if (m_thread == g_mainThread)
        VFrameworkQueue::flush();
}

bool VEventDispatcher::runPostedCalls()
{
    std::vector<std::function<void()>> nested;
    std::vector<std::function<void()>> &running = m_runningPosted ? nested : m_running;
    {
        // Most dispatches have nothing posted: no lock for them. A call posted
        // meanwhile wakes the next wait, so it is not left behind.
        if (!hasPosted())
            return false;
        std::lock_guard lock(m_postedMutex);
        running.swap(m_posted);
        m_havePosted.store(false, std::memory_order_release);
    }
    if (running.empty())
        return false;
    const bool outermost = !m_runningPosted;
    m_runningPosted = true;
    for (std::function<void()> &call : running)
        call();
    running.clear();
    if (outermost)
        m_runningPosted = false;
    return true;
}

void VEventDispatcher::post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(call));
        m_havePosted.store(true, std::memory_order_release);
    }
    wakeUp();
}

void VEventDispatcher::wakeUp()
{
    const uint64_t one = 1;
    // A full counter already means "awake"; nothing to report.
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void VEventDispatcher::drainWakeUp()
{
    uint64_t count;
    while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
    }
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
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, registration.notifier->socket(), &event) != 0) {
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
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, registration.notifier->socket(), nullptr);
    registration.watched = false;
}

namespace vdetail {
void postToThread(std::thread::id thread, std::function<void()> call)
{
    VEventDispatcher::forThread(thread)->post(std::move(call));
}
} // namespace vdetail
