#pragma once
// VEventDispatcher: the process's one event loop, an epoll set over the
// descriptors of the enabled notifiers plus a list of posted calls.
//
// One dispatch: emit aboutToWait, wait for readiness (not at all when calls
// are posted, else up to the time-out), call the notifiers that are ready,
// then run the calls posted until then, in posting order. Calls posted while
// they run wait for the next dispatch. A notifier destroyed during the
// dispatch, its own activation included, is never touched again: ready
// entries are looked up by registration number, not kept as pointers. Posting
// reuses the list's storage, and a captureless call does not allocate.
//
// The system has no threads, so nothing here is locked; a signal reaches the
// loop as a byte on a descriptor (see VUnixSignalWatch).

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "vfd.h"
#include "vsignal.h"

class VSocketNotifier;

class VEventDispatcher {
public:
    // The dispatcher, created on first use and never destroyed: posted calls
    // and notifiers may still refer to it while statics wind down.
    static VEventDispatcher *instance();

    VEventDispatcher(const VEventDispatcher &) = delete;
    VEventDispatcher &operator=(const VEventDispatcher &) = delete;

    // Runs one dispatch, waiting at most timeoutMs (-1 forever, 0 not at all).
    // Returns true when anything was dispatched.
    bool processEvents(int timeoutMs);

    // Queues call to run after the notifiers of the current or next dispatch.
    void post(std::function<void()> call);

    // Runs the posted calls without waiting; returns true when there were any.
    bool runPosted();

    // Emitted at the start of every dispatch, before its wait, whether or not
    // that wait will block: what the last dispatch left to do in one go (say,
    // output held back) can be done here, before the loop may sleep. Calls
    // posted from a slot run in this dispatch.
    VSignal<> aboutToWait;

    // For VSocketNotifier.
    uint64_t registerNotifier(VSocketNotifier *notifier);
    void unregisterNotifier(uint64_t id);
    void updateNotifier(uint64_t id);

private:
    struct Registration {
        VSocketNotifier *notifier;
        bool watched;  // in the epoll set (enabled notifiers only)
    };
    VEventDispatcher();
    bool watch(uint64_t id, Registration &registration);
    void unwatch(Registration &registration);

    VFd m_epoll;
    uint64_t m_nextId = 1;  // ids are never reused
    std::unordered_map<uint64_t, Registration> m_notifiers;
    std::vector<std::function<void()>> m_posted;
    // Swapped with m_posted so that both keep their storage; a nested dispatch
    // from inside a posted call uses a local list instead.
    std::vector<std::function<void()>> m_running;
    bool m_runningPosted = false;
};
